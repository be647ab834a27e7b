#' Point-in-shape queries against an alpha shape
#'
#' A building block of 'Tarnwick''s `inside()`, `pieces()` and
#' `drop_singular()`. Builds the alpha shape of `points` at `alpha` exactly
#' as 'Tarnwick''s `alpha_hull()` does and answers, with exact predicates,
#' whether each query lies in the closed region of its interior cells: a
#' query on a boundary triangle, edge or vertex is inside when any cell
#' around it is interior. Queries are located in spatial order, each walk
#' starting where the previous one ended.
#'
#' @param points A double matrix with 3 rows (x, y, z), one point per
#'   column; every coordinate finite.
#' @param alpha A single finite number >= 0: the squared radius.
#' @param query `NULL`, or a double matrix with 3 rows, one query per
#'   column. Columns with a non-finite coordinate answer `NA`.
#' @param triangles `NULL`, or a triangle soup (a double matrix with 3 rows
#'   and three columns per triangle, as in an `"alpha_hull"`'s `vertices`)
#'   whose triangles are classified.
#' @param regions `TRUE` to also number the connected regions of interior
#'   cells (cells joined through shared facets) and say which one holds each
#'   inside query and lies on the interior side of each regular triangle.
#' @return A list with
#'   * `regular`, `singular`: the numbers of regular and singular facets of
#'     the shape, counted only when `query` is `NULL` (otherwise `NA`:
#'     queries need the classes of the cells alone, and telling singular
#'     facets from exterior ones takes a test of each);
#'   * with `query`: `inside`, a logical per query, and with `regions`,
#'     `region`, an integer per query (`NA` when not inside; on a feature
#'     shared by several regions, one of them);
#'   * with `triangles`: `classification`, per triangle the class of its
#'     facet (0 exterior, 1 singular, 2 regular, 3 interior; `NA` when the
#'     three corners are not a facet of the shape), and with `regions`,
#'     `triangle_region` (`NA` for a triangle without an interior side).
#'
#'   Regions are numbered 1, 2, ... in the order they are first met.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' q <- cbind(c(0.5, 0.5, 0.5), c(1, 0.5, 0.5), c(2, 0, 0), c(NA, 0, 0))
#' inside_shape(cube, 10, q)$inside
#' @export
inside_shape <- function(points, alpha, query = NULL, triangles = NULL, regions = FALSE) {
  points <- check_xyz(points, "points")
  alpha <- check_number(alpha, "alpha")
  if (!is.null(query)) query <- check_xyz(query, "query", finite = FALSE)
  if (!is.null(triangles)) triangles <- check_xyz(triangles, "triangles", soup = TRUE)
  check_flag(regions, "regions")
  .Call(`_TarnwickGeometry_inside_shape`, points, alpha, query, triangles, regions)
}
