# Labels travel from input columns to triangle corners through a map that
# treats coordinates within 1e-9 as equal.

test_that("corners carry their column's label, through the routine", {
  tet <- unit_tet()
  cases <- list(
    list(name = "identical columns: the last label wins",
         pts = cbind(tet, tet[, 2], tet[, 2]), labels = c(1, 2, 3, 4, 5, 6),
         expect = function(p) c(1, 6, 3, 4)[p]),
    list(name = "points within 1e-9 join the first key",
         pts = cbind(c(0, 0, 0), c(1e-9, 0, 0), c(2e-9, 0, 0), tet[, 2:4]), labels = 11:16,
         # (0,0,0) and (1e-9,0,0) share one key holding the second label
         expect = function(p) c(12, 12, 13, 14, 15, 16)[p]),
    list(name = "NA and NaN labels are copied as they are",
         pts = tet, labels = c(NA, NaN, 3, -Inf),
         expect = function(p) c(NA, NaN, 3, -Inf)[p])
  )
  for (cs in cases) {
    res <- fas(cs$pts, .Machine$double.xmax, cs$labels)
    p <- corner_columns(res$vertices, cs$pts)
    # corner_columns finds the first column with those exact coordinates
    expect_identical(res$vertex_labels, as.double(cs$expect(p)), info = cs$name)
  }
  res <- fas(tet, 1, c(NA, NaN, 3, 4))
  p <- corner_columns(res$vertices, tet)
  expect_true(all(is.na(res$vertex_labels[p == 1]) & !is.nan(res$vertex_labels[p == 1])))
  expect_true(all(is.nan(res$vertex_labels[p == 2])))
  expect_null(attributes(res$vertex_labels))
})

test_that("missing labels warn once each, also when there are no facets", {
  tet <- unit_tet()
  six <- cbind(tet, c(0.1, 0.1, 0.1), c(0.2, 0.1, 0.1))
  oob <- function(j, n) sprintf("subscript out of bounds (index %d >= vector size %d)", j, n)
  cases <- list(
    list(pts = six, labels = 1:5, alpha = 1, warnings = oob(5, 5)),
    list(pts = six, labels = numeric(0), alpha = 1, warnings = oob(0:5, 0)),
    list(pts = six, labels = 1:100, alpha = 1, warnings = character()),
    list(pts = tet, labels = 1:2, alpha = 0.1,
         warnings = c(oob(2:3, 2), "No facets found in alpha shape")),
    list(pts = tet[, 1:3], labels = numeric(0), alpha = 1,
         warnings = c(oob(0:2, 0), "No facets found in alpha shape"))
  )
  for (cs in cases) {
    got <- with_warnings(fas(cs$pts, cs$alpha, cs$labels))
    expect_identical(got$warnings, cs$warnings)
  }
  # a column without a label gets NA
  res <- suppressWarnings(fas(tet, 1, 1:2))
  p <- corner_columns(res$vertices, tet)
  expect_identical(res$vertex_labels, c(1, 2, NA, NA)[p])
})

test_that("warnings raised as errors release the call cleanly", {
  withr_warn <- options(warn = 2)
  on.exit(options(withr_warn))
  err <- tryCatch(fas(unit_tet(), 1, 1:2), error = identity)
  expect_match(conditionMessage(err), "subscript out of bounds \\(index 2 >= vector size 2\\)")
  err <- tryCatch(fas(unit_tet(), 0), error = identity)
  expect_match(conditionMessage(err), "No facets found in alpha shape")
  options(withr_warn)
  expect_length(fas(unit_tet(), 1)$vertex_labels, 12)
})

test_that("random labels follow the exact coordinates of their rows", {
  set.seed(7)
  pts <- matrix(runif(3 * 500), 3)
  labels <- rnorm(500)
  res <- fas(pts, 0.05, labels)
  p <- corner_columns(res$vertices, pts)
  expect_false(anyNA(p))
  expect_identical(res$vertex_labels, labels[p])
})

test_that("on the scanned bunny every corner's label is its row", {
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  skip_if_not(file.exists(path), "scanned data not available")
  pts <- t(as.matrix(utils::read.table(path, skip = 1)))
  res <- fas(pts, 1e-5, seq_len(ncol(pts)))
  expect_gt(length(res$vertex_labels), 0)
  expect_identical(res$vertex_labels, as.double(corner_columns(res$vertices, pts)))
})

