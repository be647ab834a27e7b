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
