#' Leading triangles that close up
#'
#' The number of leading triangles of a list that together form a closed,
#' consistently oriented surface: every edge traversed as often in one
#' direction as in the other (edges with both ends on one vertex are
#' ignored). An alpha-shape boundary from 'Tarnwick' lists the triangles
#' between the solid and the exterior first, wound outwards, and these form
#' such a surface; 'Tarnwick''s `plot()` leaves out the ones among them that
#' face away from the viewer. Linear in the number of triangles.
#'
#' @param soup A triangle soup: a numeric matrix with 3 rows (x, y, z) whose
#'   columns `3f - 2`, `3f - 1`, `3f` are the corners of triangle `f`;
#'   corners with identical coordinates are one vertex (0 and -0 too).
#'   Every coordinate must be finite.
#' @param it Instead of `soup`: the vertex numbers (1-based) of each
#'   triangle, an integer matrix with 3 rows or a vector with three numbers
#'   per triangle; whole numbers from 1 to `.Machine$integer.max`.
#' @return A single integer between 0 and the number of triangles: the
#'   largest k such that the first k triangles are balanced.
#' @examples
#' tet <- c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L)
#' closed_prefix(it = tet)                  # 4: the outward-wound tetrahedron
#' closed_prefix(it = c(tet, 1L, 2L, 5L))   # still 4: a fin follows
#' closed_prefix(it = tet[c(4:12, 1:3)])    # 4: the order does not matter
#' closed_prefix(it = tet[c(1:3, 6:4)])     # 0: two faces wound the same way
#' xyz <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' closed_prefix(xyz[, tet])                # 4, from the corners' coordinates
#' @export
closed_prefix <- function(soup = NULL, it = NULL) {
  if (is.null(soup) == is.null(it)) stop_arg("give exactly one of `soup` and `it`.")
  if (!is.null(soup)) {
    soup <- check_xyz(soup, "soup", soup = TRUE)
    return(.Call(`_TarnwickGeometry_closed_prefix`, soup, NULL))
  }
  if (!is.numeric(it) || (!is.null(dim(it)) && (length(dim(it)) != 2L || nrow(it) != 3L))) {
    stop_arg(sprintf(
      "`it` must be an integer matrix with 3 rows or a vector of vertex numbers, not %s.",
      describe(it)))
  }
  if (length(it) %% 3L != 0L) {
    stop_arg(sprintf(
      "`it` has three vertex numbers per triangle; %d is not a multiple of 3.", length(it)))
  }
  it <- check_index(it, "it")
  .Call(`_TarnwickGeometry_closed_prefix`, NULL, it)
}
