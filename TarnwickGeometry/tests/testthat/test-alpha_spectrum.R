test_that("alpha_events() of a tetrahedron and of a flat cloud", {
  tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  e <- alpha_events(tet)
  # Three right-angled faces alone at 1/2, the tetrahedron at 3/4.
  expect_equal(e$alpha, c(0.5, 0.75))
  expect_identical(e$singular, c(3L, 0L))
  expect_identical(e$solids, c(0L, 1L))
  expect_identical(e$cavities, c(0L, 0L))
  for (crit in c("all_points", "one_piece", "closed")) {
    expect_identical(as.double(e[[crit]]), 0.75)
    expect_identical(attr(e[[crit]], "index"), 2L)
  }
  flat <- rbind(runif(10), runif(10), 0)
  expect_identical(alpha_events(flat)$dimension, 2L)
})

test_that("at the last value of the spectrum the shape is the convex hull", {
  set.seed(5)
  e <- alpha_events(matrix(rnorm(3 * 200), 3))
  last <- length(e$alpha)
  expect_identical(c(e$solids[last], e$cavities[last], e$singular[last], e$open_edges[last]),
                   c(1L, 0L, 0L, 0L))
  expect_false(is.unsorted(e$alpha, strictly = TRUE))
  expect_true(all(c(e$solids, e$cavities, e$singular, e$open_edges) >= 0L))
  expect_lte(e$all_points, e$one_piece)
  expect_lte(e$all_points, e$closed)
})
