#' Do two boundaries hold the same triangles?
#'
#' Compares two alpha-shape boundaries as sets of labelled triangles: each
#' triangle by its three corners' coordinates (exactly) and labels. A
#' regular triangle (the solid on one side, the exterior on the other) is
#' compared with its facing: the cycle of its corners as seen from outside,
#' wherever the cycle starts. A singular triangle (the exterior on both
#' sides, see [singular_triangles()]) has no outside, so either facing
#' matches. The order of the triangles does not matter, nor do volumes or
#' the points the hulls were computed from.
#'
#' Why: the union of tiles (`alpha_hull(..., tiles = )`) lists the single
#' call's triangles in another order, and its singular triangles may face
#' either way; two single calls on the same input give identical results,
#' which [identical()] already compares.
#'
#' @param a,b `"alpha_hull"` objects from [alpha_hull()].
#' @return `TRUE` or `FALSE`.
#' @examples
#' p <- torus_points(1500)
#' whole <- alpha_hull(p, radius = 0.15)
#' if (requireNamespace("future.apply", quietly = TRUE)) {
#'   tiled <- alpha_hull(p, radius = 0.15, tiles = 3)
#'   same_surface(whole, tiled) # TRUE
#' }
#' same_surface(whole, whole[-1]) # FALSE: a triangle less
#' @export
same_surface <- function(a, b) {
  check_hull(a, "a")
  check_hull(b, "b")
  ma <- ncol(a$vertices) %/% 3L
  mb <- ncol(b$vertices) %/% 3L
  if (ma != mb) return(FALSE)
  if (ma == 0L) return(TRUE)
  # Corners with the same coordinates and the same label are one corner
  # of the two hulls alike: one number each.
  xyz <- TarnwickGeometry::mesh_topology(cbind(a$vertices, b$vertices, deparse.level = 0),
                                         topology = FALSE, area = FALSE)$vertex
  lab <- c(a$vertex_labels, b$vertex_labels)
  # match() tells NA and NaN apart, and every NaN payload alike.
  lab <- match(lab, unique(lab))
  corner <- (xyz - 1) * as.double(max(lab)) + lab
  keys <- function(k, singular) {
    c3 <- matrix(corner[k], nrow = 3L)
    # Regular: the cycle from its smallest corner. Singular: sorted.
    start <- max.col(-t(c3), ties.method = "first")
    m <- ncol(c3)
    at <- function(s) c3[cbind(((start - 1L + s) %% 3L) + 1L, seq_len(m))]
    r <- rbind(at(0L), at(1L), at(2L))
    s <- apply(c3, 2L, sort)
    r[, singular] <- s[, singular]
    k <- rbind(as.double(singular), r)
    k[, do.call(order, as.data.frame(t(k))), drop = FALSE]
  }
  sa <- singular_triangles(a)
  sb <- singular_triangles(b)
  if (anyNA(sa) || anyNA(sb)) {
    stop_arg("a hull holds triangles that are not facets of its shape (edited by hand?); same_surface() compares hulls from alpha_hull().")
  }
  identical(keys(seq_len(3L * ma), sa), keys(3L * ma + seq_len(3L * mb), sb))
}
