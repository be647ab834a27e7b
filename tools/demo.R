# The package on a point cloud it makes itself: 4,000 points on a torus
# (fixed seed), its alpha-shape boundary, a summary, a PLY file and a PNG.
#
#   Rscript tools/demo.R [output folder]
#
# The folder defaults to $TARNWICK_DEMO_DIR, else "tarnwick-demo" in the
# system's temporary folder. The README's picture is made with
#   Rscript tools/demo.R man/figures
library(Tarnwick)

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args)) args[1] else Sys.getenv(
  "TARNWICK_DEMO_DIR", file.path(dirname(tempdir()), "tarnwick-demo"))
dir.create(out, recursive = TRUE, showWarnings = FALSE)

pts <- torus_points(n = 4000, seed = 1)
# Tube radius 0.35: a ball radius above it fills the tube, so the boundary
# is the closed surface of a solid torus.
hull <- alpha_hull(pts, radius = 0.4, volume = TRUE)
print(hull)
cat("\n")
print(summary(hull))
cat(sprintf("\nsolid torus of these radii: area %.4f, volume %.4f\n",
            4 * pi^2 * 1 * 0.35, 2 * pi^2 * 1 * 0.35^2))

ply <- file.path(out, "demo.ply")
png_file <- file.path(out, "demo.png")
write_ply(hull, ply)
grDevices::png(png_file, width = 720, height = 480, res = 96)
plot(hull, theta = 25, phi = 35, main = "Alpha-shape boundary of 4,000 points on a torus")
invisible(grDevices::dev.off())
cat(sprintf("\nwrote %s (%s bytes)\nwrote %s (%s bytes)\n",
            ply, format(file.size(ply), big.mark = ","),
            png_file, format(file.size(png_file), big.mark = ",")))
