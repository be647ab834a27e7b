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

# --- R-layer helpers: meshes, files --------------------------------------

# A mesh3d made by hand (vertices as columns of a 3 x n matrix, triangles as
# columns of a 3 x m index matrix).
make_mesh <- function(xyz, it) {
  structure(list(vb = rbind(xyz, 1), it = matrix(as.integer(it), nrow = 3),
                 material = list(), normals = NULL, texcoords = NULL,
                 meshColor = "vertices"),
            class = c("mesh3d", "shape3d"))
}

# The triangle soup (3 x 3m corners) of a mesh3d.
mesh_soup <- function(mesh) {
  xyz <- mesh$vb[1:3, , drop = FALSE] / rep(mesh$vb[4, ], each = 3)
  xyz[, as.vector(mesh$it), drop = FALSE]
}

# Signed volume enclosed by an oriented soup: sum of det(a, b, c) / 6.
signed_volume <- function(v) {
  i <- seq(1, ncol(v), 3)
  a <- v[, i, drop = FALSE]; b <- v[, i + 1, drop = FALSE]; c <- v[, i + 2, drop = FALSE]
  sum(a[1, ] * (b[2, ] * c[3, ] - b[3, ] * c[2, ]) -
      a[2, ] * (b[1, ] * c[3, ] - b[3, ] * c[1, ]) +
      a[3, ] * (b[1, ] * c[2, ] - b[2, ] * c[1, ])) / 6
}

# Undirected edge use counts of an index matrix, one per distinct edge.
edge_uses <- function(it) {
  from <- c(it[1, ], it[2, ], it[3, ]); to <- c(it[2, ], it[3, ], it[1, ])
  table(paste(pmin(from, to), pmax(from, to)))
}

# A minimal reader for binary little-endian PLY files with double vertex
# properties and "list uchar int" faces: list(header, vertex (named columns),
# faces (3 x m, 0-based)).
read_ply_le <- function(file) {
  con <- file(file, "rb")
  on.exit(close(con))
  header <- character()
  repeat {
    line <- readLines(con, n = 1)
    header <- c(header, line)
    if (line == "end_header" || length(header) > 100) break
  }
  count <- function(el) as.integer(sub(paste0("^element ", el, " "), "",
                                       grep(paste0("^element ", el, " "), header, value = TRUE)))
  nv <- count("vertex"); nf <- count("face")
  vstart <- grep("^element vertex", header); fstart <- grep("^element face", header)
  props <- header[seq(vstart + 1, fstart - 1)]
  stopifnot(all(grepl("^property double ", props)))
  names <- sub("^property double ", "", props)
  vals <- readBin(con, "double", n = nv * length(names), size = 8, endian = "little")
  vertex <- matrix(vals, ncol = length(names), byrow = TRUE, dimnames = list(NULL, names))
  faces <- matrix(0L, 3, nf)
  for (f in seq_len(nf)) {
    k <- readBin(con, "integer", n = 1, size = 1, signed = FALSE)
    stopifnot(k == 3)
    faces[, f] <- readBin(con, "integer", n = 3, size = 4, endian = "little")
  }
  rest <- readBin(con, "raw", n = 1)
  list(header = header, vertex = vertex, faces = faces, trailing = length(rest))
}

# Doubles rounded to single precision, as a binary STL stores them.
as_float <- function(x) {
  x[] <- readBin(writeBin(as.double(x), raw(), size = 4), "double", n = length(x), size = 4)
  x
}

# A loose cloud of n points in the unit ball, made with a fixed seed.
ball_cloud <- function(n, seed = 3) {
  set.seed(seed)
  p <- matrix(rnorm(3 * n), ncol = 3)
  p / sqrt(rowSums(p^2)) * runif(n)^(1 / 3)
}

# rgl without a display; the option must be set before rgl is first loaded,
# which skip_if_not_installed() already does.
skip_without_rgl <- function() {
  options(rgl.useNULL = TRUE)
  skip_if_not_installed("rgl")
}

# An empty folder, removed when the calling test ends.
scratch_dir <- function(env = parent.frame()) {
  dir <- tempfile("tarnwick-test-")
  dir.create(dir)
  do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = dir)), add = TRUE),
          envir = env)
  dir
}
