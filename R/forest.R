#' A small forest plot, made with a fixed seed
#'
#' A reproducible cloud for trying `alpha_hull(..., by = )`: ground, stems
#' and crowns of known volume, labelled per tree as a segmentation (such as
#' lidR's) labels them. Each crown is an upright ellipsoid, scanned more
#' densely near its outside than within (leaves intercept the beams), on a
#' stem from the ground to the crown's base; the stems join every crown to
#' the ground, and some crowns touch a neighbour's.
#'
#' The caller's random number stream is left as it was (see
#' [torus_points()]).
#'
#' @param trees Number of trees.
#' @param seed Seed for [set.seed()].
#' @param density Crown points per cubic metre.
#' @param touching How many trees stand so close to another that their
#'   crowns overlap.
#' @return A data frame with columns `x`, `y`, `z` (metres) and `treeID`:
#'   the tree of each crown point, and `NA` for ground, stem and a few
#'   scattered points that belong to no tree. The attribute `"trees"` is a
#'   data frame with one row per tree: `treeID`, the crown's centre (`x`,
#'   `y`, `z`), its semi-axes (`a` across, `c` up), its `volume`
#'   (`4 / 3 * pi * a^2 * c`), its number of `points` and `touches` (the
#'   tree whose crown it overlaps, or `NA`).
#' @examples
#' plot_points <- forest_points(8)
#' table(is.na(plot_points$treeID))
#' attr(plot_points, "trees")
#' @export
forest_points <- function(trees = 30, seed = 1, density = 6, touching = 4) {
  trees <- check_whole(trees, "trees", min = 1)
  check_positive_number(density, "density")
  touching <- check_whole(touching, "touching", min = 0)
  touching <- min(touching, 2 * (trees %/% 2))
  with_seed(seed, {
    a <- stats::runif(trees, 1.8, 2.8)
    c <- stats::runif(trees, 2.6, 4)
    stem <- stats::runif(trees, 2.5, 5)
    # Trees on a jittered grid 8 m apart; the first `touching` ones in pairs,
    # the second of each pair moved next to the first so that their crowns
    # overlap by 0.4 m.
    side <- ceiling(sqrt(trees))
    cell <- 8
    x <- ((seq_len(trees) - 1) %% side + 0.5) * cell + stats::runif(trees, -1, 1)
    y <- ((seq_len(trees) - 1) %/% side + 0.5) * cell + stats::runif(trees, -1, 1)
    touches <- rep(NA_integer_, trees)
    for (pair in seq_len(touching %/% 2)) {
      i <- 2L * pair - 1L
      j <- i + 1L
      angle <- stats::runif(1, 0, 2 * pi)
      d <- a[i] + a[j] - 0.4
      x[j] <- x[i] + d * cos(angle)
      y[j] <- y[i] + d * sin(angle)
      stem[j] <- stem[i] + c[i] - c[j]  # crown centres at one height
      touches[c(i, j)] <- c(j, i)
    }
    z <- stem + c
    volume <- 4 / 3 * pi * a^2 * c
    n <- pmax(20L, as.integer(round(density * volume)))
    crowns <- do.call(rbind, lapply(seq_len(trees), function(t) {
      # Three quarters of the points in the outer 5% of the radius, the
      # rest anywhere inside: a crown's foliage as a scanner sees it.
      k <- n[t]
      d <- matrix(stats::rnorm(3 * k), ncol = 3)
      d <- d / sqrt(rowSums(d^2))
      outer <- stats::runif(k) < 0.75
      r <- ifelse(outer, stats::runif(k, 0.95^3, 1), stats::runif(k))^(1 / 3)
      cbind(x[t] + a[t] * r * d[, 1], y[t] + a[t] * r * d[, 2], z[t] + c[t] * r * d[, 3], t)
    }))
    extent <- c(min(x - a, 0), max(x + a, side * cell), min(y - a, 0), max(y + a, side * cell))
    area <- (extent[2] - extent[1]) * (extent[4] - extent[3])
    ground_n <- round(2 * area)
    ground <- cbind(stats::runif(ground_n, extent[1], extent[2]),
                    stats::runif(ground_n, extent[3], extent[4]),
                    stats::runif(ground_n, 0, 0.3), NA)
    # Stems: 0.15 m in radius, 20 points per metre, from the ground into
    # the crown's base.
    stems <- do.call(rbind, lapply(seq_len(trees), function(t) {
      k <- ceiling(20 * stem[t])
      u <- stats::runif(k, 0, 2 * pi)
      cbind(x[t] + 0.15 * cos(u), y[t] + 0.15 * sin(u), stats::runif(k, 0, stem[t] + 0.3), NA)
    }))
    # A few points of undergrowth, in no tree.
    loose_n <- max(1L, round(0.01 * nrow(crowns)))
    loose <- cbind(stats::runif(loose_n, extent[1], extent[2]),
                   stats::runif(loose_n, extent[3], extent[4]), stats::runif(loose_n, 0.3, 1.5), NA)
    all <- rbind(ground, stems, crowns, loose)
    out <- data.frame(x = all[, 1], y = all[, 2], z = all[, 3], treeID = as.integer(all[, 4]))
    attr(out, "trees") <- data.frame(treeID = seq_len(trees), x = x, y = y, z = z, a = a, c = c,
                                     volume = volume, points = n, touches = touches)
    out
  })
}
