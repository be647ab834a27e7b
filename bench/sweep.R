# Sweeps: one alpha_hull() call against a sweep of 8 radii on the same
# cloud (a noisy spherical shell and a uniform cube). Run it with the
# packages on R_LIBS, under the bench lock when other benchmarks run:
#   flock LOCKFILE env R_LIBS=.lib Rscript bench/sweep.R 1e5
# (LOCKFILE: the lock that all heavy benchmark runs on the machine share).
# The radii are multiples of the cloud's median nearest-neighbour spacing h:
# the single call at 3 h, the sweep at 1, 1.5, 2, 2.5, 3, 4, 5 and 6 h, with
# volumes. Prints a markdown table: medians of BENCH_REPS runs (default 3),
# interleaved; the ratio is the median of the per-run ratios.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 1e5
reps <- as.integer(Sys.getenv("BENCH_REPS", "3"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "inputs.R"))
suppressPackageStartupMessages(library(Tarnwick))

multiples <- c(1, 1.5, 2, 2.5, 3, 4, 5, 6)
inputs <- list(shell = function() gen_shell(n), cube = function() gen_cube(n))
rows <- character()
for (name in names(inputs)) {
  pts <- t(inputs[[name]]())
  h <- stats::median(point_spacing(pts))
  one <- sweep <- numeric()
  for (r in seq_len(reps)) {
    one[r] <- time_of(single <- alpha_hull(pts, radius = 3 * h, volume = TRUE))
    sweep[r] <- time_of(several <- suppressWarnings(
      alpha_hull(pts, radius = multiples * h, volume = TRUE)))
  }
  same <- identical(ncol(several[[5]]$vertices), ncol(single$vertices)) &&
    identical(several[[5]]$volume, single$volume)
  rows <- c(rows, sprintf("| %s | %s | %.3g | %.2f | %.2f | %.2f | %s |", name,
                          format(n, big.mark = ",", scientific = FALSE), h, stats::median(one),
                          stats::median(sweep), stats::median(sweep / one),
                          if (same) "yes" else "NO"))
}
cat("| input | n | spacing h | one call s (3 h) | sweep of 8 radii s | ratio | 3 h as the single call |\n")
cat("| --- | --- | --- | --- | --- | --- | --- |\n")
cat(rows, sep = "\n")
cat("\n")
