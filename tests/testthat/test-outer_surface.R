# The outer boundary against exact solids (a hollow lattice cube: its
# outer walls, the volume they enclose, points in the cavity inside), on a
# scan of the blob against the closed shrink-wrap, and its independence
# from where the cloud sits.

# The lattice [0, k]^3 within 1 of its sides: a shell of unit cubes
# (tetrahedra of circumradius^2 3/4) around a hollow.
lattice_shell <- function(k) {
  g <- as.matrix(expand.grid(x = 0:k, y = 0:k, z = 0:k))
  g[rowSums(g <= 1 | g >= k - 1) > 0, , drop = FALSE]
}

# The hull's triangles that outer_surface() keeps.
outer_triangles_of <- function(h) {
  TarnwickGeometry::outer_triangles(h$points, h$alpha, h$vertices) %in% TRUE
}

test_that("a hollow cube: the outer walls, what they enclose, and inside() with the cavity", {
  p <- lattice_shell(4)
  h <- alpha_hull(p, alpha = 0.75, volume = TRUE)
  expect_identical(summary(h)$cavities, 1L)
  o <- outer_surface(h)
  expect_s3_class(o, "alpha_hull")
  expect_true(o$outer)
  s <- summary(o)
  expect_true(s$closed && s$oriented)
  expect_identical(c(s$components, s$nonmanifold_edges), c(1L, 0L))
  expect_equal(surface_area(o), 96)
  expect_equal(o$volume, c(exterior = 0, interior = 64))
  # Without volumes, the convex hull's volume is measured for the rest.
  expect_equal(outer_surface(alpha_hull(p, alpha = 0.75))$volume, o$volume)
  # Each corner keeps its input point's label.
  expect_equal(p[o$vertex_labels, ], t(o$vertices), ignore_attr = TRUE)
  q <- rbind(cavity = c(2, 2, 2), wall = c(0, 2, 2), corner = c(4, 4, 4), solid = c(0.5, 2, 2),
             outside = c(5, 2, 2), beside = c(2, 2, -0.01))
  expect_identical(inside(o, q), c(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE))
  expect_identical(inside(h, q), c(FALSE, TRUE, TRUE, TRUE, FALSE, FALSE))
  expect_identical(inside(o, c(2, 2, 2)), TRUE)
  expect_true(all(inside(o)))
  # A part of it is no longer closed: it is asked as a part of the hull.
  expect_identical(inside(o[1:4], q), inside(h[which(outer_triangles_of(h))[1:4]], q))
})

test_that("on a scan of the blob, the outer surface keeps the dent and the ears, the shrink-wrap does not", {
  b <- blob_points(5000)
  probes <- attr(b, "probes")
  h <- suppressMessages(alpha_hull(b, radius = "outer", volume = TRUE))
  o <- outer_surface(h)
  s <- summary(o)
  expect_true(s$closed && s$oriented)
  expect_identical(s$nonmanifold_edges, 0L)
  expect_identical(inside(o, probes), c(TRUE, FALSE, FALSE))
  # Every input point is on the outer surface or within it.
  expect_true(all(inside(o)))
  # The cavity is the blob's inside: the outer surface encloses about the
  # blob's volume, much more than the shell of tetrahedra.
  expect_gt(o$volume[["interior"]], 5 * h$volume[["interior"]])
  expect_equal(o$volume[["interior"]], attr(b, "volume"), tolerance = 0.1)
  expect_equal(sum(o$volume), sum(h$volume))
  closed <- suppressMessages(alpha_hull(b, radius = "auto", volume = TRUE))
  expect_identical(inside(closed, probes), c(TRUE, TRUE, TRUE))
  expect_gt(closed$volume[["interior"]], o$volume[["interior"]])
})

test_that("the enclosed volume does not depend on where the cloud sits", {
  # Coordinates on a grid of 2^-20, moved by whole numbers: the moved cloud
  # is exactly the same shape.
  b <- round(blob_points(3000) * 2^20) / 2^20
  far <- sweep(b, 2, c(2^22, -2^23, 2^10), `+`)
  vol <- function(p) outer_surface(alpha_hull(p, alpha = critical_alpha(b, "outer")))$volume
  expect_equal(vol(far), vol(b), tolerance = 1e-9)
})

test_that("bad hulls are refused", {
  expect_error(outer_surface(42), class = "tarnwick_error_argument")
  h <- alpha_hull(lattice_shell(4), alpha = 0.75)
  h$points <- NULL
  expect_error(outer_surface(h), "holds no input points", class = "tarnwick_error_argument")
})
