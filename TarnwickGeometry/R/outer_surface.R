#' The outer boundary of an alpha shape
#'
#' A building block of 'Tarnwick''s `outer_surface()`. Builds the alpha
#' shape of `points` at `alpha` exactly as 'Tarnwick''s `alpha_hull()` does
#' and tells, for each triangle of a soup, whether it is a regular facet
#' whose exterior side is the outside: the piece of the complement of the
#' interior cells that reaches infinity, not a cavity. The pieces of the
#' complement are joined through every facet between two cells that are
#' not interior, singular ones included (a singular triangle has no solid
#' behind it), as `alpha_events()` counts cavities.
#'
#' @param points A double matrix with 3 rows (x, y, z), one point per
#'   column; every coordinate finite.
#' @param alpha A single finite number >= 0: the squared radius.
#' @param triangles A triangle soup (a double matrix with 3 rows and three
#'   columns per triangle, as in an `"alpha_hull"`'s `vertices`).
#' @return A logical vector, one value per triangle: `NA` for a triangle
#'   that is no facet of the shape.
#' @examples
#' # A hollow cube: its outer walls face the outside, the inner ones a cavity
#' g <- t(as.matrix(expand.grid(0:3, 0:3, 0:3)))
#' shell <- g[, colSums(g == 0 | g == 3) > 0]
#' outer <- outer_triangles(shell, 0.75, cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0)))
#' outer
#' @export
outer_triangles <- function(points, alpha, triangles) {
  points <- check_xyz(points, "points")
  alpha <- check_number(alpha, "alpha")
  triangles <- check_xyz(triangles, "triangles", soup = TRUE)
  .Call(`_TarnwickGeometry_outer_triangles`, points, alpha, triangles)
}
