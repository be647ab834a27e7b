# Regular and singular triangles: the classification against what a
# singular triangle is (no solid on either side) and against the order the
# computation lists them in.

test_that("singular triangles have no solid on either side, regular ones on exactly one", {
  set.seed(6)
  p <- rbind(ball_cloud(150, seed = 6),
             cbind(runif(60, 1.2, 2.5), runif(60, -0.5, 0.5), runif(60, 0, 0.02)))
  h <- alpha_hull(p, alpha = 0.15)
  s <- singular_triangles(h)
  m <- ncol(h$vertices) %/% 3L
  expect_length(s, m)
  expect_gt(sum(s), 10)
  expect_gt(sum(!s), 10)
  # regular first, then singular
  expect_identical(s, seq_len(m) > sum(!s))
  # probes just off the centre of each triangle, on both sides
  v <- h$vertices
  centre <- (v[, seq(1, 3 * m, 3)] + v[, seq(2, 3 * m, 3)] + v[, seq(3, 3 * m, 3)]) / 3
  n <- normals(v)
  n <- n / rep(sqrt(colSums(n^2)), each = 3)
  out <- inside(h, t(centre + 1e-7 * n))
  inn <- inside(h, t(centre - 1e-7 * n))
  expect_identical(out | inn, !s)
  expect_false(any(out & inn))
  # regular triangles face away from the solid
  expect_identical(inn[!s], rep(TRUE, sum(!s)))
  # the regular ones alone bound the solid: every edge crossed as often in
  # one direction as in the other
  e <- edge_table(h$vertices[, rep(which(!s), each = 3) * 3 - 2:0])
  key <- paste(e$lo, e$hi)
  expect_identical(as.vector(tapply(e$from < e$to, key, sum)),
                   as.vector(tapply(e$from > e$to, key, sum)))
  # a shuffled part of the hull is classified triangle by triangle
  o <- sample(m)
  expect_identical(singular_triangles(h[o]), s[o])
})

test_that("drop_singular() keeps the regular triangles, the volumes and the solid", {
  p <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(1.2, 1.2, 0))
  h <- alpha_hull(p, alpha = 0.76, volume = TRUE)
  expect_identical(singular_triangles(h), c(FALSE, FALSE, FALSE, FALSE, TRUE))
  d <- drop_singular(h)
  expect_s3_class(d, "alpha_hull")
  expect_identical(ncol(d$vertices), 12L)
  expect_identical(d$vertices, h$vertices[, 1:12])
  expect_identical(d$vertex_labels, h$vertex_labels[1:12])
  expect_identical(d$volume, h$volume)
  expect_identical(singular_triangles(d), rep(FALSE, 4))
  expect_identical(drop_singular(d), d)
  expect_identical(inside(d), inside(h))
  expect_true(summary(d)$closed)
  # the fin point is on a singular triangle only: outside
  expect_identical(inside(h), c(TRUE, TRUE, TRUE, TRUE, FALSE))
  # a hull without singular triangles stays as it was
  cube <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  expect_identical(drop_singular(cube)$vertices, cube$vertices)
})

test_that("the companion's classes of the boundary triangles are the ones the computation lists", {
  # the hull lists CGAL's regular facets, then its singular ones: the
  # companion's counts and per-triangle classes must say the same
  clouds <- list(ball = ball_cloud(300, seed = 8), torus = torus_points(600),
                 lattice = as.matrix(expand.grid(x = 0:4, y = 0:3, z = 0:2)) + 0)
  for (nm in names(clouds)) {
    for (alpha in c(0.02, 0.08, 0.3, 0.76, 3)) {
      h <- suppressWarnings(alpha_hull(clouds[[nm]], alpha = alpha))
      m <- ncol(h$vertices) %/% 3L
      counts <- TarnwickGeometry::inside_shape(h$points, alpha)
      expect_identical(counts$regular + counts$singular, as.double(m), label = paste(nm, alpha))
      cls <- TarnwickGeometry::inside_shape(h$points, alpha, triangles = h$vertices)$classification
      expect_identical(cls, rep(c(2L, 1L), c(counts$regular, counts$singular)),
                       label = paste(nm, alpha))
    }
  }
})
