#' Pieces of an alpha-shape boundary
#'
#' Cuts the boundary into its connected pieces, triangles being connected
#' when they share an edge (as [summary.alpha_hull()] counts components),
#' and measures each one. Every input point is assigned to a piece too: a
#' point on a boundary triangle goes to that triangle's piece, a point
#' inside the solid to the piece that bounds it from outside, so a crown's
#' points land in the crown's piece whether they were scanned on its skin or
#' within it.
#'
#' @section Order of pieces:
#' Pieces are numbered 1, 2, ... by decreasing surface area, so piece 1 is
#' the largest. Pieces of equal area (to 12 significant digits) are ordered
#' by their lowest vertex (smallest x, then y, then z), so the numbering does
#' not depend on the order in which the triangles happen to be listed.
#'
#' @section Volume:
#' The volume of a piece is the volume its triangles enclose, by the
#' divergence theorem: the sum over its triangles of the signed volumes of
#' the tetrahedra they span with a fixed corner of the piece. It is exact
#' (up to rounding) when the piece is closed, and `NA` when it is not.
#' Closed means here that every edge of the piece is crossed as often in
#' one direction as in the other by its triangles, so that they bound a
#' solid; a piece may touch itself along an edge. A singular triangle (a
#' fin or sheet with the exterior on both sides) leaves its piece open: see
#' [drop_singular()] to measure what remains. For the boundary of a whole
#' shape without singular triangles the volumes of the closed pieces add up
#' to the interior volume of [alpha_hull()].
#'
#' @param hull An `"alpha_hull"` object from [alpha_hull()] (or a part of
#'   one made with `[`).
#' @return A data frame with one row per piece and the columns
#'   \describe{
#'     \item{`piece`}{1, 2, ... (see "Order of pieces").}
#'     \item{`triangles`}{The number of triangles.}
#'     \item{`singular`}{How many of them are singular (see
#'       [singular_triangles()]).}
#'     \item{`area`}{The summed triangle area.}
#'     \item{`closed`}{Whether the triangles bound a solid (see "Volume").}
#'     \item{`volume`}{The enclosed volume, `NA` for a piece that is not
#'       closed.}
#'   }
#'   and two attributes:
#'   \describe{
#'     \item{`"triangle"`}{The piece of every triangle (an integer vector in
#'       the order of the hull's triangles).}
#'     \item{`"point"`}{The piece of every input point (an integer vector
#'       in the order of the points given to [alpha_hull()]): the piece of a
#'       triangle it is a corner of (the lowest-numbered, when several
#'       pieces meet there), else the piece that bounds the connected solid
#'       holding it from outside (the one enclosing the largest volume), else
#'       `NA` (the point is outside, or in a solid that none of the hull's
#'       triangles bounds).}
#'   }
#' @seealso [split.alpha_hull()] for one `"alpha_hull"` per piece,
#'   [inside()] for points not in the cloud.
#' @examples
#' # two unit cubes, apart
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' pts <- rbind(cube, cube + 3, c(0.5, 0.5, 0.5))
#' h <- alpha_hull(pts, alpha = 1)
#' p <- pieces(h)
#' p
#' # two pieces of equal area: the one with the lowest corner comes first;
#' # the last point, the centre of that cube, is inside piece 1
#' attr(p, "point")
#' @export
pieces <- function(hull) {
  check_hull(hull, points = TRUE)
  tp <- triangle_pieces(hull)
  k <- tp$n
  # One more build of the shape classifies the triangles and places every
  # point: on a corner, or inside the solid.
  r <- TarnwickGeometry::shape_pieces(hull$points, hull$alpha, hull$vertices, tp$piece, tp$signed)
  out <- data.frame(
    piece = seq_len(k),
    triangles = tabulate(tp$piece, k),
    singular = r$singular,
    area = tp$area,
    closed = tp$closed,
    volume = ifelse(tp$closed, tp$volume, NA_real_)
  )
  attr(out, "triangle") <- tp$piece
  attr(out, "point") <- r$point
  out
}

