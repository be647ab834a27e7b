# Workers that do not see the session's files, and workers hit by a
# terminal's Ctrl-C.

# Two PSOCK workers on this machine whose temporary folder is a tmpfs of
# their own (a mount namespace each, as a per-job /tmp on Slurm or a
# container gives them): they do not see the session's temporary files.
# Stopped when the calling test ends; skipped where a mount namespace
# cannot be made (not root, no user namespaces) or the workers cannot load
# the packages from where they are installed.
private_tmp_cluster <- function(env = parent.frame()) {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not_installed("future.apply")
  if (!nzchar(Sys.which("unshare"))) skip("no unshare here")
  tmp <- dirname(tempdir())
  private <- sprintf("unshare --mount --propagation private sh -c %s",
                     shQuote(sprintf('mount -t tmpfs tmpfs %s && exec "$0" "$@"', shQuote(tmp))))
  probe <- suppressWarnings(system(sprintf("%s test ! -e %s", private, shQuote(tempdir())),
                                   intern = TRUE, ignore.stderr = TRUE))
  if (!is.null(attr(probe, "status"))) skip("a private /tmp cannot be mounted here")
  # The workers' Rscript, started in a mount namespace of its own.
  wrapper <- tempfile("tarnwick-rscript-")
  writeLines(c("#!/bin/sh", sprintf('exec %s %s "$@"', private,
                                    shQuote(file.path(R.home("bin"), "Rscript")))), wrapper)
  Sys.chmod(wrapper, "0755")
  libs <- sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = ""))
  cl <- tryCatch(parallel::makePSOCKcluster(2L, rscript = wrapper,
                                            rscript_args = c("-e", shQuote(libs)),
                                            setup_timeout = 60),
                 error = function(e) skip(paste("no workers with a private /tmp:", conditionMessage(e))))
  do.call(on.exit, list(substitute({
    parallel::stopCluster(x)
    unlink(w)
  }, list(x = cl, w = wrapper)), add = TRUE), envir = env)
  seen <- parallel::clusterCall(cl, function(dir) {
    c(requireNamespace("Tarnwick", quietly = TRUE), file.exists(dir))
  }, tempdir())
  if (!all(vapply(seen, `[`, NA, 1L))) skip("the workers cannot load Tarnwick from their library")
  # The point of the cluster: they do not see the session's temporary folder.
  expect_false(any(vapply(seen, `[`, NA, 2L)))
  cl
}

# A folder outside the temporary root, which such workers see; removed
# when the calling test ends.
shared_dir <- function(env = parent.frame()) {
  tmp <- normalizePath(dirname(tempdir()))
  for (base in c("/dev/shm", getwd())) {
    if (!dir.exists(base) || startsWith(normalizePath(base), tmp)) next
    dir <- tempfile("tarnwick-shared-", tmpdir = base)
    if (!dir.create(dir, showWarnings = FALSE)) next
    do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = dir)), add = TRUE),
            envir = env)
    return(dir)
  }
  skip("no folder outside the temporary one to share with the workers")
}

# A few thousand points with a group each, in memory and as a point file.
grouped_points <- function(dir, n = 3000) {
  set.seed(11)
  p <- data.frame(x = runif(n), y = runif(n), z = runif(n), g = sample(1:9, n, TRUE))
  f <- file.path(dir, "cloud.xyz")
  writeLines(c("x y z g", sprintf("%.17g %.17g %.17g %d", p$x, p$y, p$z, p$g)), f)
  list(points = p, file = f)
}

md5 <- function(path) unname(tools::md5sum(path))

test_that("workers with a private /tmp are sent their points: tiles and groups as in one session", {
  cl <- private_tmp_cluster()
  dir <- scratch_dir()
  d <- grouped_points(dir)
  calls <- list(
    tiles = function() alpha_hull(d$file, radius = 0.15, volume = TRUE, tiles = 3),
    groups = function() alpha_hull(d$file, radius = 0.15, volume = TRUE, by = "g"),
    groups_auto = function() suppressMessages(alpha_hull(d$file, radius = "auto", by = "g")),
    # Points in memory on the plan's workers: the store is the session's.
    memory_tiles = function() {
      o <- options(tarnwick.local_threads = FALSE)
      on.exit(options(o))
      alpha_hull(d$points[1:3], radius = 0.15, volume = TRUE, tiles = 3)
    })
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  want <- lapply(calls, function(f) f())
  future::plan(future::cluster, workers = cl)
  expect_identical(Tarnwick:::worker_sight(tempdir()), list(folder = FALSE, files = TRUE))
  before <- list.files(tempdir(), all.files = TRUE)
  for (nm in names(calls)) expect_identical(calls[[nm]](), want[[nm]], label = nm)
  # Nothing is left in the session's temporary folder: no store, no token.
  expect_identical(list.files(tempdir(), all.files = TRUE), before)
})

