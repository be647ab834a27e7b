# A sweep builds one triangulation for all values: each hull must hold the
# same triangles (with the same labels) and volumes as a single call.
test_that("a sweep's hulls equal single calls, as triangle sets", {
  set.seed(11)
  p <- matrix(runif(3 * 400), ncol = 3)
  radii <- c(0.12, 0.05, 0.3, 10)
  sw <- alpha_hull(p, radius = radii, volume = TRUE)
  expect_s3_class(sw, "alpha_hull_sweep")
  expect_length(sw, length(radii))
  labelled <- function(h) {
    sort(paste(triangle_keys(h$vertices),
               vapply(split(h$vertex_labels, rep(seq_len(length(h$vertex_labels) / 3), each = 3)),
                      function(l) paste(sort(l), collapse = ","), "")))
  }
  for (k in seq_along(radii)) {
    one <- alpha_hull(p, radius = radii[k], volume = TRUE)
    expect_identical(sw[[k]]$alpha, one$alpha)
    expect_identical(labelled(sw[[k]]), labelled(one))
    expect_equal(sw[[k]]$volume, one$volume)
  }
  tab <- summary(sw)
  expect_s3_class(tab, "summary.alpha_hull_sweep")
  expect_identical(tab$radius, sqrt(radii^2))
  expect_identical(tab$triangles, vapply(sw, function(h) ncol(h$vertices) %/% 3L, 0L))
  expect_identical(tab$closed[4], TRUE)  # the convex hull
  expect_output(print(sw), "4 hulls")
  expect_output(print(tab), "pieces")
  expect_s3_class(sw[2:3], "alpha_hull_sweep")
  # Each hull of a sweep answers inside() and pieces() as a single call does.
  q <- rbind(c(0.5, 0.5, 0.5), c(0.1, 0.9, 0.2), c(3, 3, 3))
  expect_identical(inside(sw[[3]], q), inside(alpha_hull(p, radius = radii[3]), q))
  expect_identical(pieces(sw[[3]])$triangles, pieces(alpha_hull(p, radius = radii[3]))$triangles)
})

test_that("sweep arguments: alpha vectors, bad values, empty shapes", {
  p <- torus_points(300)
  sw <- alpha_hull(p, alpha = c(0.1, 0.2))
  expect_identical(vapply(sw, `[[`, 0, "alpha"), c(0.1, 0.2))
  expect_error(alpha_hull(p, radius = c(0.1, NA)), class = "tarnwick_error_argument")
  expect_error(alpha_hull(p, alpha = c(0.1, -1)), class = "tarnwick_error_argument")
  expect_warning(sw <- alpha_hull(p, alpha = c(0, 0.2)), "No facets found in alpha shape")
  expect_identical(ncol(sw[[1]]$vertices), 0L)
})
