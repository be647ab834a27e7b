# The routines around the single call, timed on two builds of the packages:
# one alpha_hull() call, pieces(), singular_triangles(), inside() with
# queries, a sweep of 8 radii and critical_alpha(). Each run is a child R
# process per build, the builds' runs interleaved rep by rep; each routine's
# wall time and the memory it adds (peak RSS above the RSS before it, from
# /proc/self/status after resetting the peak; Linux only).
#
#   flock LOCKFILE env BEFORE_LIB=../before/.lib AFTER_LIB=.lib \
#     Rscript bench/before-after.R 1e6
#
# BENCH_REPS runs per build (default 2), BENCH_INPUTS the inputs (default
# cube,shell). Prints a markdown table: medians over the runs, and the
# ratio after / before (median of the per-run ratios). Each routine's
# result is reduced to a fingerprint, which must agree between the builds.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 1e5
reps <- as.integer(Sys.getenv("BENCH_REPS", "2"))
libs <- c(before = Sys.getenv("BEFORE_LIB"), after = Sys.getenv("AFTER_LIB"))
if (any(!nzchar(libs))) stop("set BEFORE_LIB and AFTER_LIB to the two libraries")
inputs <- strsplit(Sys.getenv("BENCH_INPUTS", "cube,shell"), ",")[[1]]
bench_dir <- normalizePath(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(bench_dir, "measure.R"))

# One child: the input, then each routine in turn, each measure()d
# (bench/measure.R: seconds, MB added, fingerprint).
child <- '
args <- commandArgs(trailingOnly = TRUE)
source(file.path(Sys.getenv("BENCH_DIR"), "inputs.R"))
source(file.path(Sys.getenv("BENCH_DIR"), "measure.R"))
name <- args[1]; n <- as.numeric(args[2])
suppressPackageStartupMessages(library(Tarnwick))
pts <- t(if (name == "cube") gen_cube(n) else gen_shell(n))
h <- if (name == "cube") n^(-1 / 3) else sqrt(4 * pi / n)
k <- if (name == "cube") c(closed = 10, small = 0.9) else c(closed = 10, small = 1.2)
set.seed(7)
lo <- apply(pts, 2, min); hi <- apply(pts, 2, max)
q <- matrix(runif(3 * n), ncol = 3) * rep(hi - lo, each = n) + rep(lo, each = n)
fp <- function(x) format(x, digits = 15)
small <- measure("alpha_hull", alpha_hull(pts, alpha = (k[["small"]] * h)^2),
                 function(x) ncol(x$vertices) / 3)
invisible(measure("pieces", pieces(small), function(x) paste(nrow(x), fp(sum(x$area)))))
invisible(measure("singular_triangles", singular_triangles(small), function(x) sum(x)))
rm(small)
closed <- alpha_hull(pts, alpha = (k[["closed"]] * h)^2)
invisible(measure("inside", inside(closed, q), function(x) sum(x, na.rm = TRUE)))
rm(closed)
spacing <- stats::median(point_spacing(pts))
invisible(measure("sweep", suppressWarnings(alpha_hull(pts, radius = c(1, 1.5, 2, 2.5, 3, 4, 5, 6) * spacing,
                                                        volume = TRUE)),
                  function(x) sum(vapply(x, function(hh) ncol(hh$vertices) / 3, 0))))
invisible(measure("critical_alpha", critical_alpha(pts, "closed"), function(x) fp(as.numeric(x))))
'
child_file <- tempfile(fileext = ".R")
writeLines(child, child_file)

rows <- character()
for (name in inputs) {
  runs <- list(before = list(), after = list())
  for (r in seq_len(reps)) {
    for (b in names(libs)) {
      runs[[b]][[r]] <- run_child(child_file, libs[[b]], c(name, format(n, scientific = FALSE)),
                                  bench_dir, "OMP_NUM_THREADS=1")
    }
  }
  routines <- runs$before[[1]]$routine
  for (x in routines) {
    get <- function(b, field) vapply(runs[[b]], function(d) d[d$routine == x, field], 0)
    fps <- unique(unlist(lapply(names(libs), function(b) {
      vapply(runs[[b]], function(d) d$fingerprint[d$routine == x], "")
    })))
    rows <- c(rows, sprintf("| %s | %s | %s | %.2f | %.2f | %.2f | %.0f | %.0f | %s |", name,
                            format(n, big.mark = ",", scientific = FALSE), x,
                            stats::median(get("before", "seconds")),
                            stats::median(get("after", "seconds")),
                            stats::median(get("after", "seconds") / get("before", "seconds")),
                            stats::median(get("before", "mb")), stats::median(get("after", "mb")),
                            if (length(fps) == 1) "yes" else "NO"))
    cat(rows[length(rows)], "\n")
  }
}
cat(sprintf("\n%d run(s) per build, interleaved; load average at the end: %s\n\n", reps,
            readLines("/proc/loadavg")))
cat("| input | n | routine | before s | after s | after / before | before MB | after MB | same result |\n")
cat("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n")
cat(rows, sep = "\n")
cat("\n")
