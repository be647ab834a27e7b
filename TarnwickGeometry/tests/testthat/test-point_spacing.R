test_that("nn_distance() equals brute-force nearest-neighbour distances", {
  set.seed(3)
  xyz <- matrix(runif(3 * 500), 3)
  xyz <- cbind(xyz, xyz[, 1:2])
  d <- as.matrix(stats::dist(t(xyz)))
  diag(d) <- Inf
  expect_equal(nn_distance(xyz), unname(apply(d, 1, min)), tolerance = 1e-14)
  expect_identical(nn_distance(matrix(0, 3, 1)), NA_real_)
  expect_error(nn_distance(matrix(0, 2, 4)), "3 rows")
  expect_error(nn_distance(cbind(c(0, 0, 0), c(NA, 0, 0))), "non-finite x")
})
