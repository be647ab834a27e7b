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

test_that("only triangles between solid and exterior that face away are left out", {
  skip_if_not_installed("geometry")
  set.seed(4)
  p <- matrix(rnorm(3 * 300), 3)
  hull <- fas(p, .Machine$double.xmax)
  m <- ncol(hull$vertices) / 3
  h <- structure(list(vertices = hull$vertices, vertex_labels = hull$vertex_labels),
                 class = "alpha_hull")
  # the convex hull's faces and outward normals, from qhull
  qh <- geometry::convhulln(t(p), options = "n")
  key <- function(idx) apply(matrix(idx, nrow = 3), 2, function(k) paste(sort(k), collapse = " "))
  cc <- corner_columns(hull$vertices, p)
  for (dir in list(c(0, 0), c(90, 0), c(0, 90), c(180, -90), c(37, 21))) {
    view <- Tarnwick:::view_frame(dir[1], dir[2])
    toward <- view[, 3]
    seen_by_qhull <- key(t(qh$hull[qh$normals[, 1:3] %*% toward > 0, , drop = FALSE]))
    kept <- Tarnwick:::visible_triangles(h, view)
    expect_setequal(key(cc[as.vector(rbind(3 * kept - 2, 3 * kept - 1, 3 * kept))]),
                    seen_by_qhull)
  }
  expect_lt(length(Tarnwick:::visible_triangles(h, Tarnwick:::view_frame(0, 0))), m)
})

test_that("triangles with the exterior on both sides are kept from either side", {
  h <- alpha_hull(torus_points(800, seed = 6), radius = 0.2)
  m <- ncol(h$vertices) / 3
  regular <- TarnwickGeometry::closed_prefix(h$vertices)
  expect_gt(regular, 0)
  expect_lt(regular, m) # this one has singular triangles after the regular ones
  for (dir in list(c(0, 0), c(180, 0), c(30, 60))) {
    kept <- Tarnwick:::visible_triangles(h, Tarnwick:::view_frame(dir[1], dir[2]))
    expect_true(all(seq(regular + 1, m) %in% kept))
    expect_lt(sum(kept <= regular), regular)
  }
})

test_that("max_triangles caps the triangles drawn, with a message", {
  h <- alpha_hull(torus_points(800, seed = 6), radius = 0.45)
  expect_message(png_of(function() plot(h, max_triangles = 50)),
                 "^plot\\(\\): drawing 50 of [0-9,]+ visible triangles \\(max_triangles = 50\\)\\.")
  expect_silent(png_of(function() plot(h, max_triangles = 1e6)))
  for (bad in list(0, -1, 2.5, NA, "a", c(1, 2))) {
    expect_error(plot(h, max_triangles = bad), "max_triangles", class = "tarnwick_error_argument")
  }
})

test_that("tick labels that would overlap are thinned to every k-th", {
  f <- tempfile(fileext = ".pdf")
  grDevices::pdf(f)
  on.exit(grDevices::dev.off())
  graphics::plot.new()
  graphics::plot.window(c(0, 1), c(0, 1))
  labels <- c("-1.0", "-0.5", "0.0", "0.5", "1.0")
  w <- graphics::strwidth("-1.0", cex = 0.75)
  # Far apart along x: all shown. Closer than a label's width: every second
  # (neighbours then two steps apart). Labels on one vertical line but
  # farther apart than their height: all shown.
  wide <- Tarnwick:::readable_ticks(seq(0, 1, length.out = 5), rep(0.5, 5), labels, c(0.5, 1), 0.75)
  expect_identical(wide, 1:5)
  close <- Tarnwick:::readable_ticks(seq(0, 4, by = 1) * 0.7 * w, rep(0.5, 5), labels, c(0.5, 1),
                                     0.75)
  expect_identical(close, c(1L, 3L, 5L))
  stacked <- Tarnwick:::readable_ticks(rep(0.5, 5), seq(0, 1, length.out = 5), labels,
                                       c(0.5, 0.5), 0.75)
  expect_identical(stacked, 1:5)
  # Seen at a low angle, the y edge of the torus is short: its labels run
  # -1.0, 0.0, 1.0, while x keeps all five (-1.0 to 1.0 by 0.5) and z has
  # -0.2, 0.0, 0.2.
  h <- alpha_hull(torus_points(800), radius = 0.25)
  g <- tempfile(fileext = ".pdf")
  grDevices::pdf(g, compress = FALSE)
  plot(h, phi = 5, theta = 10, axes = TRUE)
  grDevices::dev.off()
  text <- unlist(regmatches(readLines(g, warn = FALSE),
                            gregexpr("\\(([^()]*)\\) Tj", readLines(g, warn = FALSE))))
  expect_identical(sum(text == "(0.5) Tj"), 1L)
  expect_identical(sum(text == "(0.0) Tj"), 3L)
})
