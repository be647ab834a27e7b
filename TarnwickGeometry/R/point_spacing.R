#' Nearest-neighbour distances
#'
#' A building block of 'Tarnwick''s `point_spacing()`: the distance from
#' each point to its nearest other point, from one Delaunay triangulation
#' (a point's nearest neighbour is joined to it by a Delaunay edge).
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column,
#'   finite coordinates.
#' @return A numeric vector, one distance per point: 0 for a point given more
#'   than once, `NA` when there is only one point. Distances neither
#'   overflow nor underflow where they fit a double (from 1e-323 to
#'   1.8e308).
#' @examples
#' nn_distance(cbind(c(0, 0, 0), c(1, 0, 0), c(0, 3, 0)))
#' @export
nn_distance <- function(xyz) {
  xyz <- check_xyz(xyz, "xyz")
  .Call(`_TarnwickGeometry_point_spacing`, xyz)
}
