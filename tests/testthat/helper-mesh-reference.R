# The package's first, vectorised R implementation of the mesh bookkeeping,
# kept as an oracle for the native one: vertex merge by exact coordinates,
# edge uses, orientation, components (hooking and pointer jumping) and area.

reference_vertex_index <- function(v) {
  k <- ncol(v)
  if (k == 0L) return(list(id = integer(0), first = integer(0)))
  x <- v[1L, ]
  y <- v[2L, ]
  z <- v[3L, ]
  o <- order(x, y, z, method = "radix")
  x <- x[o]
  y <- y[o]
  z <- z[o]
  s <- seq_len(k - 1L)
  start <- c(TRUE, x[s + 1L] != x[s] | y[s + 1L] != y[s] | z[s + 1L] != z[s])
  id <- integer(k)
  id[o] <- cumsum(start)
  list(id = id, first = o[start])
}

reference_mesh_check <- function(it, nv) {
  m <- ncol(it)
  nv <- as.double(nv)
  if (m == 0L) {
    return(list(closed = FALSE, oriented = TRUE, edges = 0L, boundary_edges = 0L,
                nonmanifold_edges = 0L, components = 0L, component = integer(0)))
  }
  from <- c(it[1L, ], it[2L, ], it[3L, ])
  to <- c(it[2L, ], it[3L, ], it[1L, ])
  tri <- rep.int(seq_len(m), 3L)
  key <- (pmin(from, to) - 1) * nv + pmax(from, to)
  o <- order(key, method = "radix")
  ks <- key[o]
  h <- length(ks)
  start <- c(TRUE, ks[-1L] != ks[-h])
  eid <- cumsum(start)
  uses <- tabulate(eid)
  directed <- (from - 1) * nv + to
  first_tri <- tri[o][start][eid]
  component <- reference_components(m, tri[o], first_tri)
  list(
    closed = all(uses == 2L),
    oriented = !anyDuplicated(directed),
    edges = length(uses),
    boundary_edges = sum(uses == 1L),
    nonmanifold_edges = sum(uses > 2L),
    components = max(component),
    component = component
  )
}

reference_components <- function(m, a, b) {
  parent <- seq_len(m)
  repeat {
    pa <- parent[a]
    pb <- parent[b]
    differ <- pa != pb
    if (!any(differ)) break
    lo <- pmin(pa[differ], pb[differ])
    hi <- pmax(pa[differ], pb[differ])
    ord <- order(lo, decreasing = TRUE, method = "radix")
    parent[hi[ord]] <- lo[ord]
    repeat {
      grand <- parent[parent]
      if (identical(grand, parent)) break
      parent <- grand
    }
  }
  match(parent, unique(parent))
}

# The first corner a and the normal (b - a) x (c - a) of each triangle of a
# soup.
reference_normals <- function(v) {
  i <- 3L * seq_len(ncol(v) %/% 3L)
  a <- v[, i - 2L, drop = FALSE]
  u <- v[, i - 1L, drop = FALSE] - a
  w <- v[, i, drop = FALSE] - a
  list(a = a, n = rbind(u[2L, ] * w[3L, ] - u[3L, ] * w[2L, ],
                        u[3L, ] * w[1L, ] - u[1L, ] * w[3L, ],
                        u[1L, ] * w[2L, ] - u[2L, ] * w[1L, ]))
}

reference_area <- function(v) {
  if (ncol(v) == 0L) return(0)
  nrm <- reference_normals(v)$n
  sum(sqrt(colSums(nrm^2))) / 2
}

