test_that("point_spacing() equals brute-force nearest-neighbour distances", {
  set.seed(7)
  p <- matrix(rnorm(3 * 2000), ncol = 3)
  p <- rbind(p, p[1:5, ])  # repeated points are at spacing 0
  d <- as.matrix(stats::dist(p))
  diag(d) <- Inf
  s <- point_spacing(p)
  expect_s3_class(s, "point_spacing")
  expect_equal(unclass(s), unname(apply(d, 1, min)), tolerance = 1e-14)
  expect_identical(sum(unclass(s) == 0), 10L)
  sm <- summary(s)
  expect_equal(sm$quantiles[["median"]], stats::median(apply(d, 1, min)))
  expect_identical(sm$repeated, 10L)
  expect_output(print(sm), "10 repeated")
})

test_that("point_spacing() of flat, collinear and tiny clouds", {
  line <- cbind(c(0, 1, 3, 6), 0, 0)
  expect_equal(unclass(point_spacing(line)), c(1, 1, 2, 3))
  square <- cbind(c(0, 2, 0, 2), c(0, 0, 1, 1), 0)
  expect_equal(unclass(point_spacing(square)), rep(1, 4))
  expect_equal(unclass(point_spacing(rbind(c(0, 0, 0), c(0, 0, 0)))), c(0, 0))
  expect_error(point_spacing(matrix(0, 1, 3)), class = "tarnwick_error_argument")
})
