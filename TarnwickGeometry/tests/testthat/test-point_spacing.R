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

test_that("nn_distance() neither overflows nor underflows where the distance is a double", {
  set.seed(4)
  xyz <- matrix(runif(3 * 200), 3)
  unit <- nn_distance(xyz)
  # Scaling by a power of two is exact: so must the distances be.
  for (e in c(-1000, -600, -400, 400, 600, 1000)) {
    expect_identical(nn_distance(xyz * 2^e), unit * 2^e, label = paste("2 ^", e))
  }
  # Points at the ends of the doubles' range.
  expect_identical(nn_distance(cbind(c(0, 0, 0), c(0, 0, 2^-1074), c(1, 0, 0))),
                   c(2^-1074, 2^-1074, 1))
  big <- .Machine$double.xmax
  expect_identical(nn_distance(cbind(c(-big, 0, 0), c(big, 0, 0))), c(Inf, Inf))
  expect_identical(nn_distance(cbind(c(-big / 2, 0, 0), c(big / 2, 0, 0))), c(big, big))
})
