# The questions asked of a hull after the call, against the call itself, on
# two builds of the packages: summary(), pieces(), singular_triangles(),
# inside() of the input points (inside_own) and of as many uniform queries
# (inside_queries), as.mesh3d() and mesh_check(), each as a multiple of the
# alpha_hull() call that made the hull, in the same process. Uniform points in the unit
# cube at the small radius (0.9 point spacings: about 3 triangles per
# point), as in the goals of the parallel-floor issue.
#
#   flock LOCKFILE env BEFORE_LIB=DIR AFTER_LIB=.lib Rscript bench/questions.R 1e5 1e6
#
# (LOCKFILE: the lock that all heavy benchmark runs on the machine share.)
# BENCH_REPS child processes per build and size (default 3), the builds'
# runs interleaved; each figure is a median over them, each ratio the
# median of the runs' ratios. Each routine's result is reduced to a
# fingerprint, which must agree between the builds except where a result
# was changed on purpose (summary()'s piece volumes, now measured against
# a corner of each piece: see the column). Without BEFORE_LIB, only the
# build on R_LIBS is measured.
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.numeric(args) else c(1e5, 1e6)
reps <- as.integer(Sys.getenv("BENCH_REPS", "3"))
libs <- c(before = Sys.getenv("BEFORE_LIB"), after = Sys.getenv("AFTER_LIB", Sys.getenv("R_LIBS")))
libs <- libs[nzchar(libs)]
bench_dir <- normalizePath(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
source(file.path(bench_dir, "measure.R"))

# One child: the call, then each question of its hull, each measure()d
# (bench/measure.R: seconds, MB added, fingerprint).
child <- '
args <- commandArgs(trailingOnly = TRUE)
source(file.path(Sys.getenv("BENCH_DIR"), "inputs.R"))
source(file.path(Sys.getenv("BENCH_DIR"), "measure.R"))
n <- as.numeric(args[1])
suppressPackageStartupMessages(library(Tarnwick))
pts <- t(gen_cube(n))
set.seed(7)
q <- matrix(runif(3 * n), ncol = 3)
fp <- function(x) format(x, digits = 15)
h <- measure("alpha_hull", alpha_hull(pts, radius = 0.9 * n^(-1 / 3)),
             function(x) ncol(x$vertices) / 3)
invisible(measure("summary", summary(h), function(s) {
  paste(s$vertices, fp(s$area), s$closed, s$boundary_edges, s$nonmanifold_edges, s$components)
}))
invisible(measure("pieces", pieces(h), function(p) {
  paste(nrow(p), fp(sum(p$area)), sum(p$singular), sum(attr(p, "point"), na.rm = TRUE))
}))
invisible(measure("singular_triangles", singular_triangles(h), function(s) sum(s)))
invisible(measure("inside_own", inside(h), function(x) sum(x)))
invisible(measure("inside_queries", inside(h, q), function(x) sum(x)))
invisible(measure("as.mesh3d", as.mesh3d(h), function(m) paste(ncol(m$vb), sum(m$it[1, ]))))
invisible(measure("mesh_check", mesh_check(h), function(m) paste(m$edges, m$components)))
'
child_file <- tempfile(fileext = ".R")
writeLines(child, child_file)

rows <- character()
for (n in sizes) {
  runs <- setNames(rep(list(list()), length(libs)), names(libs))
  for (r in seq_len(reps)) for (b in names(libs)) {
    runs[[b]][[r]] <- run_child(child_file, libs[[b]], format(n, scientific = FALSE), bench_dir)
  }
  first <- runs[[1]][[1]]
  for (x in first$routine) {
    secs <- function(b) vapply(runs[[b]], function(d) d$seconds[d$routine == x], 0)
    mb <- function(b) vapply(runs[[b]], function(d) d$mb[d$routine == x], 0)
    ratio <- function(b) {
      vapply(runs[[b]], function(d) d$seconds[d$routine == x] / d$seconds[d$routine == "alpha_hull"], 0)
    }
    fps <- unique(unlist(lapply(names(libs), function(b) {
      vapply(runs[[b]], function(d) d$fingerprint[d$routine == x], "")
    })))
    cells <- unlist(lapply(names(libs), function(b) {
      sprintf("%.3f | %.3f | %.0f", stats::median(secs(b)), stats::median(ratio(b)),
              stats::median(mb(b)))
    }))
    rows <- c(rows, sprintf("| %s | %s | %s | %s |", format(n, big.mark = ",", scientific = FALSE),
                            x, paste(cells, collapse = " | "),
                            if (length(fps) == 1) "yes" else "no"))
    cat(rows[length(rows)], "\n")
  }
}
cat(sprintf("\n%d run(s) per build and size, interleaved; load average at the end: %s\n\n", reps,
            readLines("/proc/loadavg")))
head <- unlist(lapply(names(libs), function(b) c(paste(b, "s"), paste(b, "/ call"), paste(b, "MB"))))
cat("| n | routine |", paste(head, collapse = " | "), "| same result |\n")
cat("|", paste(rep("---", 3 + length(head)), collapse = " | "), "|\n")
cat(rows, sep = "\n")
cat("\n")
