#' Boundary surfaces at several alphas
#'
#' A building block of 'Tarnwick''s `alpha_hull()` with several alphas: one
#' Delaunay triangulation, and for each alpha the boundary a single call
#' gives on it: the same triangles, in the same order and orientation, with
#' the same labels and volumes. Each cell and facet is compared with the
#' sorted alphas once, so the alphas after the first cost little.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column.
#' @param alphas Finite non-negative squared radii, in any order, repeats
#'   allowed.
#' @param labels A numeric vector, one label per point.
#' @param volume `TRUE` to sum the interior and exterior volumes.
#' @param reference `TRUE` to also build CGAL's fixed-alpha shape on the same
#'   triangulation at each alpha, as a single call does, and return its
#'   results as the attribute `"reference"` (for tests: they must be
#'   identical to the others).
#' @return A list, one element per alpha, each a list with `vertices`
#'   (3 x 3m, the volumes as its attribute `volume` when asked for) and
#'   `vertex_labels`.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' lengths(lapply(alpha_sweep(cube, c(0.5, 1), as.double(1:8), FALSE), `[[`, "vertex_labels"))
#' @export
alpha_sweep <- function(xyz, alphas, labels, volume = FALSE, reference = FALSE) {
  xyz <- check_xyz(xyz, "xyz")
  alphas <- check_alphas(alphas)
  labels <- check_labels(labels, ncol(xyz))
  check_flag(volume, "volume")
  check_flag(reference, "reference")
  .Call(`_TarnwickGeometry_alpha_sweep`, xyz, alphas, labels, volume, reference)
}
