# The threads of a call: how many, and what Ctrl-C does. The routines'
# test hook makes R's thread raise SIGINT, as a user's Ctrl-C would, once a
# chosen number of jobs of a chosen run are done, so every phase is hit
# whatever the machine's speed or load.

test_that("the number of threads: the option, else the cores this process may use", {
  old <- options(tarnwick.threads = NULL)
  on.exit(options(old))
  expect_identical(thread_count(), max(1L, as.integer(parallelly::availableCores())))
  options(tarnwick.threads = 3)
  expect_identical(thread_count(), 3L)
  for (bad in list(0, 2.5, NA, "4", c(2, 3))) {
    options(tarnwick.threads = bad)
    expect_error(thread_count(), "options\\(tarnwick.threads\\)", class = "tarnwick_error_argument")
  }
})

interrupted <- function(expr, phase, after) {
  old <- options(TarnwickGeometry.interrupt_hook = c(phase, after))
  on.exit(options(old))
  tryCatch(expr, interrupt = function(i) "interrupted")
}

test_that("Ctrl-C during tiles on threads: R gets control back, no job is left running", {
  set.seed(7)
  p <- matrix(runif(3 * 20000), 3)
  lab <- as.double(seq_len(ncol(p)))
  alpha <- 0.03^2
  margin <- 2 * sqrt(alpha) * 1.01
  scan <- scan_points(p, lab, 5000)
  tree <- tile_tree(scan$sample, margin, 8, margin)
  run <- function() alpha_tiles(p, lab, alpha, TRUE, tree, margin, scan$span, threads = 2L)
  want <- run()
  # Runs: 1 gathers the tiles' points, 2 computes the tiles, 3 joins them.
  for (phase in 1:3) {
    for (after in c(0L, 1L)) {
      expect_identical(interrupted(run(), phase, after), "interrupted",
                       info = sprintf("run %d, after %d jobs", phase, after))
      expect_identical(TarnwickGeometry:::threads_running(), 0L)
    }
  }
  # The hook past the last job: no interrupt, the same result.
  expect_identical(interrupted(run(), 2L, 100L), want)
  expect_identical(run(), want)
})

test_that("Ctrl-C during groups on threads: R gets control back, no job is left running", {
  set.seed(8)
  p <- matrix(runif(3 * 20000), 3) * 10
  codes <- sample(1:200, ncol(p), replace = TRUE)
  run <- function() {
    alpha_hull_groups_threaded(p, as.double(seq_len(ncol(p))), codes, 0.5, TRUE, threads = 2L)
  }
  want <- run()
  for (after in c(0L, 1L, 3L)) {
    expect_identical(interrupted(run(), 1L, after), "interrupted")
    expect_identical(TarnwickGeometry:::threads_running(), 0L)
  }
  expect_identical(run(), want)
})