# The comparator and the nearest-key fallback, compiled on their own from
# the companion package's installed header.
label_map_cpp <- local({
  compiled <- NULL
  function() {
    if (is.null(compiled)) {
      skip_on_cran()
      skip_if_not_installed("Rcpp")
      cxx <- tryCatch(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CXX"),
                              stdout = TRUE, stderr = FALSE), error = function(e) "")
      skip_if(!nzchar(Sys.which(strsplit(cxx[1], " ")[[1]][1])), "no C++ compiler")
      inc <- system.file("include", package = "TarnwickGeometry")
      skip_if(!file.exists(file.path(inc, "tarnwick", "label_map.h")), "header not installed")
      env <- new.env()
      old <- Sys.getenv("PKG_CPPFLAGS")
      Sys.setenv(PKG_CPPFLAGS = paste0("-I", shQuote(inc), " -ffp-contract=off"))
      on.exit(Sys.setenv(PKG_CPPFLAGS = old))
      Rcpp::sourceCpp(test_path("fixtures", "label_map_test.cpp"), env = env)
      compiled <<- env
    }
    compiled
  }
})

test_that("the comparator is lexicographic with a 1e-9 tolerance", {
  m <- label_map_cpp()
  before <- function(a, b) m$point_before(a, b)
  cases <- list(
    list(c(0, 5, 5), c(1, 0, 0), TRUE),
    list(c(1, 0, 0), c(0, 5, 5), FALSE),
    list(c(0, 0, 0), c(1e-9, 5, 5), TRUE),        # x equal within tolerance, y decides
    list(c(1e-9, 5, 5), c(0, 0, 0), FALSE),
    list(c(0, 0, 0), c(1.5e-9, -5, -5), TRUE),    # x beyond tolerance decides
    list(c(0, 0, 0), c(0, 0, 1e-9), FALSE),       # exactly 1e-9 counts as equal
    list(c(0, 0, 1e-9), c(0, 0, 0), FALSE),
    list(c(NaN, 0, 0), c(0, 1, 0), TRUE),         # NaN difference counts as equal
    list(c(0, 1, 0), c(NaN, 0, 0), FALSE),
    list(c(1, 2, 3), c(1, 2, 3), FALSE)
  )
  for (cs in cases) expect_identical(before(cs[[1]], cs[[2]]), cs[[3]], info = deparse(cs[1:2]))

  # not transitive below the tolerance: a before b, b before c, c before a
  a <- c(1.2e-9, 0, 0); b <- c(0.6e-9, 1, 0); c <- c(0, 2, 0)
  expect_true(before(a, b)); expect_true(before(b, c)); expect_true(before(c, a))
  for (p in list(a, b, c)) expect_false(before(p, p))
})

test_that("recording keeps the first key and the last label", {
  m <- label_map_cpp()
  pts <- cbind(c(0, 0, 0), c(1e-9, 0, 0), c(2e-9, 0, 0))
  map <- m$build_map(pts, c(1, 2, 3))
  expect_identical(map$keys, cbind(c(0, 0, 0), c(2e-9, 0, 0)))
  expect_identical(map$labels, c(2, 3))
  expect_identical(m$lookup(pts, c(1, 2, 3), pts), c(2, 2, 3))
})

test_that("the nearest-key fallback breaks ties by map order and skips NaN", {
  m <- label_map_cpp()
  keys <- cbind(c(0, 0, 0), c(2, 0, 0), c(4, 0, 0))
  labels <- c(10, 20, 30)
  q <- cbind(c(1, 0, 0), c(3, 0, 0), c(3.9, 0, 0), c(NaN, 0, 0), c(-1, 0, 0))
  expect_identical(m$nearest(keys, labels, q), c(10, 20, 30, NA, 10))
  # ties across axes: (1,1,0) is at distance 1 from (0,1,0) and (1,0,0);
  # (0,1,0) comes first in map order
  keys <- cbind(c(1, 0, 0), c(0, 1, 0))
  expect_identical(m$nearest(keys, c(1, 2), cbind(c(1, 1, 0))), 2)
  # an empty map answers R's NA, not a plain NaN
  empty <- m$nearest(matrix(numeric(0), 3, 0), numeric(0), cbind(c(0, 0, 0)))
  expect_true(is.na(empty) && !is.nan(empty))
  expect_identical(m$lookup(matrix(numeric(0), 3, 0), numeric(0), cbind(c(0, 0, 0))), NA_real_)
})

