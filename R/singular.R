#' Singular triangles of an alpha-shape boundary
#'
#' A boundary triangle is *regular* when the solid (the interior cells of
#' the shape) is on one side of it and the exterior on the other, and
#' *singular* when the exterior is on both sides: a sheet or a fin one
#' triangle thick, with no outside and no volume behind it. Thin shells and
#' sparse patches of a scan give many of them.
#'
#' [alpha_hull()] lists all regular triangles before all singular ones, but
#' does not say where the one list ends: `singular_triangles()` finds out by
#' building the shape again from the hull's input points (about as long as
#' [alpha_hull()] took), and for a hull cut down with `[` classifies each
#' kept triangle. `drop_singular()` keeps the regular triangles only; its
#' result records the classification, so it is not computed again.
#'
#' @param hull An `"alpha_hull"` object from [alpha_hull()].
#' @return `singular_triangles()`: a logical vector, one value per triangle
#'   (`NA` for a triangle that is not a facet of the shape, which only a
#'   hand-edited hull has). `drop_singular()`: an `"alpha_hull"` with the
#'   regular triangles, in their order, and the whole shape's volumes, which
#'   singular triangles do not change.
#' @examples
#' # the unit tetrahedron (squared circumradius 3/4) with a flat fin on
#' # its base, out to a fifth point
#' p <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(1.2, 1.2, 0))
#' h <- alpha_hull(p, alpha = 0.76)
#' singular_triangles(h)
#' drop_singular(h)
#' @export
singular_triangles <- function(hull) {
  check_hull(hull, points = is.list(hull) && is.null(hull$singular))
  if (!is.null(hull$singular)) return(hull$singular)
  m <- ncol(hull$vertices) %/% 3L
  if (!isTRUE(hull$part)) {
    # The whole list: regular triangles first, so the counts suffice.
    r <- TarnwickGeometry::inside_shape(hull$points, hull$alpha)
    if (r$regular + r$singular == m) return(seq_len(m) > r$regular)
  }
  r <- TarnwickGeometry::inside_shape(hull$points, hull$alpha, triangles = hull$vertices)
  ifelse(is.na(r$classification), NA, r$classification == 1L)
}

#' @rdname singular_triangles
#' @export
drop_singular <- function(hull) {
  s <- singular_triangles(hull)
  keep <- which(!is.na(s) & !s)
  out <- subset_hull(hull, keep)
  out$singular <- logical(length(keep))
  # Singular triangles bound nothing: the solid, and its volumes, stay.
  out["volume"] <- list(hull$volume)
  if (!isTRUE(hull$part)) out$part <- NULL
  out
}
