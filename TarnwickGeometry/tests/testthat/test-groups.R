# alpha_hull_groups(): each group's result is the single call on its points
# alone (Tarnwick's computation, run here through interrupted_hull() with no
# interrupt), bit for bit, and no group warns.

single_call <- function(p, alpha, labels, volume) {
  suppressWarnings(TarnwickGeometry:::interrupted_hull(p, alpha, labels, volume, 0L))
}

group_cases <- function() {
  set.seed(21)
  shell <- matrix(rnorm(3 * 200), nrow = 3)
  shell <- shell / rep(sqrt(colSums(shell^2)), each = 3) * (1 + rnorm(200, sd = 0.02))
  list(
    cube = list(p = t(as.matrix(expand.grid(0:1, 0:1, 0:1))) + 0, alpha = 1),
    uniform = list(p = matrix(runif(3 * 150), nrow = 3), alpha = 0.04),
    shell = list(p = shell, alpha = 0.09),
    # Cospherical cells everywhere, squared radii 0.75 exactly at alpha.
    lattice = list(p = t(as.matrix(expand.grid(0:3, 0:3, 0:3))) + 0, alpha = 0.75),
    # Repeated points and points closer than the labels' tolerance.
    duplicates = list(p = cbind(diag(3), 0, diag(3), diag(3) + 1e-12), alpha = 1),
    flat = list(p = rbind(matrix(runif(40), nrow = 2), 0), alpha = 1),
    three = list(p = diag(3), alpha = 1),
    one = list(p = matrix(c(5, 5, 5), nrow = 3), alpha = 1),
    none = list(p = matrix(0, 3, 0), alpha = 1),
    too_small = list(p = matrix(runif(3 * 50), nrow = 3), alpha = 1e-6)
  )
}

test_that("each group is the single call on its own points, bit for bit", {
  cases <- group_cases()
  points <- unname(do.call(cbind, lapply(cases, `[[`, "p")))
  sizes <- vapply(cases, function(cs) ncol(cs$p), 0L)
  set.seed(4)
  labels <- sample(ncol(points)) + 0.5
  labels[sample(ncol(points), 20)] <- NA
  first <- cumsum(c(1L, sizes))
  for (volume in c(FALSE, TRUE)) {
    expect_warning(
      res <- alpha_hull_groups(points, labels, vapply(cases, `[[`, 0, "alpha"), volume,
                               unname(sizes)),
      NA)
    expect_length(res, length(cases))
    for (g in seq_along(cases)) {
      cols <- seq_len(sizes[g]) + first[g] - 1L
      one <- single_call(cases[[g]]$p, cases[[g]]$alpha, labels[cols], volume)
      info <- sprintf("%s, volume = %s", names(cases)[g], volume)
      expect_identical(res[[g]][c("vertices", "vertex_labels")], one, info = info)
      expect_identical(res[[g]]$volume, attr(one$vertices, "volume"), info = info)
      expect_identical(res[[g]]$alpha, cases[[g]]$alpha, info = info)
      expect_identical(res[[g]]$n_points, sizes[[g]], info = info)
      expect_identical(res[[g]]$points, points[, cols, drop = FALSE], info = info)
    }
    empty <- which(vapply(res, function(r) ncol(r$vertices) == 0L, NA))
    expect_identical(names(cases)[empty], c("flat", "three", "one", "none", "too_small"))
    expect_identical(attr(res, "empty"), unname(empty))
    # The same groups from shuffled columns, named by `index`.
    shuffle <- sample(ncol(points))
    expect_identical(
      alpha_hull_groups(points[, shuffle], labels[shuffle], vapply(cases, `[[`, 0, "alpha"),
                        volume, unname(sizes), index = order(shuffle)),
      res)
    # Sent back with each vertex once and joined with the points: the same.
    part <- alpha_hull_groups_indexed(points[, shuffle], labels[shuffle],
                                      vapply(cases, `[[`, 0, "alpha"), volume, unname(sizes),
                                      index = order(shuffle))
    expect_identical(part$empty, attr(res, "empty"))
    expect_identical(join_groups(part, points), res)
    expect_identical(join_groups(part, points[, shuffle], index = order(shuffle)), res)
    expect_lt(as.numeric(object.size(part)), as.numeric(object.size(res)) / 2)
  }
  # The convex hull of the cube: 12 triangles enclosing a volume of 1.
  cube <- alpha_hull_groups(cases$cube$p, as.double(1:8), 10, TRUE, 8L)[[1]]
  expect_identical(ncol(cube$vertices), 36L)
  expect_equal(cube$volume[["interior"]], 1)
})

