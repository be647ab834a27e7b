#' Points on a dented blob with two ears, made with a fixed seed
#'
#' A reproducible scan of an object of known volume: `n` points on the
#' surface of an ellipsoid (semi-axes 1, 0.8 and 0.7 along x, y, z) with a
#' round dent in its +x side and two thin ears on top, like a rabbit's. It
#' has what makes real scans hard for a shrink-wrap: a concave dent that a
#' large radius fills and two features close together that a large radius
#' webs. The density along x can vary, as a scanner's does with the
#' distance, and a little Gaussian noise is added.
#'
#' The surface is star-shaped around the origin: in each direction `u` it
#' lies at the ellipsoid's radius times `1 - 0.35 exp(-(a / 0.4)^4)`, `a`
#' the angle between `u` and +x (a dent 0.15 deep and about 0.5 across,
#' with a flat floor), plus `0.8 exp(-b^2 / (2 * 0.13^2))` for each ear, `b`
#' the angle between `u` and the ear's direction, `(-0.25, 0.5, 1)` or
#' `(-0.25, -0.5, 1)`: ears 0.8 tall, about 0.35 thick and 0.6 apart half
#' way up. Its volume (a third of the integral of the radius cubed over the
#' directions) and area are computed by quadrature to about 1e-9 and
#' attached to the result.
#'
#' The caller's random number stream is left as it was, as for
#' [torus_points()].
#'
#' @param n Number of points.
#' @param seed Seed for [set.seed()].
#' @param noise Standard deviation of the Gaussian noise added to every
#'   coordinate (0 for points exactly on the surface). By default a quarter
#'   of the mean spacing, `0.25 * sqrt(area / n)`, about half the median
#'   nearest-neighbour distance: as thick as the layer of a scanner's
#'   noise, and enough for the scan's shell to fill with tetrahedra (see
#'   `critical_alpha(, "outer")`).
#' @param density The ratio of the densest to the sparsest part of the
#'   scan, from the -x end to the +x end (1 for an even density by area).
#' @return An `n` x 3 numeric matrix with columns `x`, `y`, `z` and the
#'   attributes `volume` and `area` (of the surface without noise) and
#'   `probes`: three points with known answers, as rows of a matrix named
#'   `centre` (inside the blob), `dent` (in the dent: outside the blob but
#'   inside its convex hull) and `ears` (between the ears, outside).
#' @details The mean spacing of the points is about `sqrt(area / n)`, with
#'   `area` about 9.9.
#' @seealso [torus_points()], [alpha_wrap()], `critical_alpha(, "outer")`.
#' @examples
#' b <- blob_points(2000)
#' attr(b, "volume")
#' attr(b, "probes")
#' @export
blob_points <- function(n = 5000, seed = 1, noise = NULL, density = 1) {
  n <- check_whole(n, "n", min = 0)
  truth <- blob_truth()
  if (is.null(noise)) noise <- 0.25 * sqrt(truth$area / max(n, 1))
  if (!is.numeric(noise) || length(noise) != 1L || !is.finite(noise) || noise < 0) {
    stop_arg("`noise` must be a single finite number >= 0.")
  }
  if (!is.numeric(density) || length(density) != 1L || !is.finite(density) || density < 1) {
    stop_arg("`density` must be a single finite number >= 1 (densest over sparsest).")
  }
  out <- with_seed(seed, {
    pts <- matrix(numeric(0), ncol = 3)
    # Rejection sampling: directions uniform on the sphere, kept with the
    # surface's area per solid angle times the density's weight, against a
    # bound of both from the quadrature grid.
    bound <- 1.1 * truth$max_area_factor * density
    accepted <- truth$mean_area_factor * (1 + density) / 2 / bound
    while (nrow(pts) < n) {
      # In batches of at most 1e6 directions, which keeps the memory small.
      k <- min(1e6, ceiling((n - nrow(pts)) / accepted * 1.1) + 64L)
      u <- matrix(stats::rnorm(3 * k), ncol = 3)
      u <- u / sqrt(rowSums(u^2))
      r <- blob_radius(u)
      p <- u * r
      w <- blob_area_factor(u, r) * blob_density(p[, 1], density)
      keep <- stats::runif(k) * bound < w
      pts <- rbind(pts, p[keep, , drop = FALSE])
    }
    pts <- pts[seq_len(n), , drop = FALSE]
    if (noise > 0) pts <- pts + stats::rnorm(3 * n, sd = noise)
    pts
  })
  dimnames(out) <- list(NULL, c("x", "y", "z"))
  mid <- blob_shape$ears[1, ] + blob_shape$ears[2, ]
  mid <- mid / sqrt(sum(mid^2))
  probes <- rbind(centre = c(0, 0, 0), dent = c(0.72, 0, 0), ears = 1.1 * mid)
  colnames(probes) <- c("x", "y", "z")
  structure(out, volume = truth$volume, area = truth$area, probes = probes)
}

