# One of the companion's single-thread routines on 1e5 uniform points, for
# callgrind-companion.sh: what = tile (alpha_tile() on the whole cloud),
# sweep (alpha_sweep() at 4 alphas), spectrum (alpha_events(), the critical
# alphas) or groups (alpha_hull_groups(), 250 groups of 400 points); alpha
# = (k point spacings)^2.
args <- commandArgs(trailingOnly = TRUE)
what <- args[1]
k <- as.numeric(args[2])
suppressPackageStartupMessages(library(TarnwickGeometry))
set.seed(1)
n <- 1e5
p <- matrix(runif(3 * n), 3)
lab <- as.double(seq_len(n))
alpha <- (k * n^(-1 / 3))^2
r <- switch(what,
  tile = alpha_tile(p, alpha, lab, TRUE, rep(c(-Inf, Inf), each = 3)),
  sweep = alpha_sweep(p, alpha * c(0.25, 0.5, 1, 2), lab, TRUE),
  spectrum = alpha_events(p, spectrum = FALSE),
  groups = alpha_hull_groups(p, lab, rep(alpha * 250^(2 / 3), 250), TRUE, rep(400L, 250)))
cat("done\n")
