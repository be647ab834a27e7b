# Corners against the points their rows name, counted by brute force.
by_hand <- function(points, vertices, rows) {
  ok <- !is.na(rows)
  sum(colSums(points[, rows[ok], drop = FALSE] != vertices[, ok, drop = FALSE]) > 0)
}

test_that("corners that differ from their row's point are counted, as by hand", {
  set.seed(2)
  p <- matrix(runif(3 * 50), 3)
  p[, 50] <- p[, 49] + c(1e-10, 0, 0)        # within the labels' tolerance
  p[, 48] <- -0 * p[, 48]                     # -0 is 0
  rows <- sample(50, 400, replace = TRUE)
  v <- p[, rows]
  cases <- list(
    all_their_own = list(v, rows),
    one_moved = list(v, replace(rows, rows == 50, 49)),
    shuffled = list(v, sample(rows)),
    some_without_a_row = list(v, replace(rows, c(3, 9), NA)),
    zero_and_minus_zero = list(p[, c(48, 48)] * 0, c(48, 48)),
    none = list(p[, 0], integer(0)),
    not_finite = list(cbind(p[, 1], NA), c(1, 1))
  )
  for (nm in names(cases)) {
    k <- cases[[nm]]
    want <- if (nm == "not_finite") 1 else by_hand(p, k[[1]], k[[2]])
    expect_identical(foreign_corners(p, k[[1]], k[[2]]), as.double(want), label = nm)
  }
  expect_gt(foreign_corners(p, v, sample(rows)), 300)
})

test_that("rows that are not columns of the points are refused", {
  p <- diag(3)
  for (bad in list(c(1, 4), c(0, 1), c(1.5, 2), c(-1, 1), c(1, Inf))) {
    expect_error(foreign_corners(p, p[, 1:2], bad), "is not a column of points \\(1 to 3\\)",
                 class = "tarnwick_error_argument")
  }
  expect_error(foreign_corners(p, p[, 1:2], 1), "one number per corner \\(2\\)",
               class = "tarnwick_error_argument")
  expect_error(foreign_corners(p, p[, 1:2], c("1", "2")), "one number per corner",
               class = "tarnwick_error_argument")
  expect_error(foreign_corners(cbind(p, NA), p[, 1:2], 1:2), "non-finite",
               class = "tarnwick_error_argument")
})

test_that("a boundary of many blocks counts alike on threads, the first bad row named", {
  set.seed(12)
  pts <- matrix(runif(3 * 40000), 3)
  # More corners than a block (2^18), some of them moved off their row's
  # point, some without a row.
  k <- 3e5
  rows <- sample(ncol(pts), k, replace = TRUE)
  corners <- pts[, rows]
  moved <- sample(k, 1000)
  corners[2, moved] <- corners[2, moved] + 1e-12
  rows <- as.double(rows)
  rows[sample(setdiff(seq_len(k), moved), 50)] <- NA
  expect_identical(by_hand(pts, corners, rows), 1000L)
  for (threads in c(1L, 4L)) {
    expect_identical(foreign_corners(pts, corners, rows, threads = threads), 1000)
  }
  expect_identical(foreign_corners(pts, corners, rows), 1000)
  bad <- rows
  bad[c(2e5, 290000)] <- c(0.5, 1e9)
  for (threads in c(1L, 4L)) {
    expect_error(foreign_corners(pts, corners, bad, threads = threads), "rows\\[200000\\] is 0.5",
                 class = "tarnwick_error_argument")
  }
  expect_error(foreign_corners(pts, corners, rows, threads = 0), "`threads`",
               class = "tarnwick_error_argument")
})
