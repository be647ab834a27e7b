# One contender (or its baseline) in its own R process:
#   Rscript contender.R WHO POINTS.bin ALPHA
# WHO is package or delaunayn; "base-WHO" loads the same packages
# and data and stops before the call, for the memory baseline. Prints one
# line of key=value results; wall time is the call's alone.
args <- commandArgs(trailingOnly = TRUE)
who <- args[1]
path <- args[2]
alpha <- as.numeric(args[3])
bench_dir <- Sys.getenv("BENCH_DIR", ".")
source(file.path(bench_dir, "inputs.R"))

baseline <- startsWith(who, "base-")
what <- sub("^base-", "", who)

pts <- read_points(path)
n <- ncol(pts)
if (what == "package") {
  suppressPackageStartupMessages(library(Tarnwick))
  labels <- as.double(seq_len(n))
  call <- function() Tarnwick:::fas_cpp_with_labels(pts, alpha, labels, TRUE)
  facts <- function(res) {
    vol <- attr(res$vertices, "volume")
    sprintf("facets=%d exterior=%.17g interior=%.17g", ncol(res$vertices) / 3,
            if (is.null(vol)) 0 else vol[["exterior"]], if (is.null(vol)) 0 else vol[["interior"]])
  }
} else if (what == "delaunayn") {
  suppressPackageStartupMessages(library(geometry))
  x <- t(pts)
  call <- function() geometry::delaunayn(x)
  facts <- function(res) sprintf("tetrahedra=%d", nrow(res))
} else {
  stop("unknown contender ", who)
}

invisible(gc())
if (baseline) {
  cat(sprintf("n=%d seconds=0\n", n))
} else {
  t0 <- proc.time()[["elapsed"]]
  res <- call()
  t1 <- proc.time()[["elapsed"]]
  cat(sprintf("n=%d %s seconds=%.6f\n", n, facts(res), t1 - t0))
}
