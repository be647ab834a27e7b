#' Alpha spectrum and critical alphas
#'
#' A building block of 'Tarnwick''s `alpha_spectrum()` and
#' `critical_alpha()`. From one general alpha shape, with exact comparisons
#' of alpha values: the values at which the boundary triangles change (a
#' tetrahedron turning interior, or a triangle entering on its own), the
#' state of the shape from each value up to the next, and the smallest
#' alphas for three criteria.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column.
#' @return A list with `dimension` (of the triangulation; only when it is 3
#'   are there further elements): `alpha`, the spectrum (increasing; each
#'   value is rounded upwards, so the shape at it holds what enters there;
#'   the critical values below appear as they are);
#'   at each value `solids` (pieces of interior tetrahedra joined through
#'   shared triangles), `cavities` (pieces of the rest not connected to the
#'   outside), `singular` (triangles in the shape with no interior
#'   tetrahedron on either side) and `open_edges` (edges used by a number of
#'   boundary triangles other than 0 or 2); `all_points_index`; and
#'   `all_points`, `one_piece`, `closed`: the smallest alpha (a double, at or
#'   above the exact value, below the next) for each criterion, with the
#'   spectrum index of its state as attribute `index`.
#' @examples
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' str(alpha_events(tet))
#' @export
alpha_events <- function(xyz) {
  xyz <- check_xyz(xyz, "xyz")
  .Call(`_TarnwickGeometry_alpha_spectrum`, xyz)
}
