# A point file sorted by group into a store: every point that is in a
# group once, group after group in order, each group's points in file
# order, with its label; a damaged or changed file is a file error.

put_csv <- function(dir, name, lines) {
  f <- file.path(dir, name)
  writeLines(lines, f)
  f
}

test_that("the store holds each group's points in file order, with their labels", {
  dir <- scratch_dir()
  set.seed(5)
  n <- 5000
  p <- matrix(runif(3 * n), 3)
  tree <- sample(c(3, 1, 7.5, NaN, -0, 0), n, replace = TRUE)
  id <- sample(1e6, n)
  f <- put_csv(dir, "p.csv", c("x,y,z,tree,id",
                               sprintf("%.17g,%.17g,%.17g,%.17g,%d", p[1, ], p[2, ], p[3, ], tree, id)))
  g <- group_values(f, "tree")
  expect_identical(g$n, as.double(n))
  # -0 and 0 are one group, NaN is none, as factor() has them.
  expect_identical(g$values, c(0, 1, 3, 7.5))
  expect_identical(g$sizes, as.double(tabulate(match(tree, g$values), 4)))
  for (labels in list(NULL, "id", as.double(id) / 2)) {
    s <- write_group_store(f, labels, "tree", g, file.path(dir, "s.store"))
    expect_identical(s$offset, c(0, cumsum(g$sizes)))
    want_labels <- if (is.null(labels)) seq_len(n) else if (is.character(labels)) id else labels
    for (k in seq_along(g$values)) {
      rows <- which(tree == g$values[k])
      got <- read_group_store(s, s$offset[k], g$sizes[k])
      expect_identical(got$points, p[, rows])
      expect_identical(got$labels, as.double(want_labels[rows]))
    }
  }
  # Groups as codes from R (NA: none), as alpha_hull(by = vector) gives them.
  codes <- match(tree, c(7.5, 1))
  s <- write_group_store(f, NULL, codes, list(sizes = as.double(tabulate(codes, 2))),
                         file.path(dir, "c.store"))
  expect_identical(read_group_store(s, 0, sum(codes == 1, na.rm = TRUE))$labels,
                   as.double(which(codes == 1)))
})

test_that("bad arguments and files that changed are classed errors", {
  dir <- scratch_dir()
  f <- put_csv(dir, "p.csv", c("x,y,z,g", "0,0,0,1", "1,0,0,2", "0,1,0,1"))
  g <- group_values(f, "g")
  expect_error(group_values(f, "nope"), "nope", class = "tarnwick_error_file")
  expect_error(group_values(file.path(dir, "missing.csv"), "g"), "no such file",
               class = "tarnwick_error_file")
  expect_error(write_group_store(f, NULL, 1.5, g, file.path(dir, "s")), "integer group codes",
               class = "tarnwick_error_argument")
  expect_error(write_group_store(f, NULL, "g", list(sizes = -1), file.path(dir, "s")),
               "`groups` must be", class = "tarnwick_error_argument")
  # Sizes that do not match the file, as when it changed since it was counted.
  expect_error(write_group_store(f, NULL, "g", list(values = c(1, 2), sizes = c(1, 1)),
                                 file.path(dir, "s")), "more points than `sizes`")
  expect_error(write_group_store(f, NULL, "g", list(values = 1, sizes = 2), file.path(dir, "s")),
               "not there when it was first read", class = "tarnwick_error_file")
  expect_error(write_group_store(f, NULL, c(1L, 1L), list(sizes = 2), file.path(dir, "s")),
               "more points than `by` has values")
  s <- write_group_store(f, NULL, "g", g, file.path(dir, "s"))
  expect_error(read_group_store(s, 2, 5), "not in it", class = "tarnwick_error_file")
  expect_error(read_group_store(s, 0.5, 1), "whole numbers", class = "tarnwick_error_argument")
  expect_error(read_group_store(list(), 0, 1), "write_group_store\\(\\) result",
               class = "tarnwick_error_argument")
})
