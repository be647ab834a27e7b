# same_surface(): labelled triangle sets, regular triangles with their
# facing, singular ones in either facing.

# The unit tetrahedron (squared circumradius 3/4) with a flat fin on its
# base out to a fifth point: four regular triangles and singular ones.
fin_cloud <- function() rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(1.2, 1.2, 0))

# The hull with triangle `f`'s second and third corners swapped.
flipped <- function(h, f) {
  cols <- 3L * f - c(1L, 0L)
  h$vertices[, cols] <- h$vertices[, rev(cols)]
  h$vertex_labels[cols] <- h$vertex_labels[rev(cols)]
  h
}

# Each triangle's corners from its second corner on: the same cycle.
rotated <- function(h) {
  f <- seq_len(ncol(h$vertices) %/% 3L)
  cols <- as.vector(rbind(3L * f - 1L, 3L * f, 3L * f - 2L))
  h$vertices <- h$vertices[, cols]
  h$vertex_labels <- h$vertex_labels[cols]
  h
}

test_that("the same labelled triangles in any order and start are the same surface", {
  h <- alpha_hull(fin_cloud(), alpha = 0.76)
  singular <- singular_triangles(h)
  expect_true(any(singular) && any(!singular))
  m <- length(singular)
  set.seed(1)
  cases <- list(
    itself = list(b = h, same = TRUE),
    reordered = list(b = h[sample(m)], same = TRUE),
    rotated = list(b = rotated(h), same = TRUE),
    singular_turned = list(b = flipped(h, which(singular)[1]), same = TRUE),
    regular_turned = list(b = flipped(h, which(!singular)[1]), same = FALSE),
    one_less = list(b = h[-1], same = FALSE),
    other_labels = list(b = alpha_hull(fin_cloud(), alpha = 0.76, labels = 5:1), same = FALSE),
    other_alpha = list(b = alpha_hull(fin_cloud(), alpha = 10), same = FALSE),
    empty = list(b = suppressWarnings(alpha_hull(fin_cloud(), alpha = 0.1)), same = FALSE)
  )
  for (nm in names(cases)) {
    expect_identical(same_surface(h, cases[[nm]]$b), cases[[nm]]$same, info = nm)
    expect_identical(same_surface(cases[[nm]]$b, h), cases[[nm]]$same, info = nm)
  }
  nothing <- suppressWarnings(alpha_hull(fin_cloud(), alpha = 0.1))
  expect_true(same_surface(nothing, nothing))
})

test_that("tiles give the single call's surface", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- torus_points(2000)
  whole <- alpha_hull(p, radius = 0.12)
  expect_gt(sum(singular_triangles(whole)), 0L)
  tiled <- alpha_hull(p, radius = 0.12, tiles = 4)
  expect_false(identical(tiled$vertices, whole$vertices))
  expect_true(same_surface(whole, tiled))
  expect_false(same_surface(whole, alpha_hull(p, radius = 0.13, tiles = 4)))
})

test_that("same_surface() takes hulls only", {
  h <- alpha_hull(fin_cloud(), alpha = 0.76)
  expect_error(same_surface(h, as.mesh3d(h)), "`b` must be an alpha_hull",
               class = "tarnwick_error_argument")
  expect_error(same_surface(list(), h), "`a` must be an alpha_hull",
               class = "tarnwick_error_argument")
})
