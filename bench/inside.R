# inside(): q queries against the shape of n points, against building that
# shape once with alpha_hull(). Run it with the packages on R_LIBS, under
# the bench lock at 1e6 points:
#   flock LOCKFILE env R_LIBS=.lib Rscript bench/inside.R 1e6 1e6
# (LOCKFILE: the lock that all heavy benchmark runs on the machine share).
# Prints a markdown table; each row is the median of BENCH_REPS runs
# (default 2), interleaved.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 1e5
nq <- if (length(args) >= 2) as.numeric(args[2]) else n
reps <- as.integer(Sys.getenv("BENCH_REPS", "2"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "inputs.R"))
suppressPackageStartupMessages(library(Tarnwick))

inputs <- list(
  cube = list(make = function() gen_cube(n), h = n^(-1 / 3), k = 10),
  shell = list(make = function() gen_shell(n), h = sqrt(4 * pi / n), k = 10)
)
rows <- character()
for (name in names(inputs)) {
  inp <- inputs[[name]]
  pts <- inp$make()
  alpha <- (inp$k * inp$h)^2
  # queries uniform in the cloud's bounding box, with 1% non-finite rows
  set.seed(7)
  lo <- apply(pts, 1, min)
  hi <- apply(pts, 1, max)
  q <- matrix(runif(3 * nq), ncol = 3) * rep(hi - lo, each = nq) + rep(lo, each = nq)
  q[sample(nq, nq %/% 100), 1] <- NA
  h <- alpha_hull(t(pts), alpha = alpha)
  times <- list(build = numeric(), full = numeric(), shape = numeric(), inside = numeric(),
                own = numeric())
  none <- matrix(0, 3, 0)
  for (r in seq_len(reps)) {
    times$build <- c(times$build, time_of(alpha_hull(t(pts), alpha = alpha)))
    times$full <- c(times$full, time_of(TarnwickGeometry::inside_shape(pts, alpha)))  # the counts
    times$shape <- c(times$shape, time_of(TarnwickGeometry::inside_shape(pts, alpha, none)))
    times$inside <- c(times$inside, time_of(a <- inside(h, q)))
    times$own <- c(times$own, time_of(inside(h)))
  }
  med <- vapply(times, stats::median, 0)
  rows <- c(rows, sprintf(
    "| %s | %s | %s | %.3f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |", name,
    format(n, big.mark = ",", scientific = FALSE), format(nq, big.mark = ",", scientific = FALSE),
    mean(a, na.rm = TRUE), med[["build"]], med[["full"]], med[["shape"]], med[["inside"]],
    med[["inside"]] - med[["shape"]], med[["own"]]))
  cat(rows[length(rows)], "\n")
}
cat("\n| input | points | queries | share inside | alpha_hull() s | with regular and singular counts s | triangulation and cells s | inside(h, q) s | of which queries s | inside(h) s |\n")
cat("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n")
cat(rows, sep = "\n")
