#' Points on a torus, made with a fixed seed
#'
#' A reproducible test cloud: `n` points spread evenly (by area) over the
#' surface of a ring torus around the z axis, with a little Gaussian noise.
#' The package's demo and examples use it, so they need no data files.
#'
#' The caller's random number stream is left as it was: the seed is used in
#' a scratch state (Mersenne-Twister, whatever the session's generator) that
#' is undone on exit.
#'
#' @param n Number of points.
#' @param seed Seed for [set.seed()].
#' @param R Distance from the centre of the tube to the centre of the torus.
#' @param r Radius of the tube, smaller than `R`.
#' @param noise Standard deviation of the Gaussian noise added to every
#'   coordinate (0 for points exactly on the surface).
#' @return An `n` x 3 numeric matrix with columns `x`, `y`, `z`.
#' @details The mean spacing of the points is about
#'   `sqrt(4 * pi^2 * R * r / n)`; see [alpha_hull()] for how it guides the
#'   choice of alpha.
#' @examples
#' p <- torus_points(500)
#' dim(p)
#' range(sqrt(p[, "x"]^2 + p[, "y"]^2))
#' @export
torus_points <- function(n = 4000, seed = 1, R = 1, r = 0.35, noise = 0.005) {
  n <- check_whole(n, "n", min = 0)
  check_positive_number(R, "R")
  check_positive_number(r, "r")
  if (r >= R) {
    stop_arg(sprintf("`r` (%g) must be smaller than `R` (%g) for a ring torus.", r, R))
  }
  check_number(noise, "noise")
  with_seed(seed, {
    # Rejection sampling: a point at tube angle v sits on a circle of radius
    # R + r cos(v), so accepting it with that weight makes the density even
    # over the surface. About R / (R + r) of the draws are kept.
    u <- numeric(0)
    v <- numeric(0)
    while (length(u) < n) {
      k <- ceiling((n - length(u)) * (R + r) / R * 1.1) + 16L
      vv <- stats::runif(k, 0, 2 * pi)
      keep <- stats::runif(k) < (R + r * cos(vv)) / (R + r)
      u <- c(u, stats::runif(k, 0, 2 * pi)[keep])
      v <- c(v, vv[keep])
    }
    u <- u[seq_len(n)]
    v <- v[seq_len(n)]
    ring <- R + r * cos(v)
    out <- cbind(x = ring * cos(u), y = ring * sin(u), z = r * sin(v))
    if (noise > 0) out <- out + stats::rnorm(3 * n, sd = noise)
    out
  })
}

# Runs `expr` with the given seed (one whole number, as set.seed() takes
# it) and puts the caller's RNG state back.
with_seed <- function(seed, expr) {
  check_whole(seed, "seed", min = -.Machine$integer.max)
  genv <- globalenv()
  had <- exists(".Random.seed", envir = genv, inherits = FALSE)
  old <- if (had) get(".Random.seed", envir = genv, inherits = FALSE)
  kinds <- RNGkind()
  on.exit({
    suppressWarnings(RNGkind(kinds[1], kinds[2], kinds[3]))
    if (had) {
      assign(".Random.seed", old, envir = genv)
    } else if (exists(".Random.seed", envir = genv, inherits = FALSE)) {
      rm(".Random.seed", envir = genv)
    }
  })
  # The same cloud whatever generator the session has chosen.
  set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
  expr
}
