# Shared fixtures and independent geometric facts for the tests.

fas <- function(points, alpha, labels = seq_len(ncol(points)), volume = FALSE) {
  Tarnwick:::fas_cpp_with_labels(points, alpha, labels, volume)
}

# The unit tetrahedron, one point per column.
unit_tet <- function() cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))

# The unit cube's corners, one point per column.
unit_cube <- function() t(as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1)))

# Triangles of a result as a list of 3 x 3 matrices (corners as columns).
triangles <- function(res) {
  v <- res$vertices
  lapply(seq_len(ncol(v) / 3), function(f) v[, 3 * f - 2:0, drop = FALSE][, 3:1])
}

# Unnormalised normal (second - first) x (third - first) of each triangle.
normals <- function(v) {
  a <- v[, seq(1, ncol(v), 3), drop = FALSE]
  b <- v[, seq(2, ncol(v), 3), drop = FALSE]
  c <- v[, seq(3, ncol(v), 3), drop = FALSE]
  u <- b - a; w <- c - a
  rbind(u[2, ] * w[3, ] - u[3, ] * w[2, ],
        u[3, ] * w[1, ] - u[1, ] * w[3, ],
        u[1, ] * w[2, ] - u[2, ] * w[1, ])
}

# A triangle as an order-free key of its corners' coordinates.
triangle_keys <- function(v) {
  corner <- apply(v, 2, function(p) paste(format(p, digits = 17), collapse = ","))
  vapply(seq_len(ncol(v) / 3), function(f) {
    paste(sort(corner[3 * f - 2:0]), collapse = "|")
  }, "")
}

# Oriented triangles as keys that ignore where the corner cycle starts but
# keep its direction.
oriented_keys <- function(v) {
  corner <- apply(v, 2, function(p) paste(format(p, digits = 17), collapse = ","))
  vapply(seq_len(ncol(v) / 3), function(f) {
    k <- corner[3 * f - 2:0]
    s <- which.min(rank(k, ties.method = "first"))
    paste(k[c(s, s %% 3 + 1, (s + 1) %% 3 + 1)], collapse = "|")
  }, "")
}

# Undirected edges of a triangle soup, one row per triangle side, corners
# identified by exact coordinates.
edge_table <- function(v) {
  id <- match(apply(v, 2, paste, collapse = ","), unique(apply(v, 2, paste, collapse = ",")))
  f <- matrix(id, nrow = 3)
  from <- c(f[1, ], f[2, ], f[3, ])
  to <- c(f[2, ], f[3, ], f[1, ])
  data.frame(from = from, to = to, lo = pmin(from, to), hi = pmax(from, to))
}

# Every undirected edge used by exactly two triangles, in opposite
# directions: a closed, consistently oriented surface.
expect_closed_oriented <- function(v) {
  e <- edge_table(v)
  expect_true(all(table(paste(e$lo, e$hi)) == 2))
  expect_false(anyDuplicated(paste(e$from, e$to)) > 0)
}

# Index of the input column each corner equals bit for bit (NA if none).
corner_columns <- function(v, points) {
  key <- function(m) apply(m[1:3, , drop = FALSE], 2, function(p) paste(sprintf("%a", p), collapse = ","))
  match(key(v), key(points))
}

# Collects all warnings of an expression and returns its value with them.
with_warnings <- function(expr) {
  msgs <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    msgs <<- c(msgs, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = msgs)
}

# Volume of the convex hull of the columns of `points` (via qhull when the
# geometry package is installed).
hull_volume <- function(points) {
  geometry::convhulln(t(points[1:3, ]), options = "FA")$vol
}