test_that("no groups at all is an empty list", {
  res <- alpha_hull_groups(matrix(0, 3, 0), numeric(0), numeric(0), FALSE, integer(0))
  expect_identical(length(res), 0L)
  expect_identical(attr(res, "empty"), integer(0))
})

test_that("bad arguments are refused with classed errors", {
  p <- matrix(runif(3 * 10), nrow = 3)
  lab <- as.double(1:10)
  cases <- list(
    list(list(p[1:2, ], lab, 1, FALSE, 10L), "`points` must be a numeric matrix with 3 rows"),
    list(list(as.vector(p), lab, 1, FALSE, 10L), "`points` must be a numeric matrix"),
    list(list(p, lab[1:9], 1, FALSE, 10L), "one value per point \\(10\\), not 9"),
    list(list(p, letters[1:10], 1, FALSE, 10L), "`labels` must be a numeric vector"),
    list(list(p, lab, 1, FALSE, 9L), "add up to the number of columns of `points` \\(10\\), not 9"),
    list(list(p, lab, c(1, 1), FALSE, c(12L, -2L)), "`sizes` must be whole numbers from 0"),
    list(list(p, lab, c(1, 1), FALSE, c(5.5, 4.5)), "`sizes` must be whole numbers"),
    list(list(p, lab, 1, FALSE, NA_integer_), "`sizes` must be whole numbers"),
    list(list(p, lab, 1, FALSE, "10"), "`sizes` must be whole numbers"),
    list(list(p, lab, c(1, 2), FALSE, 10L), "one value per group \\(1\\), not 2"),
    list(list(p, lab, NA_real_, FALSE, 10L), "finite numbers >= 0"),
    list(list(p, lab, Inf, FALSE, 10L), "finite numbers >= 0"),
    list(list(p, lab, -1, FALSE, 10L), "finite numbers >= 0"),
    list(list(p, lab, "1", FALSE, 10L), "`alphas` must be finite numbers"),
    list(list(p, lab, 1, NA, 10L), "`volume` must be TRUE or FALSE"),
    list(list(p, lab, 1, "yes", 10L), "`volume` must be TRUE or FALSE"),
    list(list(p, lab, 1, c(TRUE, FALSE), 10L), "`volume` must be TRUE or FALSE"),
    list(list(p, lab, 1, FALSE, 3L, index = c(1, 2, 11)), "`index` must be whole numbers from 1 to 10"),
    list(list(p, lab, 1, FALSE, 3L, index = c(1, NA, 2)), "`index` must be whole numbers"),
    list(list(p, lab, 1, FALSE, 3L, index = c(1, 2.5, 3)), "`index` must be whole numbers"),
    list(list(p, lab, 1, FALSE, 3L, index = "1"), "`index` must be whole numbers"),
    list(list(p, lab, 1, FALSE, 10L, index = 1:3), "add up to the length of `index` \\(3\\), not 10")
  )
  for (case in cases) {
    for (f in list(alpha_hull_groups, alpha_hull_groups_indexed)) {
      expect_error(do.call(f, case[[1]]), case[[2]], class = "tarnwick_error_argument",
                   info = case[[2]])
    }
  }
  # Coordinates are checked where a group reads them, naming the column.
  p[2, 7] <- NaN
  expect_error(alpha_hull_groups(p, lab, 1, FALSE, 10L), "group 1: point 7 .* non-finite y coordinate",
               class = "tarnwick_error_argument")
  expect_error(alpha_hull_groups(p, lab, c(1, 1), FALSE, c(3L, 3L), index = c(1:3, 6:8)),
               "group 2: point 7 ", class = "tarnwick_error_argument")
  # A column no group reads may be anything.
  expect_length(alpha_hull_groups(p, lab, 1, FALSE, 6L, index = c(1:6)), 1L)
})