# The blob's features: the unit directions of the dent and the ears, and
# the depth, height and angular widths of each.
blob_shape <- local({
  unit <- function(v) v / sqrt(sum(v^2))
  list(axes = c(1, 0.8, 0.7),
       dent = unit(c(1, 0, 0)), dent_depth = 0.35, dent_width = 0.4,
       ears = rbind(unit(c(-0.25, 0.5, 1)), unit(c(-0.25, -0.5, 1))),
       ear_height = 0.8, ear_width = 0.13)
})

# The radius of the surface in each direction (rows of `u`, unit vectors).
blob_radius <- function(u) {
  s <- blob_shape
  a <- s$axes
  r <- 1 / sqrt((u[, 1] / a[1])^2 + (u[, 2] / a[2])^2 + (u[, 3] / a[3])^2)
  angle <- function(c) acos(pmin(1, pmax(-1, drop(u %*% c))))
  # The dent has a flat floor and steep walls; the ears are round.
  r <- r * (1 - s$dent_depth * exp(-(angle(s$dent) / s$dent_width)^4))
  for (k in seq_len(nrow(s$ears))) {
    r <- r + s$ear_height * exp(-angle(s$ears[k, ])^2 / (2 * s$ear_width^2))
  }
  r
}

# Area of the surface per unit solid angle in directions `u` (radii `r`):
# r * sqrt(r^2 + |grad r|^2), the gradient along the sphere by central
# differences in two tangent directions.
blob_area_factor <- function(u, r) {
  h <- 1e-5
  ref <- ifelse(abs(u[, 3]) < 0.9, 1, 0)
  # t1 = u x (0, 0, 1) or u x (1, 0, 0), normalised; t2 = u x t1.
  t1 <- cbind(u[, 2] * ref, -u[, 1] * ref + u[, 3] * (1 - ref), -u[, 2] * (1 - ref))
  t1 <- t1 / sqrt(rowSums(t1^2))
  t2 <- cbind(u[, 2] * t1[, 3] - u[, 3] * t1[, 2], u[, 3] * t1[, 1] - u[, 1] * t1[, 3],
              u[, 1] * t1[, 2] - u[, 2] * t1[, 1])
  along <- function(t) {
    plus <- u + h * t
    minus <- u - h * t
    (blob_radius(plus / sqrt(rowSums(plus^2))) - blob_radius(minus / sqrt(rowSums(minus^2)))) /
      (2 * h)
  }
  r * sqrt(r^2 + along(t1)^2 + along(t2)^2)
}

# The density's weight at x: from 1 at x = -1 to `density` at x = 1.
blob_density <- function(x, density) 1 + (density - 1) * pmin(1, pmax(0, (x + 1) / 2))

# Volume and area by Gauss-Legendre quadrature in cos(polar angle) and the
# trapezoidal rule (spectral for a periodic integrand) in azimuth; also the
# largest and the mean area factor, for the sampling. Computed once
# per session.
blob_truth <- local({
  cache <- NULL
  function() {
    if (!is.null(cache)) return(cache)
    gl <- gauss_legendre(300)
    m <- 600
    phi <- (seq_len(m) - 0.5) * 2 * pi / m
    z <- rep(gl$nodes, each = m)
    s <- sqrt(1 - z^2)
    ph <- rep(phi, times = length(gl$nodes))
    u <- cbind(s * cos(ph), s * sin(ph), z)
    w <- rep(gl$weights, each = m) * (2 * pi / m)
    r <- blob_radius(u)
    f <- blob_area_factor(u, r)
    cache <<- list(volume = sum(w * r^3) / 3, area = sum(w * f), max_area_factor = max(f),
                   mean_area_factor = sum(w * f) / (4 * pi))
    cache
  }
})

# Nodes and weights of Gauss-Legendre quadrature on [-1, 1] (Golub-Welsch).
gauss_legendre <- function(k) {
  i <- seq_len(k - 1)
  b <- i / sqrt(4 * i^2 - 1)
  jacobi <- matrix(0, k, k)
  jacobi[cbind(i, i + 1)] <- b
  jacobi[cbind(i + 1, i)] <- b
  e <- eigen(jacobi, symmetric = TRUE)
  o <- order(e$values)
  list(nodes = e$values[o], weights = 2 * e$vectors[1, o]^2)
}