# The piece of each triangle (joined through shared edges), numbered by
# decreasing area, with each piece's area, closedness and enclosed volume
# (against a corner of the piece, so that it does not depend on where the
# cloud sits), and each triangle's signed share of it: the companion's one
# pass over the triangles, numbered here.
triangle_pieces <- function(hull) {
  v <- hull$vertices
  topo <- TarnwickGeometry::mesh_topology(v, vertices = FALSE, area = FALSE, pieces = TRUE)
  k <- topo$components
  # Ties (to 12 digits: the sums' rounding follows the triangles' order,
  # which carries no meaning) go to the piece with the lowest vertex.
  low <- v[, topo$piece_lowest, drop = FALSE]
  rank <- order(-signif(topo$piece_area, 12), low[1L, ], low[2L, ], low[3L, ])
  number <- integer(k)
  number[rank] <- seq_len(k)
  list(piece = number[topo$component], n = k, area = topo$piece_area[rank],
       closed = topo$piece_closed[rank], volume = topo$piece_volume[rank], signed = topo$signed)
}

#' Cut an alpha-shape boundary into pieces
#'
#' `split()` gives one `"alpha_hull"` per piece of the boundary (see
#' [pieces()], whose numbering and order it follows), and `[` keeps the
#' triangles it is given, so that `h[attr(pieces(h), "triangle") == 2]` is
#' the second piece. Either result is an `"alpha_hull"` that
#' [summary.alpha_hull()], [plot.alpha_hull()], the writers, [pieces()] and
#' [inside()] accept; it keeps the input points, the alpha and the labels of
#' the corners it keeps, and drops the volumes of the whole shape (measure a
#' part with [pieces()]).
#'
#' @param x An `"alpha_hull"` object.
#' @param f How to group the triangles: one value per triangle (a factor or
#'   anything [split()] takes). By default, their pieces.
#' @param drop Passed to [split()]: drop groups that do not occur.
#' @param i Triangles to keep: positive or negative indices, or a logical
#'   vector over the triangles.
#' @param ... Unused.
#' @return `split()`: a list of `"alpha_hull"` objects named by group (for
#'   pieces `"1"`, `"2"`, ...). `[`: an `"alpha_hull"` object.
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' h <- alpha_hull(rbind(cube, cube + 3), alpha = 1)
#' parts <- split(h)
#' length(parts)
#' parts[[1]]
#' h[1:2]
#' @export
split.alpha_hull <- function(x, f, drop = FALSE, ...) {
  check_hull(x, "x")
  if (missing(f)) f <- triangle_pieces(x)$piece
  m <- ncol(x$vertices) %/% 3L
  if (length(f) != m) {
    stop_arg(sprintf("`f` must have one value per triangle (%d), not %d.", m, length(f)))
  }
  lapply(split(seq_len(m), f, drop = drop), function(i) subset_hull(x, i))
}

#' @rdname split.alpha_hull
#' @export
`[.alpha_hull` <- function(x, i) {
  check_hull(x, "x")
  if (missing(i)) return(x)
  subset_hull(x, i)
}

# `[` on a checked hull.
subset_hull <- function(x, i) {
  m <- ncol(x$vertices) %/% 3L
  if (is.character(i) || !(is.numeric(i) || is.logical(i))) {
    stop_arg(sprintf(
      "an alpha_hull is subset by triangle (numbers or a logical vector), not by %s; use `$` for its elements.",
      describe(i)))
  }
  if (is.logical(i) && length(i) > m) {
    stop_arg(sprintf("the logical index has %d values for %d triangles.", length(i), m))
  }
  keep <- seq_len(m)[i]
  if (anyNA(keep)) {
    stop_arg(sprintf("triangle indices must be between 1 and %d (the number of triangles), and not NA.", m))
  }
  cols <- as.vector(rbind(3L * keep - 2L, 3L * keep - 1L, 3L * keep))
  out <- unclass(x)
  out$vertices <- x$vertices[, cols, drop = FALSE]
  out$vertex_labels <- x$vertex_labels[cols]
  out["volume"] <- list(NULL)
  if (!is.null(x$singular)) out$singular <- x$singular[keep]
  out$part <- TRUE
  structure(out, class = class(x))
}
