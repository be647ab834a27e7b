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
