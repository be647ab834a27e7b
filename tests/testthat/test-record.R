# Every "alpha_hull" is built by one constructor, whatever made it: a
# single call, a sweep, tiles, a group, from memory or from a point file.
# The records have the same elements in the same order and types.

test_that("every kind of call gives records of one shape", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- torus_points(400, seed = 6)
  dir <- scratch_dir()
  f <- file.path(dir, "p.xyz")
  writeLines(sprintf("%.17g %.17g %.17g", p[, 1], p[, 2], p[, 3]), f)
  groups <- rep(1:2, each = 200)
  records <- list(
    single = alpha_hull(p, radius = 0.3, volume = TRUE),
    sweep = alpha_hull(p, radius = c(0.3, 0.4), volume = TRUE)[[2]],
    tiles = alpha_hull(p, radius = 0.3, volume = TRUE, tiles = 2),
    group = alpha_hull(p, radius = 0.3, volume = TRUE, by = groups)[[1]],
    file = alpha_hull(f, radius = 0.3, volume = TRUE),
    file_tiles = alpha_hull(f, radius = 0.3, volume = TRUE, tiles = 2),
    file_group = alpha_hull(f, radius = 0.3, volume = TRUE, by = groups)[[2]]
  )
  shape <- c("vertices", "vertex_labels", "volume", "alpha", "n_points", "points")
  for (nm in names(records)) {
    h <- records[[nm]]
    expect_identical(class(h), "alpha_hull", label = nm)
    expect_identical(names(h), shape, label = nm)
    expect_true(is.double(h$vertices) && nrow(h$vertices) == 3L, label = nm)
    expect_identical(names(h$volume), c("exterior", "interior"), label = nm)
    expect_identical(attr(h$vertices, "volume"), h$volume, label = nm)
    # From a point file the points stay there; in memory they are the
    # matrix the computation read.
    if (startsWith(nm, "file")) expect_null(h$points, label = nm) else
      expect_true(is.matrix(h$points) && nrow(h$points) == 3L, label = nm)
  }
  # The sweep's hulls share the one points matrix, and equal single calls.
  sw <- alpha_hull(p, radius = c(0.3, 0.4), volume = TRUE)
  expect_identical(sw[[1]], records$single)
})
