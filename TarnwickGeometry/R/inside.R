#' Point-in-shape queries against an alpha shape
#'
#' A building block of 'Tarnwick''s `inside()`, `singular_triangles()` and
#' `drop_singular()`. Builds the alpha shape of `points` at `alpha` exactly
#' as 'Tarnwick''s `alpha_hull()` does and answers, with exact predicates,
#' whether each query lies in the closed region of its interior cells: a
#' query on a boundary triangle, edge or vertex is inside when any cell
#' around it is interior. Queries are located in spatial order, each walk
#' starting where the previous one ended; `query` given as the very matrix
#' `points` is answered from the cells around each point's vertex instead.
#' The triangles are matched to the shape's boundary facets in step as long
#' as they are listed as `alpha_hull()` lists them (so a whole hull, or its
#' regular triangles alone, needs no look-ups), and looked up by their
#' corners from the first that is not.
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

#' Which piece of a boundary each input point belongs to
#'
#' A building block of 'Tarnwick''s `pieces()`. Builds the alpha shape of
#' `points` at `alpha` as [inside_shape()] does and assigns every point to
#' one of the pieces the triangles are cut into: a point at a corner of a
#' triangle goes to the lowest-numbered piece among the triangles at its
#' coordinates; any other point inside the solid goes to the piece that
#' bounds its connected interior region (cells joined through shared
#' triangles) from outside, the one whose regular triangles on that
#' region's boundary enclose the most volume (the walls of cavities enclose
#' negative volume; the first such triangle decides a tie).
#'
#' @inheritParams inside_shape
#' @param triangles A triangle soup (a double matrix with 3 rows and three
#'   columns per triangle, as in an `"alpha_hull"`'s `vertices`).
#' @param piece The piece of each triangle: whole numbers from 1.
#' @param signed Each triangle's signed volume against a corner of its
#'   piece (`mesh_topology(, pieces = TRUE)$signed`), finite or not.
#' @return A list with `singular`, the number of singular triangles of each
#'   piece (1 to `max(piece)`), and `point`, the piece of each point (`NA`
#'   for a point outside, or in a solid that none of the triangles bounds).
#' @examples
#' # the outward-wound faces of a tetrahedron, with a point inside it
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' soup <- tet[, c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4)]
#' m <- mesh_topology(soup, vertices = FALSE, pieces = TRUE)
#' shape_pieces(cbind(tet, c(0.1, 0.1, 0.1)), 10, soup, m$component, m$signed)
#' @export
shape_pieces <- function(points, alpha, triangles, piece, signed) {
  points <- check_xyz(points, "points")
  alpha <- check_number(alpha, "alpha")
  triangles <- check_xyz(triangles, "triangles", soup = TRUE)
  m <- ncol(triangles) %/% 3L
  if (!is.numeric(piece) || is.object(piece) || length(piece) != m || anyNA(piece) ||
      (m && (min(piece) < 1 || max(piece) > .Machine$integer.max || any(piece != round(piece))))) {
    stop_arg(sprintf(
      "`piece` must be one whole number from 1 per triangle (%d triangles), not %s.", m,
      describe(piece)))
  }
  if (!is.numeric(signed) || is.object(signed) || length(signed) != m) {
    stop_arg(sprintf("`signed` must be one number per triangle (%d triangles), not %s.", m,
                     describe(signed)))
  }
  storage.mode(piece) <- "integer"
  .Call(`_TarnwickGeometry_shape_pieces`, points, alpha, triangles, piece, as.double(signed))
}