# The routine looks each vertex's label up once and hands it to all of the
# vertex's corners; every corner must still get exactly what its own lookup
# in the same map would answer, including where near-duplicates make the
# tolerant order intransitive and the nearest-key fallback answer.
test_that("labels looked up once per vertex equal the per-corner answers", {
  m <- label_map_cpp()
  near_duplicates <- function(seed, n) {
    set.seed(seed)
    base <- matrix(runif(3 * n), 3)
    pick <- function(k) base[, sample.int(n, k), drop = FALSE]
    nudge <- function(p, d) {
      axis <- sample.int(3, ncol(p), replace = TRUE)
      p[cbind(axis, seq_len(ncol(p)))] <- p[cbind(axis, seq_len(ncol(p)))] + d
      p
    }
    chain <- pick(40)
    cbind(base,
          pick(30),                                         # exact duplicates
          nudge(pick(60), sample(c(-1, 1) * 3e-10, 60, TRUE)),
          nudge(pick(60), sample(c(-1, 1) * 1e-9, 60, TRUE)),  # at the tolerance
          nudge(pick(60), 1.5e-9),                          # just beyond it
          chain + c(0.6e-9, 1e-12, 0), chain + c(1.2e-9, 2e-12, 0))  # intransitive runs
  }
  clouds <- list(
    list(name = "near-duplicates, seed 1", pts = near_duplicates(1, 400), alpha = 0.02),
    list(name = "near-duplicates, seed 2", pts = near_duplicates(2, 600), alpha = 0.01),
    list(name = "near-duplicates, hull", pts = near_duplicates(3, 300),
         alpha = .Machine$double.xmax)
  )
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  if (file.exists(path)) {
    bunny <- t(as.matrix(utils::read.table(path, skip = 1)))
    clouds <- c(clouds, list(list(name = "bunny", pts = bunny, alpha = 1e-5),
                             list(name = "bunny, small alpha", pts = bunny, alpha = 4e-6)))
  }
  for (cs in clouds) {
    set.seed(11)
    n <- ncol(cs$pts)
    labels <- rnorm(n)
    labels[sample.int(n, 5)] <- NA
    res <- fas(cs$pts, cs$alpha, labels)
    expect_gt(length(res$vertex_labels), 0)
    expect_identical(res$vertex_labels, m$lookup(cs$pts, labels, res$vertices), info = cs$name)
  }
  skip_if_not(file.exists(path), "scanned data not available")
})

# The routines build the labels from the points in sorted order, and use
# those sorted records only where the tolerant order is the plain
# lexicographic one on the data; elsewhere the labels go into the tree in
# column order as before. Either way every answer must be the tree's.
test_that("labels built in sorted order answer as the tree filled in column order", {
  m <- label_map_cpp()
  set.seed(21)
  # Coordinates from a few values spaced around the tolerance, so that
  # ties, exact repeats and differences just within or beyond 1e-9 meet on
  # every axis; and clouds where only some axes are that close.
  grid <- function(n, step) matrix(sample(0:6, 3 * n, replace = TRUE) * step, 3)
  clouds <- list(
    list(name = "spaced beyond the tolerance", pts = grid(300, 1.5e-9), sorted = TRUE),
    list(name = "spaced at the tolerance", pts = grid(300, 1e-9), sorted = FALSE),
    list(name = "spaced within the tolerance", pts = grid(300, 0.6e-9), sorted = FALSE),
    list(name = "close in y only across different x",
         pts = rbind(sample(200), sample(0:3, 200, TRUE) * 0.5e-9, sample(1:4, 200, TRUE)),
         sorted = TRUE),
    list(name = "pairs of x within the tolerance, far apart in y",
         pts = rbind(rep(1:100, each = 2) + c(0, 5e-10), runif(200), runif(200)), sorted = TRUE),
    list(name = "close in y within one x, apart in z",
         pts = cbind(c(0, 0, 0), c(0, 5e-10, 1), c(2, 0, 0)), sorted = TRUE),
    list(name = "a chain of x values spanning more than the tolerance",
         pts = cbind(c(1.2e-9, 0, 0), c(0.6e-9, 1, 0), c(0, 2, 0), c(5, 5, 5)), sorted = FALSE),
    list(name = "a chain of y values within one x",
         pts = cbind(c(0, 0, 2), c(0, 0.6e-9, 1), c(0, 1.2e-9, 0)), sorted = FALSE),
    list(name = "distinct points within the tolerance on every axis",
         pts = cbind(c(0, 0, 0), c(5e-10, 5e-10, 5e-10), c(1, 1, 1)), sorted = FALSE),
    list(name = "equal x and y, z within the tolerance",
         pts = cbind(c(0, 0, 0), c(0, 0, 5e-10), c(1, 1, 1)), sorted = FALSE),
    list(name = "random with exact repeats",
         pts = local({ p <- matrix(runif(600), 3); cbind(p, p[, 1:40]) }), sorted = TRUE),
    list(name = "uniform, where some x values fall within the tolerance",
         pts = matrix(runif(3e5), 3), sorted = TRUE),
    list(name = "-0 and 0", pts = cbind(c(0, 1, 2), c(-0, 1, 2), c(1, 1, 1)), sorted = TRUE),
    list(name = "one point", pts = cbind(c(1, 2, 3)), sorted = TRUE),
    list(name = "none", pts = matrix(numeric(0), 3, 0), sorted = TRUE)
  )
  for (cs in clouds) {
    n <- ncol(cs$pts)
    labels <- rnorm(n)
    labels[sample.int(n, min(n, 3))] <- NA
    # the points themselves, and points that are not in the data
    q <- cbind(cs$pts, cs$pts[, seq_len(min(n, 5)), drop = FALSE] + 0.3e-9, c(0.5, 0.5, 0.5))
    got <- m$point_labels_lookup(cs$pts, labels, q)
    expect_identical(got$sorted, cs$sorted, info = cs$name)
    expect_identical(got$labels, m$lookup(cs$pts, labels, q), info = cs$name)
  }
})