test_that("filename = in a folder the workers cannot see fails before any work, naming tarnwick.tile_dir", {
  cl <- private_tmp_cluster()
  dir <- scratch_dir()
  d <- grouped_points(dir)
  old <- future::plan(future::cluster, workers = cl)
  on.exit(future::plan(old), add = TRUE)
  cases <- list(
    tiles = list(d$file, radius = 0.15, tiles = 3),
    groups = list(d$file, radius = 0.15, by = "g"),
    memory_groups = list(d$points[1:3], radius = 0.15, by = d$points$g))
  for (nm in names(cases)) {
    out <- file.path(dir, paste0(nm, ".ply"))
    err <- expect_error(do.call(alpha_hull, c(cases[[nm]], filename = out)),
                        class = "tarnwick_error_workers", label = nm)
    expect_match(conditionMessage(err), "options(tarnwick.tile_dir = )", fixed = TRUE)
    expect_match(conditionMessage(err), dir, fixed = TRUE)
    expect_identical(err$folder, dir)
    # Before any work: no output, no store, no part files.
    expect_identical(listing(dir), "cloud.xyz", label = nm)
  }
  # The same for a folder named with tarnwick.tile_dir that the workers do
  # not see, with `filename` or without.
  o <- options(tarnwick.tile_dir = dir)
  on.exit(options(o), add = TRUE)
  err <- expect_error(alpha_hull(d$file, radius = 0.15, tiles = 3), class = "tarnwick_error_workers")
  expect_match(conditionMessage(err), "of options(tarnwick.tile_dir)", fixed = TRUE)
  expect_error(alpha_hull(d$file, radius = 0.15, by = "g", filename = file.path(shared_dir(), "g.ply")),
               class = "tarnwick_error_workers")
  expect_identical(listing(dir), "cloud.xyz")
})

test_that("with tarnwick.tile_dir in a folder the workers see, files out are those of one session", {
  cl <- private_tmp_cluster()
  dir <- scratch_dir()
  shared <- shared_dir()
  d <- grouped_points(dir)
  calls <- list(
    tiles = function(out) alpha_hull(d$file, radius = 0.15, tiles = 3, filename = out),
    groups = function(out) alpha_hull(d$file, radius = 0.15, volume = TRUE, by = "g", filename = out))
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  want <- lapply(names(calls), function(nm) calls[[nm]](file.path(dir, paste0(nm, "-one.ply"))))
  tiles_memory <- alpha_hull(d$file, radius = 0.15, volume = TRUE, tiles = 3)
  future::plan(future::cluster, workers = cl)
  o <- options(tarnwick.tile_dir = shared)
  on.exit(options(o), add = TRUE)
  expect_identical(Tarnwick:::worker_sight(shared), list(folder = TRUE, files = TRUE))
  for (i in seq_along(calls)) {
    # The output is in the session's temporary folder: only the parts go
    # to the shared one.
    got <- calls[[i]](file.path(dir, paste0(names(calls)[i], "-two.ply")))
    expect_identical(md5(got$path), md5(want[[i]]$path), label = names(calls)[i])
    expect_identical(unclass(summary(got))[-1], unclass(summary(want[[i]]))[-1])
  }
  expect_identical(alpha_hull(d$file, radius = 0.15, volume = TRUE, tiles = 3), tiles_memory)
  expect_identical(listing(shared), character())
})

test_that("LAS files the workers cannot see are read by the session and sent", {
  skip_if_not_installed("rlas")
  cl <- private_tmp_cluster()
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 3, trees = 4)
  calls <- list(
    tiles = function() alpha_hull(plot$files, radius = 1.2, volume = TRUE, tiles = 3),
    groups = function() alpha_hull(plot$files, radius = 1.2, volume = TRUE, by = "treeID"))
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  want <- lapply(calls, function(f) f())
  future::plan(future::cluster, workers = cl)
  expect_identical(Tarnwick:::worker_sight(shared_dir(), plot$files),
                   list(folder = TRUE, files = FALSE))
  for (nm in names(calls)) expect_identical(calls[[nm]](), want[[nm]], label = nm)
  # With the parts in a folder the workers see, the files are still sent:
  # the tiles write their parts from the points they were given.
  o <- options(tarnwick.tile_dir = shared_dir())
  on.exit(options(o), add = TRUE)
  out <- file.path(dir, "tiles.ply")
  got <- alpha_hull(plot$files, radius = 1.2, tiles = 3, filename = out)
  future::plan(future::sequential)
  options(o)
  one <- alpha_hull(plot$files, radius = 1.2, tiles = 3, filename = file.path(dir, "one.ply"))
  expect_identical(md5(out), md5(one$path))
})

