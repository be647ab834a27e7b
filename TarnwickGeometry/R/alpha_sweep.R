#' Boundary surfaces at several alphas
#'
#' A building block of 'Tarnwick''s `alpha_hull()` with several alphas: one
#' Delaunay triangulation, classified for each alpha exactly as a single
#' call does, so each result holds the same triangles.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column.
#' @param alphas Finite non-negative squared radii.
#' @param labels A numeric vector, one label per point.
#' @param volume `TRUE` to sum the interior and exterior volumes.
#' @return A list, one element per alpha, each a list with `vertices`
#'   (3 x 3m, the volumes as its attribute `volume` when asked for) and
#'   `vertex_labels`.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' lengths(lapply(alpha_sweep(cube, c(0.5, 1), as.double(1:8), FALSE), `[[`, "vertex_labels"))
#' @export
alpha_sweep <- function(xyz, alphas, labels, volume = FALSE) {
  xyz <- geometry_points(xyz)
  .Call(`_TarnwickGeometry_alpha_sweep`, xyz, as.double(alphas), as.double(labels),
        isTRUE(volume))
}