# Runs of x values chaining across more than the tolerance, each pair
# decided by y where x is close, make the tolerant order cyclic: a before b,
# b before c, c before a. The tree still gives every data point its own
# label when no two points of such a run compare equal and none repeats;
# the sorted records answer for the data there, and a tree filled in column
# order for everything else. Whatever the column order, every answer must
# be the tree's.
test_that("labels on runs that the tolerant order makes cyclic answer as the tree", {
  m <- label_map_cpp()
  before <- function(a, b) m$point_before(a, b)
  set.seed(22)
  # A three-point cycle at each base point (bases far apart in x).
  cycles <- function(k) {
    base <- rbind(seq_len(k) * 3, runif(k), runif(k))
    cbind(base + c(1.2e-9, 0, 0), base + c(0.6e-9, 0.25, 0), base + c(0, 0.5, 0))
  }
  three <- cycles(1)
  expect_true(before(three[, 1], three[, 2]))
  expect_true(before(three[, 2], three[, 3]))
  expect_true(before(three[, 3], three[, 1]))
  # x values 0.6e-9 apart with y falling: neighbours are ordered by y (down
  # the chain), all others by x (up it).
  chain <- function(len) rbind(5 + (seq_len(len) - 1) * 0.6e-9, -seq_len(len), 0)
  ch <- chain(4)
  expect_true(before(ch[, 2], ch[, 1]))
  expect_true(before(ch[, 1], ch[, 3]))
  far <- matrix(runif(3 * 100), 3) + c(1000, 0, 0)
  cyc <- cycles(50)
  clouds <- list(
    list(name = "three-point cycles", pts = cyc, sorted = FALSE, data = TRUE),
    list(name = "cycles beside points far off", pts = cbind(far, cyc), sorted = FALSE, data = TRUE),
    list(name = "cycles, with exact repeats elsewhere",
         pts = cbind(cyc, far, far[, 1:20]), sorted = FALSE, data = TRUE),
    list(name = "cycles, one of their points repeated",
         pts = cbind(cyc, cyc[, 7]), sorted = FALSE, data = FALSE),
    list(name = "cycles, a point within the tolerance of one of theirs",
         pts = cbind(cyc, cyc[, 7] + c(0, 3e-10, -3e-10)), sorted = FALSE, data = FALSE),
    list(name = "a cyclic chain of 64", pts = chain(64), sorted = FALSE, data = TRUE),
    list(name = "a cyclic chain of 65 (too long to check pair by pair)",
         pts = chain(65), sorted = FALSE, data = FALSE),
    list(name = "a chain that x and y order alike", pts = rbind(chain(40)[1, ], 1:40, 0),
         sorted = TRUE, data = TRUE)
  )
  for (cs in clouds) {
    n <- ncol(cs$pts)
    labels <- rnorm(n)
    labels[sample.int(n, 3)] <- NA
    # The tree's answers depend on the column order: several of them.
    for (perm in list(seq_len(n), rev(seq_len(n)), sample.int(n), sample.int(n))) {
      p <- cs$pts[, perm, drop = FALSE]
      l <- labels[perm]
      q <- cbind(p, p[, 1:5] + c(0.3e-9, 0, 0), p[, 6:10] + c(0, 1e-3, 0), c(0.5, 0.5, 0.5), p)
      got <- m$point_labels_lookup(p, l, q)
      info <- paste(cs$name, "in column order", paste(head(perm), collapse = " "))
      expect_identical(got$sorted, cs$sorted, info = info)
      expect_identical(got$sorted_for_data, cs$data, info = info)
      expect_identical(got$labels, m$lookup(p, l, q), info = info)
      # every data point that does not repeat keeps its own label
      single <- !duplicated(t(p)) & !duplicated(t(p), fromLast = TRUE)
      if (cs$data) expect_identical(got$labels[seq_len(n)][single], l[single], info = info)
    }
  }
})