test_that("a part that is not alpha_hull_groups_indexed()'s is refused", {
  cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1))) + 0
  two <- cbind(cube, cube + 3)
  part <- alpha_hull_groups_indexed(two, as.double(1:16), c(1, 1), TRUE, c(8L, 8L))
  expect_identical(join_groups(part, two), alpha_hull_groups(two, as.double(1:16), c(1, 1), TRUE,
                                                             c(8L, 8L)))
  broken <- function(f) { p <- part; p <- f(p); p }
  cases <- list(
    list(part[-3], "a result of alpha_hull_groups_indexed\\(\\)"),
    list(broken(function(p) { p$corners <- as.double(p$corners); p }), "unchanged"),
    list(broken(function(p) { p$foreign <- c(0, 1); p }), "unchanged"),
    list(broken(function(p) { p$corners[5] <- 8L; p }), "corner index is out of range"),
    list(broken(function(p) { p$corners[5] <- -1L; p }), "corner index is out of range"),
    list(broken(function(p) { p$triangles[1] <- 13L; p }), "malformed"),
    list(broken(function(p) { p$vertices[2] <- 9L; p }), "malformed"),
    list(broken(function(p) { p$labels <- p$labels[-1]; p }), "malformed"),
    list(broken(function(p) { p$sizes <- c(8L, 7L); p }), "add up to the number of columns"),
    # NaN coordinates are refused, as join_tiles() refuses them.
    list(broken(function(p) { p$points[2, 3] <- NaN; p }), "non-finite y coordinate")
  )
  for (case in cases) {
    expect_error(join_groups(case[[1]], two), case[[2]], class = "tarnwick_error_argument",
                 info = case[[2]])
  }
  expect_error(join_groups(part, two[1:2, ]), "3 rows", class = "tarnwick_error_argument")
})

# ---- groups on threads -----------------------------------------------------------

test_that("groups on threads are the groups one by one, bit for bit, with any threads", {
  cases <- group_cases()
  points <- unname(do.call(cbind, lapply(cases, `[[`, "p")))
  sizes <- vapply(cases, function(cs) ncol(cs$p), 0L)
  alphas <- vapply(cases, `[[`, 0, "alpha")
  set.seed(5)
  labels <- sample(ncol(points)) + 0.5
  labels[sample(ncol(points), 20)] <- NA
  # Codes with gaps (codes without points are no group), points of no
  # group among them, and the columns shuffled.
  code_of <- c(7L, 2L, 11L, 3L, 9L, 1L, 4L, 12L, 5L, 8L)
  codes <- rep(code_of[seq_along(cases)], sizes)
  extra <- matrix(runif(3 * 15), 3)
  all_points <- cbind(points, extra)
  all_labels <- c(labels, runif(15))
  all_codes <- c(codes, rep(NA_integer_, 15))
  shuffle <- sample(ncol(all_points))
  by_code <- numeric(max(code_of))
  by_code[code_of[seq_along(cases)]] <- alphas
  # The groups in increasing code order (the case without points is none),
  # each with its points in the cloud's order: the reference computes them
  # one after the other.
  o <- order(all_codes[shuffle], na.last = NA, method = "radix")
  used <- sort(unique(codes))
  expect_length(used, length(cases) - 1L)
  for (volume in c(FALSE, TRUE)) {
    want <- alpha_hull_groups(all_points[, shuffle], all_labels[shuffle], by_code[used], volume,
                              tabulate(all_codes[shuffle], max(used))[used], index = o)
    for (threads in c(1L, 3L)) {
      got <- alpha_hull_groups_threaded(all_points[, shuffle], all_labels[shuffle],
                                        all_codes[shuffle], by_code, volume, threads = threads)
      expect_identical(attr(got, "codes"), used)
      attr(got, "codes") <- NULL
      expect_identical(got, want, info = sprintf("volume = %s, %d threads", volume, threads))
    }
  }
  # One alpha for all, codes as doubles: the same as the alpha given per code.
  one <- alpha_hull_groups_threaded(points, labels, as.double(codes), 1, TRUE, threads = 2L)
  per <- alpha_hull_groups_threaded(points, labels, codes, rep(1, 12), TRUE, threads = 2L)
  expect_identical(one, per)
  # No point in a group: no groups.
  none <- alpha_hull_groups_threaded(points, labels, rep(NA_integer_, ncol(points)), 1, FALSE,
                                     threads = 2L)
  expect_length(none, 0L)
  expect_identical(attr(none, "codes"), integer(0))
})

