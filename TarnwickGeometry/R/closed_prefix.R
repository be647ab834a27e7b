#' Leading triangles that close up
#'
#' The number of leading triangles of a list that together form a closed,
#' consistently oriented surface: every edge traversed as often in one
#' direction as in the other. An alpha-shape boundary from 'Tarnwick' lists
#' the triangles between the solid and the exterior first, wound outwards,
#' and these form such a surface; 'Tarnwick''s `plot()` leaves out the ones
#' among them that face away from the viewer.
#'
#' @param it The vertex numbers (1-based) of each triangle: an integer
#'   matrix with 3 rows, or a vector with three numbers per triangle, such
#'   as `mesh_topology(soup)$vertex`.
#' @return A single integer between 0 and the number of triangles: the
#'   largest k such that the first k triangles are balanced.
#' @examples
#' tet <- c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L)
#' closed_prefix(tet)                   # 4: the outward-wound tetrahedron
#' closed_prefix(c(tet, 1L, 2L, 5L))    # still 4: a fin follows
#' closed_prefix(tet[c(4:12, 1:3)])     # 4: the order does not matter
#' closed_prefix(tet[c(1:3, 6:4)])      # 0: two faces wound the same way
#' @export
closed_prefix <- function(it) {
  if (!is.numeric(it) || (!is.null(dim(it)) && (length(dim(it)) != 2L || nrow(it) != 3L))) {
    stop("`it` must be an integer matrix with 3 rows or a vector of vertex numbers.",
         call. = FALSE)
  }
  if (storage.mode(it) != "integer") storage.mode(it) <- "integer"
  .Call(`_TarnwickGeometry_closed_prefix`, it)
}
