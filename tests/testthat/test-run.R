# The plan of each kind of call: which executor runs it.

test_that("each kind of call is planned for its executor", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- torus_points(300, seed = 2)
  groups <- rep(1:3, each = 100)
  plan_of <- function(...) {
    args <- list(...)
    req <- do.call(Tarnwick:::hull_request, c(
      list(points = args$points, alpha = args$alpha, radius = args$radius, labels = NULL,
           volume = FALSE, tiles = args$tiles, filename = NULL, by = args$by),
      list(no_alpha = is.null(args$alpha), no_radius = is.null(args$radius), no_labels = TRUE)))
    Tarnwick:::hull_plan(req)
  }
  cases <- list(
    list(list(points = p, radius = 0.3), "single"),
    list(list(points = p, radius = c(0.3, 0.4)), "sweep"),
    list(list(points = p, radius = 0.3, tiles = 2), "tiles"),
    list(list(points = p, radius = 0.3, by = groups), "groups"),
    list(list(points = p, radius = c(`1` = 0.3, `2` = 0.4, `3` = 0.5), by = groups), "groups"),
    # "auto" under 200,000 points is the single call.
    list(list(points = p, radius = 0.3, tiles = "auto"), "single")
  )
  for (cs in cases) {
    plan <- suppressMessages(do.call(plan_of, cs[[1]]))
    expect_identical(plan$executor, cs[[2]])
    expect_true(plan$executor %in% names(Tarnwick:::executors))
    expect_identical(plan$where, "future")
  }
  # One value per group becomes one alpha per group, in the groups' order.
  plan <- plan_of(points = p, radius = c(`3` = 0.5, `1` = 0.3, `2` = 0.4), by = groups)
  expect_identical(plan$alphas, c(0.3, 0.4, 0.5)^2)
})