test_that("many small groups on threads: each is its single call, progress adds up to them", {
  set.seed(6)
  k <- 300
  p <- matrix(runif(3 * 40 * k), 3) + rep(rep(seq_len(k), each = 40) * 2, each = 3)
  codes <- sample(rep(seq_len(k), each = 40))
  done <- 0
  got <- alpha_hull_groups_threaded(p, as.double(seq_len(ncol(p))), codes, 0.4^2, TRUE,
                                    threads = 4L, progress = function(amount) done <<- done + amount)
  expect_identical(done, as.double(k))
  for (g in c(1, 150, 300)) {
    cols <- which(codes == g)
    one <- single_call(p[, cols], 0.4^2, as.double(cols), TRUE)
    expect_identical(got[[g]][c("vertices", "vertex_labels")], one)
  }
})

test_that("groups on threads: the first failing group is the call's error, bad arguments refused", {
  p <- matrix(runif(3 * 60), 3)
  lab <- as.double(1:60)
  codes <- rep(1:3, each = 20)
  p[1, 25] <- NaN  # group 2
  p[2, 45] <- Inf  # group 3
  for (threads in c(1L, 3L)) {
    expect_error(alpha_hull_groups_threaded(p, lab, codes, 0.1, FALSE, threads = threads),
                 "^group 2: point 25 .* non-finite x", class = "tarnwick_error_argument")
  }
  # Points of no group may be anything.
  codes[c(25, 45)] <- NA
  expect_length(alpha_hull_groups_threaded(p, lab, codes, 0.1, FALSE, threads = 2L), 3L)
  bad <- list(
    list(list(codes = codes[-1]), "`codes` must be one whole number \\(or NA\\) per point \\(60\\)"),
    list(list(codes = replace(codes, 1, 0L)), "`codes` must be whole numbers from 1"),
    list(list(codes = replace(as.double(codes), 1, 1.5)), "`codes` must be whole numbers"),
    list(list(codes = as.character(codes)), "`codes`"),
    list(list(alphas = c(1, 1)), "one value, or one per code \\(3\\), not 2"),
    list(list(alphas = -1), "`alphas` must be finite numbers >= 0"),
    list(list(labels = lab[-1]), "one value per point"),
    list(list(threads = 0), "`threads`"),
    list(list(progress = 1), "`progress`")
  )
  for (b in bad) {
    a <- list(points = p, labels = lab, codes = codes, alphas = 0.1, volume = FALSE, threads = 2L)
    a[names(b[[1]])] <- b[[1]]
    expect_error(do.call(alpha_hull_groups_threaded, a), b[[2]], class = "tarnwick_error_argument",
                 info = b[[2]])
  }
})
