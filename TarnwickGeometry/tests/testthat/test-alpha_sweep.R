test_that("alpha_sweep() gives one surface per alpha, with volumes", {
  cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
  expect_warning(res <- alpha_sweep(cube, c(10, 0.1, 10), as.double(1:8), TRUE),
                 "No facets found in alpha shape")
  expect_length(res, 3)
  expect_identical(ncol(res[[1]]$vertices), 36L)  # 12 triangles
  expect_equal(attr(res[[1]]$vertices, "volume")[["interior"]], 1)
  expect_identical(ncol(res[[2]]$vertices), 0L)
  expect_identical(res[[3]]$vertex_labels[order(res[[3]]$vertex_labels)],
                   res[[1]]$vertex_labels[order(res[[1]]$vertex_labels)])
  expect_error(alpha_sweep(cube, Inf, as.double(1:8)), "finite")
})