# The package's first R implementation of pieces(), kept as an oracle for
# the native one: each component's area (its triangles' areas added in
# turn), the piece numbers (by decreasing area to 12 digits, then by the
# lowest vertex), closedness (every edge crossed as often each way), the
# volume against the first corner of the piece's first triangle, and each
# point's piece (a corner's lowest piece, else the piece enclosing most
# volume around the point's connected solid). On the R oracles above, and
# on inside_shape() for the classes of the triangles and the solids'
# regions. Small coordinates only: no overflow handling.
reference_triangle_pieces <- function(hull) {
  v <- hull$vertices
  m <- ncol(v) %/% 3L
  idx <- reference_vertex_index(v)
  it <- matrix(idx$id, nrow = 3L)
  comp <- reference_mesh_check(it, length(idx$first))$component
  k <- if (m) max(comp) else 0L
  tri <- reference_normals(v)
  a <- tri$a
  nrm <- tri$n
  comp_area <- as.vector(rowsum(sqrt(colSums(nrm * nrm)) / 2, comp, reorder = TRUE))
  corner_comp <- rep(comp, each = 3L)
  o <- order(idx$id)
  first_corner <- o[!duplicated(corner_comp[o])]
  lowest <- integer(k)
  lowest[corner_comp[first_corner]] <- idx$id[first_corner]
  number <- integer(k)
  number[order(-signif(comp_area, 12), lowest)] <- seq_len(k)
  piece <- number[comp]
  origin <- v[, 3L * match(seq_len(k), piece)[piece] - 2L, drop = FALSE]
  signed <- colSums((a - origin) * nrm) / 6
  from <- as.vector(it)
  to <- as.vector(it[c(2L, 3L, 1L), , drop = FALSE])
  key <- (pmin(from, to) - 1) * length(idx$first) + pmax(from, to)
  g <- match(key, unique(key))
  balanced <- tabulate(g[from < to], max(g, 0L)) == tabulate(g[from > to], max(g, 0L))
  list(piece = piece, n = k, number = number, area = comp_area[order(number)],
       closed = !(seq_len(k) %in% rep(piece, each = 3L)[!balanced[g]]),
       volume = as.vector(rowsum(signed, piece, reorder = TRUE)), signed = signed)
}

reference_pieces <- function(hull) {
  tp <- reference_triangle_pieces(hull)
  k <- tp$n
  piece <- tp$piece
  m <- length(piece)
  n <- ncol(hull$points)
  point_piece <- rep(NA_integer_, n)
  if (m > 0L && n > 0L) {
    id <- reference_vertex_index(cbind(hull$vertices, hull$points))$id
    corner_piece <- rep(piece, each = 3L)
    by_vertex <- rep(NA_integer_, max(id))
    o <- order(corner_piece, decreasing = TRUE)
    by_vertex[id[o]] <- corner_piece[o]
    point_piece <- by_vertex[id[3L * m + seq_len(n)]]
  }
  rest <- which(is.na(point_piece))
  r <- TarnwickGeometry::inside_shape(
    hull$points, hull$alpha, query = if (length(rest)) hull$points[, rest, drop = FALSE],
    triangles = hull$vertices, regions = length(rest) > 0L)
  singular <- !is.na(r$classification) & r$classification == 1L
  regular <- which(r$classification == 2L)
  if (length(rest) && length(regular)) {
    skin <- rowsum(tp$signed[regular], piece[regular], reorder = TRUE)
    skin_volume <- rep(-Inf, k)
    skin_volume[as.integer(rownames(skin))] <- skin[, 1]
    reg <- r$triangle_region[regular]
    cand <- piece[regular]
    o <- order(reg, -skin_volume[cand], na.last = NA)
    o <- o[!duplicated(reg[o])]
    point_piece[rest] <- cand[o][match(r$region, reg[o])]
  }
  out <- data.frame(
    piece = seq_len(k), triangles = tabulate(piece, k),
    singular = if (k) as.integer(rowsum(as.integer(singular), piece, reorder = TRUE)[, 1]) else integer(0),
    area = tp$area, closed = tp$closed, volume = ifelse(tp$closed, tp$volume, NA_real_))
  attr(out, "triangle") <- piece
  attr(out, "point") <- point_piece
  out
}
