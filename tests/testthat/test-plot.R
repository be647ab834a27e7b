png_of <- function(draw, width = 300, height = 240) {
  f <- tempfile("tarnwick-", fileext = ".png")
  grDevices::png(f, width = width, height = height)
  on.exit(if (grDevices::dev.cur() > 1) grDevices::dev.off())
  draw()
  grDevices::dev.off()
  on.exit()
  f
}

test_that("plot draws a shaded surface into PNG and PDF files without a display", {
  h <- alpha_hull(torus_points(800, seed = 6), radius = 0.45)
  blank <- png_of(function() plot.new())
  drawn <- png_of(function() expect_identical(plot(h, main = "torus"), h))
  # A drawn surface carries far more detail than an empty page.
  expect_gt(file.size(drawn), 5 * file.size(blank))
  other_view <- png_of(function() plot(h, theta = 120, phi = -30, col = "grey70"))
  expect_false(identical(readBin(drawn, "raw", 1e6), readBin(other_view, "raw", 1e6)))

  pdf_file <- tempfile("tarnwick-", fileext = ".pdf")
  grDevices::pdf(pdf_file)
  plot(h)
  grDevices::dev.off()
  expect_identical(readBin(pdf_file, "raw", 4), charToRaw("%PDF"))
  expect_gt(file.size(pdf_file), 10000)
})

test_that("plot handles open surfaces, empty results and per-triangle colours", {
  open_sheet <- alpha_hull(torus_points(800, seed = 6), radius = 0.15)
  m <- ncol(open_sheet$vertices) / 3
  expect_gt(file.size(png_of(function() plot(open_sheet, col = rainbow(m)))), 1000)
  flat <- suppressWarnings(alpha_hull(cbind(1:4, c(0, 1, 0, 1), 0), alpha = 1))
  expect_true(file.exists(png_of(function() plot(flat))))
  expect_error(plot(open_sheet, col = c("red", "blue")), "one colour or one per triangle")
  expect_error(plot(open_sheet, theta = NA), "single finite numbers")
})

test_that("the view frame is a right-handed orthonormal basis looking along -toward", {
  for (angles in list(c(0, 0), c(30, 25), c(-140, 80), c(270, -45))) {
    f <- Tarnwick:::view_frame(angles[1], angles[2])
    expect_equal(crossprod(f), diag(3), tolerance = 1e-12)
    expect_equal(det(f), 1, tolerance = 1e-12)
    expect_equal(f[3, 1], 0) # the screen's horizontal stays horizontal
  }
  # Azimuth 0, elevation 0: looking from -y, z up, as persp() does.
  expect_equal(Tarnwick:::view_frame(0, 0), cbind(c(1, 0, 0), c(0, 0, 1), c(0, -1, 0)))
})

test_that("interactive = TRUE shows the mesh in rgl", {
  skip_without_rgl()
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  plot(h, interactive = TRUE)
  ids <- rgl::ids3d()
  expect_true("triangles" %in% ids$type)
  rgl::close3d()
})

test_that("axes = TRUE draws the bounding box with the data's values on x, y and z", {
  # A 3 x 1 x 2 box: the scales must run over exactly those extents.
  h <- alpha_hull(expand.grid(x = c(0, 3), y = c(0, 1), z = c(0, 2)), radius = 3)
  pdf_text <- function(...) {
    f <- tempfile("tarnwick-", fileext = ".pdf")
    grDevices::pdf(f, compress = FALSE)
    plot(h, ...)
    grDevices::dev.off()
    strings <- regmatches(readLines(f, warn = FALSE),
                          gregexpr("\\(([^()]*)\\) Tj", readLines(f, warn = FALSE)))
    sub("^\\((.*)\\) Tj$", "\\1", unlist(strings))
  }
  for (view in list(c(30, 25), c(120, -30), c(-70, 60))) {
    shown <- pdf_text(axes = TRUE, theta = view[1], phi = view[2])
    expect_true(all(c("x", "y", "z") %in% shown))
    expect_true(all(format(pretty(c(0, 3)), trim = TRUE) %in% shown))
    expect_true(all(c("0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.5", "2.0") %in% shown))
    # Nothing outside the box's extents.
    nums <- suppressWarnings(as.numeric(shown))
    expect_true(all(nums[!is.na(nums)] >= 0 & nums[!is.na(nums)] <= 3))
  }
  expect_length(pdf_text(), 0)
  # Seen along z the vertical edges have no length: x and y only.
  top <- pdf_text(axes = TRUE, theta = 0, phi = 90)
  expect_true(all(c("x", "y") %in% top))
  expect_false("z" %in% top)
  expect_error(plot(h, axes = NA), "`axes` must be TRUE or FALSE")
})

test_that("axes = TRUE in rgl adds rgl's box with scales", {
  skip_without_rgl()
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  plot(h, interactive = TRUE, axes = TRUE)
  ids <- rgl::ids3d()
  expect_true("triangles" %in% ids$type)
  expect_true("bboxdeco" %in% rgl::ids3d("all")$type)
  expect_gte(sum(ids$type == "text"), 3) # the names x, y, z
  rgl::close3d()
})
