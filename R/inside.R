#' Which points lie inside an alpha shape
#'
#' Tests each query point against the solid of an alpha shape: the union of
#' the interior cells (tetrahedra) of its triangulation, the same region
#' whose volume [alpha_hull()] reports as interior. The solid is a closed
#' set: a point exactly on a boundary triangle, edge or corner counts as
#' inside. That decision is exact (no rounding tolerance): the shape is
#' built again from the hull's input points; a query at one of them is
#' answered from the cells around it, and the others are sorted along a
#' space-filling curve and each is located from the previous one with exact
#' predicates.
#'
#' A singular triangle (exterior on both sides) has no solid behind it: a
#' point on it is outside unless it also touches an interior cell.
#'
#' For a hull cut down with `[` or [split.alpha_hull()], only the solid
#' bounded by the kept triangles counts: a point is inside when it lies in
#' a connected region of interior cells (cells joined through shared
#' triangles) with one of the kept regular triangles on its boundary. On a
#' corner or edge where two such regions meet, one of them decides.
#'
#' @param hull An `"alpha_hull"` object from [alpha_hull()].
#' @param query The points to test, in any form [alpha_hull()] accepts for
#'   its points (a matrix with x, y, z columns, a data frame, ...), or one
#'   point as a vector `c(x, y, z)`. Rows with a missing or non-finite
#'   coordinate answer `NA`. Without `query`,
#'   the hull's own input points are tested.
#' @return A logical vector with one value per query row, in query order.
#' @seealso [pieces()] for which piece of the shape holds each input point.
#' @examples
#' h <- alpha_hull(torus_points(2000), radius = 0.5)
#' q <- rbind(c(0, 0, 0),    # the centre of the hole
#'            c(1, 0, 0),    # inside the tube
#'            c(NA, 0, 0))   # not a point
#' inside(h, q)
#' inside(h, c(1, 0, 0))  # one point
#' mean(inside(h)) # the input points: on the surface or inside
#' @export
inside <- function(hull, query) {
  if (encloses_solid(hull)) return(inside_surface(hull, query))
  check_hull(hull, points = TRUE)
  # One point may come as a vector: c(x, y, z).
  if (!missing(query) && is.numeric(query) && is.null(dim(query)) && length(query) == 3L) {
    query <- t(query)
  }
  q <- if (missing(query)) hull$points else query_matrix(query)
  part <- isTRUE(hull$part)
  r <- TarnwickGeometry::inside_shape(hull$points, hull$alpha, query = q,
                                      triangles = if (part) hull$vertices,
                                      regions = part)
  if (!part) return(r$inside)
  kept <- unique(r$triangle_region[which(r$classification == 2L)])
  out <- !is.na(r$region) & r$region %in% kept
  out[is.na(r$inside)] <- NA
  out
}
