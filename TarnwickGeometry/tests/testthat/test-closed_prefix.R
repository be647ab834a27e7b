# Outward-wound faces of a tetrahedron on vertices 1-4, and of a second one
# on vertices 5-8.
tet <- c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L)
tet2 <- tet + 4L

test_that("the closed prefix of hand-made triangle lists", {
  cases <- list(
    list("closed tetrahedron", tet, 4L),
    list("a fin after it", c(tet, 1L, 2L, 5L), 4L),
    list("two tetrahedra, one after the other", c(tet, tet2), 8L),
    list("two tetrahedra interleaved", as.vector(rbind(matrix(tet, 3), matrix(tet2, 3))), 8L),
    list("interleaved, a fin in between", c(tet[1:6], 1L, 2L, 5L, tet[7:12]), 0L),
    list("one face flipped", c(tet[1:9], tet[c(10, 12, 11)]), 0L),
    list("a face twice, opposite ways, after the tetrahedron", c(tet, 5L, 6L, 7L, 7L, 6L, 5L), 6L),
    list("open fan", c(1L, 2L, 3L, 1L, 3L, 4L), 0L),
    list("no triangles", integer(0), 0L)
  )
  for (cs in cases) expect_identical(closed_prefix(cs[[2]]), cs[[3]], info = cs[[1]])
  expect_identical(closed_prefix(matrix(c(tet, tet2), 3)), 8L)
  expect_identical(closed_prefix(as.double(tet)), 4L)
})

test_that("a closed convex hull stays closed however its faces are ordered, not when one is flipped", {
  skip_if_not_installed("geometry")
  set.seed(3)
  p <- matrix(rnorm(3 * 200), ncol = 3)
  hull <- t(geometry::convhulln(p))
  # wind every face outwards (the centroid is inside)
  ctr <- colMeans(p)
  for (f in seq_len(ncol(hull))) {
    a <- p[hull[1, f], ]; b <- p[hull[2, f], ]; c <- p[hull[3, f], ]
    n <- c((b - a)[2] * (c - a)[3] - (b - a)[3] * (c - a)[2],
           (b - a)[3] * (c - a)[1] - (b - a)[1] * (c - a)[3],
           (b - a)[1] * (c - a)[2] - (b - a)[2] * (c - a)[1])
    if (sum(n * (a - ctr)) < 0) hull[2:3, f] <- hull[3:2, f]
  }
  m <- ncol(hull)
  shuffled <- hull[, sample.int(m)]
  expect_identical(closed_prefix(shuffled), m)
  # a dangling triangle after the hull
  fin <- c(hull[1, 1], hull[2, 1], 201L)
  expect_identical(closed_prefix(c(shuffled, fin)), m)
  flipped <- shuffled
  flipped[2:3, 7] <- flipped[3:2, 7]
  expect_identical(closed_prefix(flipped), 0L)
})

test_that("bad vertex numbers are refused", {
  expect_error(closed_prefix(1:4), "multiple of 3")
  expect_error(closed_prefix(c(1L, NA, 2L)), "triangle 1 refers to vertex NA")
  expect_error(closed_prefix(c(1L, 2L, 3L, 0L, 1L, 2L)), "triangle 2 refers to vertex 0")
  expect_error(closed_prefix(matrix(1:4, 2)), "3 rows")
  expect_error(closed_prefix("a"), "integer matrix")
})
