test_that("alpha_sweep() gives one surface per alpha, with volumes", {
  cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
  expect_warning(res <- alpha_sweep(cube, c(10, 0.1, 10), as.double(1:8), TRUE),
                 "No facets found in alpha shape")
  expect_length(res, 3)
  expect_identical(ncol(res[[1]]$vertices), 36L)  # 12 triangles
  expect_equal(attr(res[[1]]$vertices, "volume")[["interior"]], 1)
  expect_identical(ncol(res[[2]]$vertices), 0L)
  expect_identical(res[[3]]$vertex_labels[order(res[[3]]$vertex_labels)],
                   res[[1]]$vertex_labels[order(res[[1]]$vertex_labels)])
  expect_error(alpha_sweep(cube, Inf, as.double(1:8)), "finite")
})

test_that("alpha_sweep() equals the fixed-alpha shape on its triangulation, in any number of alphas", {
  set.seed(3)
  p <- matrix(runif(3 * 60), nrow = 3)
  # More distinct values than one group of ranks holds, unsorted, with
  # repeats, from nothing to the convex hull.
  alphas <- c(sample(seq(0, 0.3, length.out = 300)^2), 0.01, 0.01, 100)
  res <- suppressWarnings(alpha_sweep(p, alphas, as.double(1:60), TRUE, reference = TRUE))
  ref <- attr(res, "reference")
  attributes(res) <- NULL
  expect_identical(res, ref)
  expect_identical(res[[301]], res[[302]])
  m <- vapply(res, function(h) ncol(h$vertices), 0L)
  expect_identical(m[alphas == 0], 0L)
  expect_true(all(m[alphas > 0.2] > 0))
})