test_that("a worker that cannot open a shared file says so, and names tarnwick.tile_dir", {
  gone <- file.path(tempfile("tarnwick-gone-"), "points.store")
  job <- list(tile = 2L, of = 3L, store = list(path = gone, width = 3), runs = NULL,
              core = c(0, 0, 0, 1, 1, 1), margin = 0.1, span = matrix(0, 5, 0))
  err <- expect_error(Tarnwick:::run_tile(job, 0.01, FALSE), class = "tarnwick_error_tile")
  expect_match(conditionMessage(err), sprintf("tile 2 of 3 failed: this worker cannot see \"%s\"", gone),
               fixed = TRUE)
  expect_match(conditionMessage(err), "options(tarnwick.tile_dir = )", fixed = TRUE)
  batch <- list(groups = 1L, names = "a", sizes = 4L, alphas = 1, send = FALSE,
                store = list(path = gone, first = 0, count = 4))
  err <- expect_error(Tarnwick:::run_group_batch(batch, FALSE), class = "tarnwick_error_group")
  expect_match(conditionMessage(err), "this worker cannot see", fixed = TRUE)
})

test_that("plans that run in this session or fork from it are not asked", {
  skip_if_not_installed("future")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  # A folder that does not exist is seen: nothing is asked of anyone.
  gone <- tempfile("tarnwick-gone-")
  expect_identical(Tarnwick:::worker_sight(gone), list(folder = TRUE, files = TRUE))
  skip_on_cran()
  future::plan(future::multisession, workers = 2)
  expect_identical(Tarnwick:::worker_sight(tempdir(), file.path(R.home("bin"), "R")),
                   list(folder = TRUE, files = TRUE))
})

# A child R session in a process group of its own (so that the signal
# does not reach the test runner), which runs `code` under
# plan(multisession, workers = 2) with the internal test hook set: the
# first job on each worker waits until both have one, then one of them
# sends SIGINT to the whole group, as a terminal's Ctrl-C does. The child
# catches the interrupt, then runs a trivial future and the same call
# again; a worker that dropped the interrupt leaves those waiting for
# good, which the timeout turns into a failure.
sigint_child <- function(setup, call) {
  script <- tempfile("tarnwick-sigint-", fileext = ".R")
  hits <- tempfile("tarnwick-sigint-")
  dir.create(hits)
  on.exit(unlink(c(script, hits), recursive = TRUE), add = TRUE)
  writeLines(c(
    "suppressPackageStartupMessages(library(Tarnwick))",
    setup,
    sprintf("want <- %s", call),
    sprintf("Sys.setenv(TARNWICK_TEST_SIGINT_GROUP = \"2:%s\")", hits),
    "future::plan(future::multisession, workers = 2)",
    sprintf("got <- tryCatch(%s, interrupt = function(i) \"interrupted\")", call),
    "cat(if (identical(got, \"interrupted\")) got else \"not interrupted\", \"\\n\")",
    "cat(future::value(future::future(Sys.getpid())) != Sys.getpid(), \"\\n\")",
    sprintf("cat(identical(%s, want), \"\\n\")", call),
    "future::plan(future::sequential)"), script)
  out <- suppressWarnings(system2(
    "timeout", c("120", "setsid", shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script)),
    stdout = TRUE, stderr = TRUE,
    env = sprintf("R_LIBS=%s", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))))
  status <- attr(out, "status")
  list(out = trimws(as.character(out)), status = if (is.null(status)) 0L else status,
       hits = length(list.files(hits)))
}

test_that("a Ctrl-C to the process group during groups or tiles on workers leaves them usable", {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not_installed("future.apply")
  if (!nzchar(Sys.which("setsid")) || !nzchar(Sys.which("timeout"))) skip("no setsid or timeout here")
  cases <- list(
    # Points in memory go to the plan's workers only when asked.
    groups = list(setup = c("options(tarnwick.local_threads = FALSE)", "set.seed(3)",
                            "p <- data.frame(x = runif(3000), y = runif(3000), z = runif(3000), g = sample(1:8, 3000, TRUE))"),
                  call = "alpha_hull(p, radius = 0.15, volume = TRUE, by = \"g\")"),
    # A point file: the tiles read the store.
    tiles = list(setup = c("set.seed(3)", "f <- tempfile(fileext = \".xyz\")",
                           "write.table(matrix(runif(9000), ncol = 3), f, row.names = FALSE, col.names = FALSE)"),
                 call = "alpha_hull(f, radius = 0.15, volume = TRUE, tiles = 2)"))
  for (nm in names(cases)) {
    run <- sigint_child(cases[[nm]]$setup, cases[[nm]]$call)
    expect_identical(run$status, 0L, label = nm)
    expect_identical(run$out, c("interrupted", "TRUE", "TRUE"), label = nm)
    # Both workers had a job when the signal came.
    expect_identical(run$hits, 2L, label = nm)
  }
})
