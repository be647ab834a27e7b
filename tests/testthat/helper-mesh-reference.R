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

reference_area <- function(v) {
  m <- ncol(v) %/% 3L
  if (m == 0L) return(0)
  i <- 3L * seq_len(m)
  a <- v[, i - 2L, drop = FALSE]
  u <- v[, i - 1L, drop = FALSE] - a
  w <- v[, i, drop = FALSE] - a
  nrm <- rbind(u[2L, ] * w[3L, ] - u[3L, ] * w[2L, ],
               u[3L, ] * w[1L, ] - u[1L, ] * w[3L, ],
               u[1L, ] * w[2L, ] - u[2L, ] * w[1L, ])
  sum(sqrt(colSums(nrm^2))) / 2
}
