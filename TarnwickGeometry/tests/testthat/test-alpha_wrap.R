# The wrap routine's contract on small clouds: closed and outward, the
# vertices at the offset, each vertex's nearest input point by brute
# force, the default radius from the spacing, and the arguments refused.

test_that("a wrap of a sphere's points: closed, outward, its vertices at the offset from their nearest points", {
  set.seed(2)
  u <- matrix(rnorm(3 * 600), 3)
  u <- sweep(u, 2, sqrt(colSums(u^2)), "/")
  w <- alpha_wrap_mesh(u, radius = 0.4, offset = 0.02)
  expect_identical(c(w$radius, w$offset), c(0.4, 0.02))
  topo <- mesh_topology(w$vertices, w$triangles)
  expect_true(topo$closed && topo$oriented)
  expect_identical(c(topo$nonmanifold_edges, topo$components), c(0L, 1L))
  # Outwards: the enclosed volume is positive.
  a <- w$vertices[, w$triangles[1, ]]
  b <- w$vertices[, w$triangles[2, ]]
  c <- w$vertices[, w$triangles[3, ]]
  cross <- rbind(b[2, ] * c[3, ] - b[3, ] * c[2, ], b[3, ] * c[1, ] - b[1, ] * c[3, ],
                 b[1, ] * c[2, ] - b[2, ] * c[1, ])
  expect_gt(sum(a * cross) / 6, 4 / 3 * pi * 0.9^3)
  # Nearest points and their distances, by brute force.
  d2 <- apply(w$vertices, 2, function(v) colSums((u - v)^2))
  expect_identical(w$nearest, apply(d2, 2, which.min))
  expect_equal(w$distance, sqrt(apply(d2, 2, min)), tolerance = 1e-12)
  # CGAL puts its vertices on the offset surface, to 1% at worst.
  expect_lt(max(abs(w$distance / 0.02 - 1)), 0.01)
})

test_that("the default radius is 3 times the 99th percentile of the nearest-neighbour distances, grown with log(n)", {
  set.seed(5)
  p <- matrix(runif(3 * 300), 3)
  d <- apply(p, 2, function(v) sort(colSums((p - v)^2))[2])
  w <- alpha_wrap_mesh(p)
  expect_equal(w$radius, 3 * sqrt(quantile(d, 0.99, type = 1, names = FALSE)) *
                 sqrt(log(300) / log(100)), tolerance = 1e-12)
  # Below 100 points it does not shrink.
  q <- p[, 1:50]
  d <- apply(q, 2, function(v) sort(colSums((q - v)^2))[2])
  expect_equal(alpha_wrap_mesh(q)$radius, 3 * sqrt(quantile(d, 0.99, type = 1, names = FALSE)),
               tolerance = 1e-12)
  expect_equal(w$offset, w$radius / 30)
  expect_equal(alpha_wrap_mesh(p, offset = 0.01)$offset, 0.01)
  # A lone point has no spacing, but can be wrapped with a radius.
  expect_error(alpha_wrap_mesh(cbind(c(1, 2, 3))), "give `radius`", class = "tarnwick_error_argument")
  one <- alpha_wrap_mesh(cbind(c(1, 2, 3)), radius = 1, offset = 0.1)
  expect_true(mesh_topology(one$vertices, one$triangles)$closed)
  expect_identical(unique(one$nearest), 1L)
})

test_that("bad arguments are refused before the routine runs", {
  p <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  for (bad in list(0, -1, NA_real_, Inf, "a", c(1, 2))) {
    expect_error(alpha_wrap_mesh(p, radius = bad), class = "tarnwick_error_argument")
    expect_error(alpha_wrap_mesh(p, radius = 1, offset = bad), class = "tarnwick_error_argument")
  }
  expect_error(alpha_wrap_mesh(matrix(0, 3, 0)), class = "tarnwick_error_argument")
  expect_error(alpha_wrap_mesh(p[, c(1, 1, 1, 1, 1)] * NA), class = "tarnwick_error_non_finite")
  expect_error(alpha_wrap_mesh(t(p)[, 1:2]), class = "tarnwick_error_argument")
})
