# LAS and LAZ files for the tests, written with rlas through write_las().

# A small plot far from the origin (UTM-like), its trees' points read
# back as LAS stores them (millimetres), written as `k` files cut along x.
las_plot <- function(dir, k = 2, trees = 4, ext = "laz", seed = 1) {
  p <- forest_points(trees, seed = seed)
  p$x <- p$x + 512000
  p$y <- p$y + 6.1e6
  p$Classification <- ifelse(is.na(p$treeID), 2L, 5L)
  p$ReturnNumber <- rep_len(1:2, nrow(p))
  p$NumberOfReturns <- 2L
  cuts <- stats::quantile(p$x, seq(0, 1, length.out = k + 1))
  part <- pmin(k, findInterval(p$x, cuts))
  files <- file.path(dir, sprintf("tile%d.%s", seq_len(k), rep_len(ext, k)))
  for (i in seq_len(k)) write_las(p[part == i, ], files[i])
  # The points in the files' order, as rlas reads them.
  table <- do.call(rbind, lapply(files, function(f) {
    d <- NULL
    utils::capture.output(d <- rlas::read.las(f, select = "xyzcrn0"))
    as.data.frame(d)
  }))
  list(files = files, table = table, cuts = cuts,
       xyz = as.matrix(table[, c("X", "Y", "Z")]))
}

same_hull <- function(a, b) {
  expect_identical(a$vertices, b$vertices)
  expect_identical(a$vertex_labels, b$vertex_labels)
  expect_identical(a$volume, b$volume)
  expect_identical(a$n_points, b$n_points)
}

