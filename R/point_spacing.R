#' Nearest-neighbour spacing of a point cloud
#'
#' The distance from each point to its nearest other point, from one
#' Delaunay triangulation (in which every point is joined to its nearest
#' neighbour by an edge): about as fast as the triangulation, with memory
#' linear in the number of points, where a full distance matrix is
#' quadratic.
#'
#' The spacing is a scale for the radius: a surface scan usually closes at
#' a radius of a few median spacings, and [critical_alpha()] finds the
#' exact smallest.
#'
#' @inheritParams alpha_hull
#' @return A numeric vector of class `"point_spacing"`, one distance per
#'   point (0 for a point given more than once). `summary()` gives its
#'   quantiles.
#' @seealso [critical_alpha()].
#' @examples
#' s <- point_spacing(torus_points(600))
#' summary(s)
#' @export
point_spacing <- function(points) {
  pts <- point_matrix(points)
  if (ncol(pts) < 2L) {
    stop_arg("`points` must have at least 2 points for a spacing.")
  }
  structure(TarnwickGeometry::nn_distance(pts), class = "point_spacing")
}

#' @rdname point_spacing
#' @param object,x A `"point_spacing"` object (or its summary).
#' @param ... Unused.
#' @export
summary.point_spacing <- function(object, ...) {
  d <- unclass(object)
  q <- stats::quantile(d, c(0, 0.25, 0.5, 0.75, 1), names = FALSE)
  structure(
    list(n = length(d), repeated = sum(d == 0),
         quantiles = c(min = q[1], q1 = q[2], median = q[3], mean = mean(d), q3 = q[4],
                       max = q[5])),
    class = "summary.point_spacing"
  )
}

#' @rdname point_spacing
#' @export
print.summary.point_spacing <- function(x, ...) {
  cat(sprintf("Nearest-neighbour spacing of %s points%s\n", format(x$n, big.mark = ","),
              if (x$repeated) sprintf(" (%s repeated, at spacing 0)",
                                      format(x$repeated, big.mark = ",")) else ""))
  print(signif(x$quantiles, 4))
  invisible(x)
}

#' @rdname point_spacing
#' @export
print.point_spacing <- function(x, ...) {
  cat(sprintf("<point_spacing> %s points, median %s; summary() for the quantiles.\n",
              format(length(x), big.mark = ","), format(stats::median(unclass(x)), digits = 4)))
  invisible(x)
}
