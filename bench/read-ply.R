# Reading PLY files back at millions of triangles, and the writers of every
# format on the same mesh (bench/notes.md, "read_ply" and "Mesh files").
# Run by hand, with the package installed:
#   R_LIBS=$PWD/.lib Rscript bench/read-ply.R
# Three files in the session's temporary folder: write_ply()'s own (binary,
# 1e6 labelled vertices, 2e6 triangles), a big-endian one with float
# coordinates, a colour byte and triangles and quads alternating (the slow
# case: faces of varying length), and an ASCII one (5e5 vertices, 1e6
# triangles).
library(Tarnwick)
set.seed(1)
time_it <- function(label, expr) {
  t <- system.time(res <- expr)[["elapsed"]]
  cat(sprintf("%-46s %6.2f s\n", label, t))
  invisible(res)
}
nv <- 1e6
nf <- 2e6
vb <- rbind(matrix(runif(3 * nv), 3), 1)
it <- matrix(sample.int(nv, 3 * nf, replace = TRUE), 3)
mesh <- structure(list(vb = vb, it = it, labels = as.double(seq_len(nv)) + 0.25),
                  class = c("mesh3d", "shape3d"))
f <- tempfile(fileext = ".ply")
time_it("write_ply, 1e6 vertices, 2e6 triangles", write_ply(mesh, f))
m <- time_it(sprintf("read_ply of it (%.0f MB)", file.size(f) / 1e6), read_ply(f))
stopifnot(identical(m$vb, vb), identical(m$it, it), identical(m$labels, mesh$labels))

nq <- 1e6
f2 <- tempfile(fileext = ".ply")
con <- file(f2, "wb")
writeLines(c("ply", "format binary_big_endian 1.0", sprintf("element vertex %d", nv),
             "property float x", "property float y", "property float z", "property uchar red",
             sprintf("element face %d", nq), "property list uchar int vertex_indices",
             "end_header"), con, sep = "\n")
rec <- rbind(matrix(writeBin(as.double(vb[1:3, ]), raw(), size = 4, endian = "big"), 12),
             as.raw(7))
writeBin(as.vector(rec), con)
k <- rep(c(3L, 4L), length.out = 1000)
faces <- lapply(k, function(ki) c(as.raw(ki), writeBin(sample.int(nv, ki) - 1L, raw(), size = 4,
                                                        endian = "big")))
writeBin(unlist(rep(faces, nq / 1000)), con)
close(con)
m2 <- time_it("read_ply, big-endian, 1e6 faces of 3 and 4 corners", read_ply(f2))
stopifnot(ncol(m2$it) == 1.5 * nq)

nv3 <- 5e5
nf3 <- 1e6
xyz <- matrix(round(runif(3 * nv3), 6), 3)
it3 <- matrix(sample.int(nv3, 3 * nf3, replace = TRUE) - 1L, 3)
f3 <- tempfile(fileext = ".ply")
writeLines(c("ply", "format ascii 1.0", sprintf("element vertex %d", nv3), "property double x",
             "property double y", "property double z", sprintf("element face %d", nf3),
             "property list uchar int vertex_indices", "end_header",
             sprintf("%.6f %.6f %.6f", xyz[1, ], xyz[2, ], xyz[3, ]),
             sprintf("3 %d %d %d", it3[1, ], it3[2, ], it3[3, ])), f3)
m3 <- time_it(sprintf("read_ply, ASCII, 1e6 triangles (%.0f MB)", file.size(f3) / 1e6),
              read_ply(f3))
stopifnot(identical(m3$it, it3 + 1L), isTRUE(all.equal(m3$vb[1:3, ], xyz)))

# The other writers on the first mesh, and the files' sizes.
for (w in c("write_stl", "write_obj")) {
  g <- tempfile(fileext = paste0(".", sub("write_", "", w)))
  time_it(sprintf("%s, 2e6 triangles", w), get(w)(mesh, g))
  cat(sprintf("%-46s %6.0f MB\n", paste(" ", basename(g)), file.size(g) / 1e6))
  unlink(g)
}
unlink(c(f, f2, f3))
