#' Point-in-solid queries against a closed triangle surface
#'
#' A building block of 'Tarnwick''s `inside()` for surfaces that enclose a
#' solid on their own: a watertight wrap, or the outer boundary of an alpha
#' shape. A query is inside when a ray from it crosses the surface an odd
#' number of times; each crossing is decided with exact predicates, and a
#' ray that meets an edge or a vertex is replaced by another. A query on
#' the surface counts as inside. The surface must be closed (every edge
#' used an even number of times) for the answer to mean anything; it need
#' be neither manifold nor consistently oriented.
#'
#' @param xyz A numeric matrix with 3 rows, every coordinate finite: the
#'   vertices, or with `it` `NULL` a triangle soup (three columns per
#'   triangle).
#' @param it `NULL`, or a numeric matrix with 3 rows: the 1-based vertex
#'   numbers of each triangle.
#' @param query A numeric matrix with 3 rows, one query per column; columns
#'   with a coordinate that is not finite answer `NA`.
#' @return A logical vector, one value per query.
#' @examples
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)
#' inside_mesh(tet, it, cbind(c(0.1, 0.1, 0.1), c(1, 1, 1), c(0, 0, 0)))
#' @export
inside_mesh <- function(xyz, it = NULL, query) {
  xyz <- check_xyz(xyz, "xyz", soup = is.null(it))
  if (!is.null(it) && !(is.matrix(it) && nrow(it) == 3L)) {
    stop_arg(sprintf("`it` must be NULL or a 3-row matrix, a triangle's vertex numbers a column, not %s.",
                     describe(it)))
  }
  if (!is.null(it)) it <- check_index(it, "it", n = ncol(xyz))
  query <- check_xyz(query, "query", finite = FALSE)
  native_values(.Call(`_TarnwickGeometry_inside_mesh`, xyz, it, query))
}
