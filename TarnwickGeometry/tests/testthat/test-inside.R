# Small shapes whose answers can be worked out by hand.
cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
storage.mode(cube) <- "double"

test_that("the unit cube: inside, on its faces, edges and corners, outside, not a number", {
  q <- cbind(centre = c(0.5, 0.5, 0.5), face = c(1, 0.5, 0.5), edge = c(1, 1, 0.5),
             corner = c(1, 1, 1), out = c(1 + 2^-40, 0.5, 0.5), far = c(-3, 9, 2),
             na = c(NA, 0, 0), inf = c(0, Inf, 0), nan = c(0, 0, NaN))
  r <- inside_shape(cube, 10, q)
  expect_identical(r$inside, c(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE, NA, NA, NA))
  # queries alone classify only the cells: no counts
  expect_identical(c(r$regular, r$singular), c(NA_real_, NA_real_))
  # 6 square faces, two triangles each
  r <- inside_shape(cube, 10)
  expect_identical(c(r$regular, r$singular), c(12, 0))
  # alpha below the cube's squared circumradius (3/4): its faces and
  # edges (1/2, 1/4) still count but there is no solid
  r <- inside_shape(cube, 0.6, q)
  expect_identical(r$inside, c(FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, NA, NA, NA))
  r <- inside_shape(cube, 0.6)
  expect_identical(r$regular, 0)
  expect_gt(r$singular, 0)
})

test_that("triangles are classified by the facet they are", {
  tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(1, 1, 1))
  soup <- cbind(tet[, c(1, 2, 3)],   # a face of the first tetrahedron only: on the hull
                tet[, c(2, 3, 4)],   # shared by both tetrahedra: interior
                tet[, c(3, 2, 4)],   # the same, other way round
                tet[, c(1, 2, 5)],   # not a facet
                c(9, 9, 9), tet[, 2:3]) # a corner that is no point
  r <- inside_shape(tet, 10, triangles = soup)
  expect_identical(r$classification, c(2L, 3L, 3L, NA, NA))
  r <- inside_shape(tet, 10, triangles = soup[, 0])
  expect_identical(r$classification, integer(0))
})

test_that("regions: separate solids are told apart, for queries and triangles", {
  two <- cbind(cube, cube + 5)
  q <- cbind(c(0.5, 0.5, 0.5), c(5.5, 5.5, 5.5), c(3, 3, 3), c(1, 1, 1), c(6, 6, 6))
  # the four triangles on a cube's bottom square: two of them are facets,
  # whichever diagonal the triangulation took
  bottom <- cube[, c(1, 2, 4, 1, 4, 3, 1, 2, 3, 2, 4, 3)]
  soup <- cbind(bottom, bottom + 5)
  r <- inside_shape(two, 1, q, triangles = soup, regions = TRUE)
  expect_identical(r$inside, c(TRUE, TRUE, FALSE, TRUE, TRUE))
  expect_identical(r$region[3], NA_integer_)
  expect_identical(r$region[c(1, 4)], rep(r$region[1], 2))
  expect_identical(r$region[c(2, 5)], rep(r$region[2], 2))
  expect_false(r$region[1] == r$region[2])
  expect_identical(sum(!is.na(r$classification[1:4])), 2L)
  expect_identical(sum(!is.na(r$classification[5:8])), 2L)
  expect_true(all(r$classification %in% c(2L, NA)))
  expect_identical(r$triangle_region, ifelse(is.na(r$classification), NA, r$region[rep(1:2, each = 4)]))
  # without regions, none of their elements
  expect_named(inside_shape(two, 1, q), c("regular", "singular", "inside"))
})

test_that("flat, tiny and empty inputs have no solid", {
  flat <- rbind(as.matrix(t(expand.grid(0:2, 0:2))), 0)
  q <- cbind(c(1, 1, 0), c(0.5, 0.5, 0))
  expect_identical(inside_shape(flat, 10, q)$inside, c(FALSE, FALSE))
  expect_identical(inside_shape(cube[, 1:3], 10, q)$inside, c(FALSE, FALSE))
  empty <- matrix(0, 3, 0)
  r <- inside_shape(empty, 1, q, triangles = empty)
  expect_identical(r$inside, c(FALSE, FALSE))
  expect_identical(r$classification, integer(0))
  expect_identical(inside_shape(cube, 1, empty)$inside, logical(0))
})

test_that("many queries in any order get their own answers", {
  set.seed(2)
  q <- matrix(runif(3 * 20000, -0.5, 1.5), 3)
  expected <- colSums(q >= 0 & q <= 1) == 3
  expect_identical(inside_shape(cube, 10, q)$inside, expected)
  o <- sample(ncol(q))
  expect_identical(inside_shape(cube, 10, q[, o])$inside, expected[o])
})

test_that("bad arguments are refused before any computation", {
  cases <- list(
    list(list(cube[1:2, ], 1), "`points` must be a numeric matrix with 3 rows"),
    list(list(cube, -1), "`alpha` must be a single finite number >= 0"),
    list(list(cube, Inf), "`alpha` must be a single finite number >= 0"),
    list(list(cube, 1, query = 1:3), "`query` must be a numeric matrix with 3 rows"),
    list(list(cube, 1, triangles = cube[, 1:2]), "not a multiple of 3"),
    list(list(cube, 1, regions = NA), "`regions` must be TRUE or FALSE")
  )
  for (case in cases) expect_error(do.call(inside_shape, case[[1]]), case[[2]])
  bad <- cube
  bad[2, 3] <- NaN
  expect_error(inside_shape(bad, 1), "point 3 .* non-finite y coordinate \\(NaN\\)")
})

test_that("queries alone get the answers the fully classified shape gives", {
  set.seed(5)
  pts <- matrix(rnorm(3 * 400), 3)
  q <- cbind(pts, matrix(rnorm(3 * 3000, sd = 1.2), 3))
  none <- matrix(0, 3, 0)
  for (alpha in c(0.05, 0.2, 0.5, 2, 100)) {
    cells_only <- inside_shape(pts, alpha, q)$inside
    full <- inside_shape(pts, alpha, q, triangles = none)$inside
    expect_identical(cells_only, full)
  }
  expect_gt(sum(full), 1000)
})

test_that("the points themselves are answered from their vertices as a copy of them is located", {
  set.seed(9)
  pts <- cbind(matrix(rnorm(3 * 600), 3), matrix(rnorm(3 * 20), 3)[, rep(1:20, 2)])
  for (alpha in c(0.02, 0.1, 0.4, 3)) {
    own <- inside_shape(pts, alpha, pts)
    located <- inside_shape(pts, alpha, pts + 0)
    expect_identical(own$inside, located$inside, label = paste("alpha", alpha))
    expect_gt(sum(own$inside), 0)
    # a region for every point inside (where solids touch at a point, either
    # path may name either)
    a <- inside_shape(pts, alpha, pts, regions = TRUE)$region
    expect_identical(is.na(a), !own$inside)
  }
})
