#' Alpha spectrum and critical alphas
#'
#' A building block of 'Tarnwick''s `alpha_spectrum()` and
#' `critical_alpha()`. From one Delaunay triangulation, with exact
#' comparisons of alpha values where floating-point bounds do not separate
#' them: the values at which the boundary triangles change (a tetrahedron
#' turning interior, or a triangle entering on its own), the state of the
#' shape from each value up to the next, and the smallest alphas for four
#' criteria. Any finite coordinates are taken; squared radii above the
#' largest double come last, at `Inf`.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column.
#' @param spectrum `FALSE` for the critical alphas alone: `dimension`,
#'   `all_points`, `one_piece`, `closed` and `outer`, without indices. Then only
#'   the values from about the `"all_points"` one up are ordered, the rest
#'   applied at once, and the per-value vectors (24 bytes per value, some
#'   300 per point) are not made: for a uniform cloud a few percent of the
#'   values, for a scanned surface about a third.
#' @return A list with `dimension` (of the triangulation; only when it is 3
#'   are there further elements): `alpha`, the spectrum (increasing; each
#'   value is rounded upwards, so the shape at it holds what enters there;
#'   the critical values below appear as they are);
#'   at each value `solids` (pieces of interior tetrahedra joined through
#'   shared triangles), `cavities` (pieces of the rest not connected to the
#'   outside), `singular` (triangles in the shape with no interior
#'   tetrahedron on either side) and `pinched_edges` (edges used by more than
#'   two regular triangles, those of the solids' boundary: solids touching
#'   along an edge; singular triangles are not counted, and the solids'
#'   boundary has no edge used by one triangle only); `all_points_index`; and
#'   `all_points`, `one_piece`, `closed`, `outer`: the smallest alpha (a
#'   double, at or above the exact value, below the next) for each
#'   criterion, with the spectrum index of its state as attribute `index`
#'   and, as attribute `upper`, the largest double that gives the same state
#'   (the largest double, `.Machine$double.xmax`, for the last), so that
#'   every double from the value to `upper` gives it. `outer` is one solid, no singular triangles and no pinched
#'   edges, cavities allowed (`closed` also asks for no cavities). A
#'   critical alpha is `NA` (without `upper`) when the state it needs comes
#'   only above the largest double (a squared radius that overflows:
#'   coordinates beyond about 1e154).
#' @examples
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' str(alpha_events(tet))
#' @export
alpha_events <- function(xyz, spectrum = TRUE) {
  xyz <- check_xyz(xyz, "xyz")
  check_flag(spectrum, "spectrum")
  .Call(`_TarnwickGeometry_alpha_spectrum`, xyz, spectrum)
}
