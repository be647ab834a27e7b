# The memory model of tiles = "auto": its choices over a table of clouds,
# plans and memory, with the memory given as an argument, and the
# refusals of what would not fit.

# A scan of n uniform points in the unit cube, from a sample of them.
cube_scan <- function(n) {
  set.seed(21)
  list(n = n, sample = matrix(runif(3 * 2e4), 3), lower = c(0, 0, 0), upper = c(1, 1, 1))
}

test_that("auto: the memory model's choices never exceed the memory available", {
  gb <- 1e9
  # n, radius, workers, memory (GB), output, what is expected: "one" (the
  # single call), "tiles" (with all workers busy), "fewer" (tiles, fewer
  # at once than workers) or "none" (nothing fits).
  cases <- data.frame(
    n =       c(1e6,   1e6,   1e6,   3e7,   3e7,   1e7,    1e8,   1e8,   2e6,   1e9,   1e9,   1e8,   5e6),
    radius =  c(0.009, 0.009, 0.02,  0.003, 0.003, 0.0042, 0.005, 0.02,  0.1,   0.005, 0.005, 0.005, 0.004),
    workers = c(15,    1,     4,     1,     1,     15,     15,    15,    8,     15,    15,    15,    4),
    memory =  c(24,    24,    24,    8,     8,     4,      24,    24,    24,    24,    24,    2,     0.5),
    output =  c("memory", "memory", "memory", "memory", "file", "memory", "memory", "memory",
                "memory", "file", "memory", "file", "memory"),
    tau =     c(3,     3,     0.1,   3,     3,     0.3,    0.05,  0.01,  0.01,  0.01,  3,     0.05,  3),
    expect =  c("tiles", "one", "tiles", "none", "tiles", "fewer", "tiles", "tiles", "tiles",
                "tiles", "none", "fewer", "none"),
    stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    lbl <- sprintf("n = %g, r = %g, %d workers, %g GB, %s", cs$n, cs$radius, cs$workers,
                   cs$memory, cs$output)
    margin <- Tarnwick:::tile_margin(cs$radius^2, c(0, 1))
    tp <- Tarnwick:::sample_tile_points(cube_scan(cs$n), margin)
    ch <- Tarnwick:::choose_tiles(cs$n, tp, cs$workers, cs$memory * gb, cs$tau, cs$output,
                                  in_process = cs$workers == 1)
    if (cs$expect == "none") {
      expect_false(ch$fits, label = lbl)
      next
    }
    expect_true(ch$fits, label = lbl)
    expect_lte(ch$peak, Tarnwick:::memory_model$headroom * cs$memory * gb)
    kind <- if (ch$tiles == 0L) "one" else if (ch$at_once < cs$workers) "fewer" else "tiles"
    expect_identical(kind, cs$expect, label = lbl)
    if (ch$tiles > 0L) {
      expect_gte(ch$tiles, 2L)
      expect_lte(ch$at_once, min(ch$tiles, cs$workers))
      # every tile holds at least its share of the cloud
      expect_gte(ch$points, 0.9 * cs$n / ch$tiles, label = lbl)
    }
  }
  # The wide margin of r = 0.02 at 1e8 points: larger tiles than at r = 0.005, rather
  # than the single call, which would need some 60 GB.
  wide <- Tarnwick:::choose_tiles(1e8, Tarnwick:::sample_tile_points(cube_scan(1e8), 0.04), 15,
                                  24 * gb, 0.01)
  narrow <- Tarnwick:::choose_tiles(1e8, Tarnwick:::sample_tile_points(cube_scan(1e8), 0.01), 15,
                                    24 * gb, 0.05)
  expect_gt(wide$points / (1e8 / wide$tiles), narrow$points / (1e8 / narrow$tiles))
  expect_gt(Tarnwick:::single_peak(1e8, 0.01), 24 * gb)
  # A given tile count runs as many at once as fit.
  given <- Tarnwick:::choose_tiles(1e7, Tarnwick:::sample_tile_points(cube_scan(1e7), 0.01), 15,
                                   3 * gb, 0.1, tiles = 15)
  expect_true(given$fits)
  expect_lt(given$at_once, 15L)
  # No worker count known: planned as one worker.
  expect_identical(Tarnwick:::choose_tiles(1e6, NULL, 1, NA, 3, tiles = NULL)$tiles, 0L)
})

test_that("what is estimated not to fit is refused before it starts, unless asked", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- torus_points(2000, seed = 3)
  opt <- options(tarnwick.memory = 1e6, tarnwick.check_memory = NULL)
  on.exit(options(opt), add = TRUE)
  for (tiles in list(NULL, "auto", 4)) {
    err <- expect_error(alpha_hull(p, radius = 0.3, tiles = tiles), class = "tarnwick_error_memory")
    expect_match(conditionMessage(err), "estimated to need [0-9.]+ GB at its peak, but 0.0 GB is available")
    expect_match(conditionMessage(err), "tarnwick.check_memory = FALSE")
    expect_gt(err$estimate, err$available)
  }
  # A result held in memory: the advice is to write it to a file.
  expect_error(alpha_hull(p, radius = 0.3, tiles = "auto"), "filename =",
               class = "tarnwick_error_memory")
  options(tarnwick.check_memory = FALSE)
  expect_identical(alpha_hull(p, radius = 0.3)$vertices,
                   Tarnwick:::fas_cpp_with_labels(t(p), 0.09, as.double(1:2000), FALSE)$vertices)
  expect_s3_class(alpha_hull(p, radius = 0.3, tiles = 2), "alpha_hull")
})

test_that("the plan knows where its workers run", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  info <- Tarnwick:::plan_info()
  expect_true(info$local)
  expect_true(info$in_process)
  expect_identical(info$workers, 1L)
  skip_on_cran()
  future::plan(future::multisession, workers = 2)
  info <- Tarnwick:::plan_info()
  expect_identical(info[c("workers", "local", "in_process")],
                   list(workers = 2L, local = TRUE, in_process = FALSE))
  future::plan(future::cluster, workers = c("localhost", "localhost"))
  expect_true(Tarnwick:::plan_info()$local)
  expect_gt(Tarnwick:::memory_available(), 0)
})
