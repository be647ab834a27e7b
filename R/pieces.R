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
  piece <- tp$piece

  # The piece of each input point on the boundary, through its coordinates:
  # points and corners merged into vertices together.
  n <- ncol(hull$points)
  m <- length(piece)
  point_piece <- rep(NA_integer_, n)
  if (m > 0L && n > 0L) {
    pad <- (3L - n %% 3L) %% 3L
    all_xyz <- cbind(hull$vertices, hull$points,
                     hull$points[, rep(1L, pad), drop = FALSE], deparse.level = 0)
    id <- TarnwickGeometry::mesh_topology(all_xyz, topology = FALSE, area = FALSE)$vertex
    corner_id <- id[seq_len(3L * m)]
    corner_piece <- rep(piece, each = 3L)
    by_vertex <- rep(NA_integer_, max(id))
    o <- order(corner_piece, decreasing = TRUE)
    by_vertex[corner_id[o]] <- corner_piece[o]  # the last, lowest piece wins
    point_piece <- by_vertex[id[3L * m + seq_len(n)]]
    # A copy of every corner and point: not kept while the shape is built
    # again below.
    rm(all_xyz, id, corner_id, corner_piece, by_vertex, o)
  }

  # One more build of the shape classifies the triangles and finds the
  # connected solid holding each remaining point.
  rest <- which(is.na(point_piece))
  r <- TarnwickGeometry::inside_shape(
    hull$points, hull$alpha, query = if (length(rest)) hull$points[, rest, drop = FALSE],
    triangles = hull$vertices, regions = length(rest) > 0L)
  singular <- !is.na(r$classification) & r$classification == 1L
  regular <- which(r$classification == 2L)
  if (length(rest) && length(regular)) {
    # A solid goes to the piece enclosing most volume among the pieces on its
    # boundary: its outer skin (the skins of cavities enclose negative volume).
    skin <- rowsum(tp$signed[regular], piece[regular], reorder = TRUE)
    skin_volume <- rep(-Inf, k)
    skin_volume[as.integer(rownames(skin))] <- skin[, 1]
    reg <- r$triangle_region[regular]
    cand_piece <- piece[regular]
    o <- order(reg, -skin_volume[cand_piece], na.last = NA)
    o <- o[!duplicated(reg[o])]
    point_piece[rest] <- cand_piece[o][match(r$region, reg[o])]
  }

  tri_count <- tabulate(piece, k)
  out <- data.frame(
    piece = seq_len(k),
    triangles = tri_count,
    singular = if (k) as.integer(rowsum(as.integer(singular), piece, reorder = TRUE)[, 1]) else integer(0),
    area = tp$area,
    closed = tp$closed,
    volume = ifelse(tp$closed, tp$volume, NA_real_)
  )
  attr(out, "triangle") <- piece
  attr(out, "point") <- point_piece
  out
}

# The piece of each triangle (joined through shared edges), numbered by
# decreasing area, with each piece's area, closedness and enclosed volume,
# and each triangle's signed contribution to it. Vectorised over all
# triangles at once.
triangle_pieces <- function(hull) {
  v <- hull$vertices
  m <- ncol(v) %/% 3L
  if (m == 0L) {
    return(list(piece = integer(0), n = 0L, area = numeric(0), closed = logical(0),
                volume = numeric(0), signed = numeric(0)))
  }
  topo <- TarnwickGeometry::mesh_topology(v, topology = TRUE, area = FALSE)
  comp <- topo$component
  k <- topo$components
  tri <- triangle_corners(hull)
  nrm <- triangle_normals(tri)
  tri_area <- without_overflow(sqrt(colSums(nrm * nrm)) / 2, triangle_areas, tri, 2)
  comp_area <- rowsum(tri_area, comp, reorder = TRUE)[, 1]
  # Ties (to 12 digits: the sums' rounding follows the triangles' order,
  # which carries no meaning) go to the piece with the lowest vertex;
  # vertices are numbered in coordinate order.
  corner_comp <- rep(comp, each = 3L)
  o <- order(topo$vertex)
  first_corner <- o[!duplicated(corner_comp[o])]
  lowest <- integer(k)
  lowest[corner_comp[first_corner]] <- topo$vertex[first_corner]
  number <- integer(k)
  number[order(-signif(comp_area, 12), lowest)] <- seq_len(k)
  piece <- number[comp]

  # Signed volume of the tetrahedron each triangle spans with the first
  # corner of its piece's first triangle: (a - o) . ((b - a) x (c - a)) / 6.
  # A corner of the piece, not the origin, keeps the terms small when the
  # cloud is far from it.
  first <- match(seq_len(k), piece)
  corners <- c(tri, list(o = v[, 3L * first[piece] - 2L, drop = FALSE]))
  signed <- colSums((corners$a - corners$o) * nrm) / 6
  volume <- rowsum(signed, piece, reorder = TRUE)[, 1]
  if (!all(is.finite(volume))) {
    # Products of coordinates overflowed: measured again as in
    # without_overflow(). `signed` is then in units of s^3, which the
    # comparisons of pieces() do not mind.
    s <- overflow_scale(corners)
    scaled <- lapply(corners, `/`, s)
    signed <- colSums((scaled$a - scaled$o) * triangle_normals(scaled)) / 6
    again <- rowsum(signed, piece, reorder = TRUE)[, 1] * s * s * s
    volume[!is.finite(volume)] <- again[!is.finite(volume)]
  }
  # Copies of the corners (three, and the normals): not kept through what
  # follows.
  rm(corners, tri, nrm)

  # Closed: every undirected edge crossed equally often in both directions.
  vid <- matrix(topo$vertex, nrow = 3L)
  from <- as.vector(vid)
  to <- as.vector(vid[c(2L, 3L, 1L), , drop = FALSE])
  nv <- as.double(length(topo$first))
  key <- (pmin(from, to) - 1) * nv + pmax(from, to)
  g <- match(key, unique(key))
  ne <- max(g)
  balanced <- tabulate(g[from < to], ne) == tabulate(g[from > to], ne)
  open <- unique(rep(piece, each = 3L)[!balanced[g]])
  closed <- !(seq_len(k) %in% open)

  list(piece = piece, n = k, area = as.vector(comp_area[order(number)]), closed = closed,
       volume = as.vector(volume), signed = signed)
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
