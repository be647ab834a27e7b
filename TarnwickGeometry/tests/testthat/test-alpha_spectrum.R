test_that("alpha_events() of a tetrahedron and of a flat cloud", {
  tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  e <- alpha_events(tet)
  # Three right-angled faces alone at 1/2, the tetrahedron at 3/4.
  expect_equal(e$alpha, c(0.5, 0.75))
  expect_identical(e$singular, c(3L, 0L))
  expect_identical(e$solids, c(0L, 1L))
  expect_identical(e$cavities, c(0L, 0L))
  for (crit in c("all_points", "one_piece", "closed", "outer")) {
    expect_identical(as.double(e[[crit]]), 0.75)
    expect_identical(attr(e[[crit]], "index"), 2L)
    # The last state: every larger alpha gives it.
    expect_identical(attr(e[[crit]], "upper"), .Machine$double.xmax)
  }
  flat <- rbind(runif(10), runif(10), 0)
  expect_identical(alpha_events(flat)$dimension, 2L)
})

test_that("at the last value of the spectrum the shape is the convex hull", {
  set.seed(5)
  e <- alpha_events(matrix(rnorm(3 * 200), 3))
  last <- length(e$alpha)
  expect_identical(c(e$solids[last], e$cavities[last], e$singular[last], e$pinched_edges[last]),
                   c(1L, 0L, 0L, 0L))
  expect_false(is.unsorted(e$alpha, strictly = TRUE))
  expect_true(all(c(e$solids, e$cavities, e$singular, e$pinched_edges) >= 0L))
  expect_lte(e$all_points, e$one_piece)
  expect_lte(e$all_points, e$closed)
  # The closed state here is one solid, so it is an outer state too (which
  # allows cavities as well): the outer one comes no later.
  expect_identical(e$solids[attr(e$closed, "index")], 1L)
  expect_lte(e$outer, e$closed)
})

test_that("spectrum = FALSE gives the full call's critical values alone", {
  set.seed(6)
  clouds <- list(gaussian = matrix(rnorm(3 * 300), 3),
                 shell = { u <- matrix(rnorm(3 * 400), 3); sweep(u, 2, sqrt(colSums(u^2)), "/") },
                 clusters = matrix(runif(3 * 8), 3)[, rep(1:8, each = 40)] + rnorm(3 * 320, sd = 0.01),
                 lattice = t(as.matrix(expand.grid(0:4, 0:4, 0:4))) * 0.1,
                 tetrahedron = cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1)))
  for (name in names(clouds)) {
    full <- alpha_events(clouds[[name]])
    lean <- alpha_events(clouds[[name]], spectrum = FALSE)
    expect_named(lean, c("dimension", "all_points", "one_piece", "closed", "outer"))
    expect_identical(lean$dimension, 3L)
    for (crit in c("all_points", "one_piece", "closed", "outer")) {
      expect_identical(as.double(lean[[crit]]), as.double(full[[crit]]), label = paste(name, crit))
      expect_identical(attributes(lean[[crit]]), attributes(full[[crit]])["upper"],
                       label = paste(name, crit, "upper"))
    }
  }
  expect_identical(alpha_events(rbind(runif(9), runif(9), 0), spectrum = FALSE),
                   list(dimension = 2L))
})

test_that("distinct values rounding up to one double stay apart; critical values take the state it reaches", {
  # Spacing 0.1 is no double: radii equal on paper differ in their last
  # bits, and some round up to the same double.
  p <- t(as.matrix(expand.grid(0:5, 0:5, 0:5))) * 0.1
  e <- alpha_events(p)
  expect_false(is.unsorted(e$alpha))
  expect_gt(sum(diff(e$alpha) == 0), 0)
  for (crit in c("all_points", "one_piece", "closed", "outer")) {
    k <- attr(e[[crit]], "index")
    expect_identical(as.double(e[[crit]]), e$alpha[k])
    # The state at that double is the last of the entries sharing it, and
    # it lasts up to a double below the next value.
    expect_true(k == length(e$alpha) || e$alpha[k + 1] > e$alpha[k], label = crit)
    upper <- attr(e[[crit]], "upper")
    expect_gte(upper, e$alpha[k])
    if (k < length(e$alpha)) expect_lt(upper, e$alpha[k + 1])
  }
})
