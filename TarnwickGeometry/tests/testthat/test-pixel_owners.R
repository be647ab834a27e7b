# Two triangles per axis-aligned square from (x, y) with side s, at depth d.
square <- function(x, y, s, d) {
  cbind(c(x, y, d), c(x + s, y, d), c(x + s, y + s, d),
        c(x, y, d), c(x + s, y + s, d), c(x, y + s, d))
}
win <- c(0, 10, 0, 10)

test_that("the nearest triangle at each pixel centre owns it", {
  cases <- list(
    list("near square hides a far one", cbind(square(2, 2, 5, 0), square(0, 0, 10, 1)), 3:4),
    list("far square listed last, still hidden", cbind(square(0, 0, 10, 1), square(2, 2, 5, 0)), 1:2),
    list("small near square in front of a big far one",
         cbind(square(0, 0, 10, 0), square(2, 2, 5, 1)), 1:4),
    list("a speck between pixel centres keeps its centroid's pixel",
         cbind(square(0, 0, 10, 0), c(3.6, 3.6, 5), c(3.8, 3.6, 5), c(3.6, 3.8, 5)), 1:3),
    list("a speck behind the surface is hidden",
         cbind(square(0, 0, 10, 0), c(3.6, 3.6, -5), c(3.8, 3.6, -5), c(3.6, 3.8, -5)), 1:2),
    list("outside the window", cbind(square(0, 0, 10, 0), square(20, 20, 5, 9)), 1:2),
    list("wound either way", cbind(square(0, 0, 10, 0)[, 6:1], square(2, 2, 5, 1)[, 6:1]), 1:4)
  )
  for (cs in cases) {
    expect_identical(pixel_owners(cs[[2]], win, c(10, 10)), as.integer(cs[[3]]), info = cs[[1]])
  }
  # a tilted triangle: nearest where its interpolated depth is larger
  tilt <- cbind(c(0, 0, -1), c(10, 0, 1), c(0, 10, 1), c(10, 10, -1), c(0, 10, 1), c(10, 0, 1),
                c(0, 0, 0), c(10, 0, 0), c(10, 10, 0), c(0, 0, 0), c(10, 10, 0), c(0, 10, 0))
  expect_identical(pixel_owners(tilt, win, c(20, 20)), 1:4)
  expect_identical(pixel_owners(matrix(numeric(0), 3, 0), win, c(5, 5)), integer(0))
})

test_that("bad arguments are refused", {
  s <- square(0, 0, 10, 0)
  expect_error(pixel_owners(s[, 1:4], win, c(10, 10)), "three columns per triangle")
  expect_error(pixel_owners(s, c(0, 0, 0, 10), c(10, 10)), "x0 < x1")
  expect_error(pixel_owners(s, win, c(0, 10)), "two whole numbers")
  expect_error(pixel_owners(s, win, 10), "two whole numbers")
})

test_that("corners far off the window or not finite", {
  far <- 1e300
  cases <- list(
    # a triangle far larger than the window, covering it
    list("covering from afar", cbind(c(-far, -far, 0), c(far, -far, 0), c(0, far, 0)), 1L),
    # entirely beyond it, on either side, and beyond what an int holds
    list("far right", cbind(c(far, 0, 0), c(far * 2, 0, 0), c(far, 1, 0)), integer(0)),
    list("far left", cbind(c(-far, 0, 0), c(-far / 2, 0, 0), c(-far, 1, 0)), integer(0)),
    list("a speck far away", cbind(c(3e10, 3e10, 0), c(3e10, 3e10, 0), c(3e10, 3e10, 0)), integer(0)),
    # a corner that is not a finite point owns nothing
    list("an NA corner", cbind(square(0, 0, 10, 0)[, 1:3], c(1, 1, 1), c(NA, 2, 1), c(2, 1, 1)), 1L),
    list("an infinite depth", cbind(c(1, 1, Inf), c(5, 1, Inf), c(1, 5, Inf)), integer(0))
  )
  for (cs in cases) {
    expect_identical(pixel_owners(cs[[2]], win, c(10, 10)), cs[[3]], info = cs[[1]])
  }
})
