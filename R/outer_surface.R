#' The outer boundary of an alpha shape
#'
#' Keeps the boundary triangles that face the outside, dropping the walls
#' of cavities (and singular triangles): the closed surface that encloses
#' the object, cavities included. On a scan of a surface at
#' `critical_alpha(points, "outer")` (or `alpha_hull(points, radius =
#' "outer")`) the shape is a thin shell around one cavity, the object's
#' inside; its outer boundary follows the scan, and the volume it encloses
#' is the object's.
#'
#' A triangle faces the outside when its exterior side is the piece of
#' space outside the solid that reaches infinity, not a pocket enclosed by
#' the solid. This is decided on the shape itself (built again from the
#' hull's points), exactly, so a solid inside another's cavity is inside
#' too. At the `"outer"` alpha the result is a closed, oriented surface
#' around all the points without singular triangles or pinched edges (it
#' may touch itself at a vertex); at other alphas it is the outer skin of
#' every solid, closed as the boundary of a union of tetrahedra always is.
#'
#' @param hull An `"alpha_hull"` object from [alpha_hull()] that holds its
#'   input points (not one computed from a point file).
#' @return An `"alpha_hull"` with the outer triangles, their labels, the
#'   alpha, the points, `outer = TRUE`, and `volume` with `interior`, the
#'   volume the outer boundary encloses (solid and cavities; each piece
#'   measured from a corner of its own, so it does not depend on where
#'   they sit),
#'   and `exterior`, the rest of the points' convex hull (`NA` when both
#'   exceed the largest double). [summary()],
#'   [pieces()], [plot()][plot.alpha_hull()], [as.mesh3d()] and the writers
#'   take it as any hull; [inside()] answers whether points lie inside the
#'   object, cavities included (by the parity of a ray's crossings of the
#'   closed surface, with exact predicates; a point on it is inside).
#'   Subsetting it with `[` gives an ordinary part of a hull.
#' @seealso `critical_alpha(, "outer")`, [alpha_wrap()] for scans with holes.
#' @examples
#' b <- blob_points(3000)
#' h <- suppressMessages(alpha_hull(b, radius = "outer"))
#' o <- outer_surface(h)
#' o
#' c(outer = o$volume[["interior"]], truth = attr(b, "volume"))
#' inside(o, attr(b, "probes")) # centre inside; the dent and between the ears not
#' @export
outer_surface <- function(hull) {
  check_hull(hull, points = TRUE)
  keep <- TarnwickGeometry::outer_triangles(hull$points, hull$alpha, hull$vertices)
  out <- subset_hull(hull, which(keep %in% TRUE))
  out$outer <- TRUE
  # What it encloses, each piece measured from a corner of its own; the
  # rest of the convex hull is the exterior.
  enclosed <- sum(bookkeeping(out, pieces = TRUE)$piece_volume)
  out$volume <- if (!is.null(hull$volume) && all(is.finite(hull$volume))) {
    c(exterior = max(0, hull$volume[["exterior"]] + hull$volume[["interior"]] - enclosed),
      interior = enclosed)
  } else {
    # The tiles' rule: the convex hull's volume less what is enclosed, NA
    # when both overflow.
    TarnwickGeometry::tile_volumes(enclosed, hull$points)
  }
  out
}

# radius = "outer" in alpha_hull(): the alpha of critical_alpha(, "outer"),
# said aloud (the points 3 x n).
outer_alpha <- function(pts) {
  a <- critical_alpha_of(pts, "outer")
  upper <- attr(a, "upper")
  message(sprintf(
    "radius = \"outer\": radius %s (alpha %s), the smallest whose outer boundary is a closed surface around all the points; outer_surface() keeps that boundary alone.",
    format(attr(a, "radius"), digits = state_digits(attr(a, "radius"), a, upper, square = TRUE) %|NA|% 7L),
    format(as.double(a), digits = state_digits(as.double(a), a, upper))))
  as.double(a)
}

# radius = "outer", in any case.
is_outer <- function(x) is.character(x) && length(x) == 1L && identical(tolower(x), "outer")

`%|NA|%` <- function(a, b) if (is.na(a)) b else a

# Surfaces that enclose a solid on their own, for inside(): a wrap, or an
# outer boundary as outer_surface() made it.
encloses_solid <- function(x) inherits(x, "alpha_wrap") || (inherits(x, "alpha_hull") && isTRUE(x$outer))

# inside() against such a surface: the parity of a ray's crossings. An outer
# boundary cut down with `[` is no longer closed, and is asked as the part
# of a hull it now is.
inside_surface <- function(hull, query) {
  if (!missing(query) && is.numeric(query) && is.null(dim(query)) && length(query) == 3L) {
    query <- t(query)
  }
  if (inherits(hull, "alpha_wrap")) {
    check_wrap(hull, "hull")
    if (missing(query)) stop_arg("`query` is missing: give the points to test against the wrap.")
    return(TarnwickGeometry::inside_mesh(mesh_xyz(hull), hull$it, query_matrix(query)))
  }
  check_hull(hull, points = TRUE)
  v <- hull$vertices
  if (TarnwickGeometry::closed_prefix(v) < ncol(v) %/% 3L) {
    part <- hull
    part$outer <- NULL
    return(inside(part, query))
  }
  q <- if (missing(query)) hull$points else query_matrix(query)
  TarnwickGeometry::inside_mesh(v, NULL, q)
}
