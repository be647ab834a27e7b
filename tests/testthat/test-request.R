# alpha_hull()'s arguments are checked before any work, the same way for
# every kind of call: each bad argument of one table gets the same class
# and message through a plain call, a sweep, groups, a point file and a
# PLY file out, and nothing is computed before the refusal. A call leaves
# no trace: the RNG, the options, the temporary folder and the plan are as
# they were.

request_cloud <- function() torus_points(200, seed = 3)

# The routines that compute: a refusal before any work calls none of them
# (counting a point file's points is no geometry, and is allowed).
work_functions <- list(
  Tarnwick = c("fas_cpp_with_labels", "critical_alpha_of", "no_facets_hint"),
  TarnwickGeometry = c("alpha_sweep", "alpha_hull_groups", "alpha_hull_groups_indexed",
                       "write_tile_store", "write_group_store", "alpha_events")
)

# `expr`'s condition (or value) and how many calls of the routines above
# it made.
with_work_count <- function(expr) {
  seen <- new.env()
  seen$calls <- character()
  for (pkg in names(work_functions)) {
    for (f in work_functions[[pkg]]) {
      # The counter itself goes into the traced function's body.
      tracer <- bquote(.(seen)$calls <- c(.(seen)$calls, .(f)))
      suppressMessages(trace(f, tracer = tracer, where = asNamespace(pkg), print = FALSE))
    }
  }
  on.exit(for (pkg in names(work_functions)) {
    for (f in work_functions[[pkg]]) suppressMessages(untrace(f, where = asNamespace(pkg)))
  })
  value <- tryCatch(expr, error = identity)
  list(value = value, work = length(seen$calls), calls = seen$calls)
}

# The kinds of call, each a function of a row's arguments giving the full
# argument list. A row's `alpha` replaces the entry's radius; a sweep puts
# a row's single number after one good value of its own.
request_entries <- function(p, dir) {
  f <- file.path(dir, "cloud.xyz")
  writeLines(sprintf("%.17g %.17g %.17g", p[, 1], p[, 2], p[, 3]), f)
  groups <- rep(1:2, length.out = nrow(p))
  merge <- function(base, row, sweep = FALSE) {
    if (!is.null(row$alpha) && is.null(row$radius)) base$radius <- NULL
    for (nm in names(row)) {
      v <- row[[nm]]
      if (sweep && nm %in% c("alpha", "radius") && is.numeric(v) && length(v) == 1L) {
        v <- c(0.3, v)
      }
      base[nm] <- list(v)
    }
    base
  }
  list(
    plain = function(row) merge(list(p, radius = 0.3), row),
    sweep = function(row) merge(list(p, radius = c(0.3, 0.4)), row, sweep = TRUE),
    by = function(row) merge(list(p, radius = 0.3, by = groups), row),
    file = function(row) merge(list(f, radius = 0.3), row),
    filename = function(row) merge(list(p, radius = 0.3, filename = file.path(dir, "out.ply")), row)
  )
}

test_that("each bad argument gets one class and one message on every entry, before any work", {
  dir <- scratch_dir()
  p <- request_cloud()
  stl <- file.path(dir, "out.stl")
  rows <- list(
    volume = list(args = list(volume = "yes"),
                  message = "`volume` must be TRUE or FALSE, not \"yes\"."),
    volume_na = list(args = list(volume = NA), message = "`volume` must be TRUE or FALSE, not NA."),
    alpha_negative = list(args = list(alpha = -1), message = "`alpha` must be >= 0, not -1."),
    radius_na = list(args = list(radius = NA_real_),
                     message = "`radius` is NA; it must be a finite number."),
    radius_text = list(args = list(radius = "automatic"),
                       message = "`radius` must be a single number, not character of length 1."),
    radius_huge = list(args = list(radius = 1e200),
                       message = "`radius` = 1e+200 is too large: its square is not a finite number."),
    both = list(args = list(alpha = 0.1, radius = 0.3),
                message = "give only one of `alpha` and `radius` (alpha = radius^2)."),
    labels_short = list(args = list(labels = 1:3),
                        message = "`labels` must have one value per point (200), not 3."),
    labels_text = list(args = list(labels = c("a", "b")),
                       message = "`labels` must be a numeric vector, not character of length 2. Use e.g. as.integer(factor(labels)) and keep the levels aside."),
    tiles_zero = list(args = list(tiles = 0),
                      message = "`tiles` must be NULL (one call), \"auto\" or a whole number of tiles >= 1, not 0."),
    by_short = list(args = list(by = 1:3), class = "tarnwick_error_by",
                    message = "`by` must have one value per point (200), not 3."),
    by_raw = list(args = list(by = as.raw(1:3)), class = "tarnwick_error_by",
                  message = "`by` must be a vector with the group of each point (a factor, character, logical, integer or numeric vector), or the name of a column of `points`, not raw of length 3."),
    filename_stl = list(args = list(filename = stl),
                        message = sprintf("`filename` must end in .ply, not \"%s\".", stl)),
    # Checked before "auto" would compute the radius, and before the tiles.
    auto_then_volume = list(args = list(radius = "auto", volume = "yes"),
                            message = "`volume` must be TRUE or FALSE, not \"yes\"."),
    auto_then_tiles = list(args = list(radius = "auto", tiles = -2),
                           message = "`tiles` must be NULL (one call), \"auto\" or a whole number of tiles >= 1, not -2."),
    function_without_by = list(args = list(radius = function(p) 0.3), not = "by",
                               class = "tarnwick_error_unsupported",
                               message = "`radius` is a function, which gives each group of `by` its own value; without `by` give a number (or \"auto\")."),
    memory_option = list(args = list(), option = list(tarnwick.memory = "abc"),
                         message = "options(tarnwick.memory = ) must be a single positive number of bytes, e.g. options(tarnwick.memory = 8e9), or NULL for this machine's available memory; it is \"abc\"."),
    memory_options_two = list(args = list(), option = list(tarnwick.worker_memory = c(1e6, 1e12)),
                              message = "options(tarnwick.worker_memory = ) must be a single positive number of bytes, e.g. options(tarnwick.worker_memory = 8e9), or NULL for the same as here; it is double of length 2.")
  )
  entries <- request_entries(p, dir)
  for (nm in names(rows)) {
    row <- rows[[nm]]
    for (entry in setdiff(names(entries), row$not)) {
      lbl <- sprintf("%s through %s", nm, entry)
      old <- options(row$option)
      got <- with_work_count(do.call(alpha_hull, entries[[entry]](row$args)))
      options(old)
      err <- got$value
      expect_s3_class(err, row$class %||% "tarnwick_error_argument")
      expect_s3_class(err, "tarnwick_error_argument")
      expect_identical(conditionMessage(err), row$message, label = lbl)
      expect_null(conditionCall(err))
      expect_identical(got$calls, character(), label = paste(lbl, ": work before the refusal"))
    }
  }
  expect_false(file.exists(file.path(dir, "out.ply")))
  # The companion's own functions give the same message for the same check.
  err <- expect_error(TarnwickGeometry::alpha_sweep(t(p), 0.09, as.double(1:200), volume = "yes"),
                      class = "tarnwick_error_argument")
  expect_identical(conditionMessage(err), rows$volume$message)
})

test_that("what cannot go together is refused for a reason, before any work", {
  dir <- scratch_dir()
  p <- request_cloud()
  f <- file.path(dir, "cloud.xyz")
  writeLines(sprintf("%.17g %.17g %.17g", p[, 1], p[, 2], p[, 3]), f)
  out <- file.path(dir, "out.ply")
  groups <- rep(1:2, length.out = nrow(p))
  cases <- list(
    list(list(p, radius = c(0.3, 0.4), tiles = 2), "`tiles` takes one alpha at a time"),
    list(list(p, radius = c(0.3, 0.4), filename = out), "`filename` takes one alpha at a time"),
    list(list(f, radius = "auto", tiles = 2), "needs all its points at once"),
    list(list(f, radius = 0.3, labels = seq_len(200), tiles = 2), "go with tiles = NULL"),
    list(list(f, radius = 0.3, by = groups, tiles = 2), "Use tiles = NULL"),
    list(list(p, radius = 0.3, by = groups, tiles = 2, filename = out), "Use tiles = NULL")
  )
  for (cs in cases) {
    got <- with_work_count(do.call(alpha_hull, cs[[1]]))
    expect_s3_class(got$value, "tarnwick_error_unsupported")
    expect_match(conditionMessage(got$value), cs[[2]])
    expect_identical(got$calls, character())
  }
  # One value per group needs every group.
  err <- expect_error(alpha_hull(p, radius = c(`1` = 0.3), by = groups), class = "tarnwick_error_by")
  expect_match(conditionMessage(err), "no value for 1 of the 2 groups: `2`")
})

test_that("the memory guard stops every kind of call that would not fit", {
  dir <- scratch_dir()
  old <- options(tarnwick.memory = 1e6, tarnwick.check_memory = TRUE)
  on.exit(options(old), add = TRUE)
  p <- request_cloud()
  entries <- request_entries(p, dir)
  for (entry in names(entries)) {
    got <- with_work_count(do.call(alpha_hull, entries[[entry]](list())))
    expect_s3_class(got$value, "tarnwick_error_memory")
    expect_match(conditionMessage(got$value), "estimated to need .* but 0.0 GB is available")
    expect_identical(got$calls, character(), label = entry)
  }
  skip_if_not_installed("future.apply")
  # Tiles from a point file: the memory error stays one, not a file error.
  got <- with_work_count(do.call(alpha_hull, entries$file(list(tiles = 2))))
  expect_s3_class(got$value, "tarnwick_error_memory")
  expect_false(inherits(got$value, "tarnwick_error_file"))
  options(tarnwick.check_memory = FALSE)
  expect_s3_class(do.call(alpha_hull, entries$sweep(list())), "alpha_hull_sweep")
})

# The state a call must leave as it found it (`dir`, in the temporary
# folder, holds the calls' own files).
session_state <- function(dir) {
  list(seed = if (exists(".Random.seed", globalenv(), inherits = FALSE)) {
         get(".Random.seed", globalenv())
       },
       options = options(),
       files = setdiff(sort(list.files(tempdir(), all.files = TRUE, recursive = TRUE,
                                       include.dirs = TRUE)),
                       file.path(basename(dir), list.files(dir, all.files = TRUE))),
       plan = if (requireNamespace("future", quietly = TRUE)) class(future::plan()))
}

test_that("a call leaves no trace: RNG, options, temporary files and plan as they were", {
  dir <- scratch_dir()
  p <- request_cloud()
  entries <- request_entries(p, dir)
  groups <- rep(1:2, length.out = nrow(p))
  f <- file.path(dir, "cloud.xyz")
  extra <- list(
    auto = list(p, radius = "auto"),
    groups_file_in = list(f, radius = 0.3, by = groups),
    groups_file_to_file = list(f, radius = 0.3, by = groups, filename = file.path(dir, "g.ply")),
    groups_auto = list(p, radius = "auto", by = groups),
    groups_function = list(p, radius = function(q) 0.3 + 0 * nrow(q), by = groups)
  )
  if (requireNamespace("future.apply", quietly = TRUE)) {
    extra$tiles <- list(p, radius = 0.3, tiles = 2)
    extra$tiles_file_to_file <- list(f, radius = 0.3, tiles = 2, filename = file.path(dir, "t.ply"))
  }
  calls <- c(lapply(entries, function(e) e(list())), extra)
  genv <- globalenv()
  had <- exists(".Random.seed", genv, inherits = FALSE)
  old_seed <- if (had) get(".Random.seed", genv)
  on.exit(if (had) assign(".Random.seed", old_seed, envir = genv) else
    suppressWarnings(rm(".Random.seed", envir = genv)), add = TRUE)
  for (nm in names(calls)) {
    for (seeded in c(FALSE, TRUE)) {
      if (seeded) set.seed(9) else suppressWarnings(rm(".Random.seed", envir = genv))
      before <- session_state(dir)
      res <- suppressMessages(suppressWarnings(do.call(alpha_hull, calls[[nm]])))
      after <- session_state(dir)
      expect_identical(after, before, label = sprintf("%s (%s)", nm, if (seeded) "seeded" else "no seed"))
    }
  }
})

test_that("a user's future_lapply() around alpha_hull() draws no random numbers", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- request_cloud()
  got <- with_warnings(future.apply::future_lapply(1:2, function(i) {
    ncol(alpha_hull(p, radius = 0.3 + i / 100)$vertices)
  }))
  expect_length(got$warnings, 0L)
})

test_that("errors keep their class on the file path: a failing tile, a failing group", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  dir <- scratch_dir()
  p <- request_cloud()
  f <- file.path(dir, "cloud.csv")
  writeLines(c("x,y,z", sprintf("%.17g,%.17g,%.17g", p[, 1], p[, 2], p[, 3])), f)
  # The second tile's computation fails, as on a full disk.
  calls <- new.env()
  tracer <- bquote({
    assign("n", get("n", envir = .(calls)) + 1, envir = .(calls))
    if (get("n", envir = .(calls)) == 2) stop("the disk is full")
  })
  suppressMessages(trace("alpha_tile_store", tracer, where = asNamespace("TarnwickGeometry"),
                         print = FALSE))
  on.exit(suppressMessages(untrace("alpha_tile_store", where = asNamespace("TarnwickGeometry"))),
          add = TRUE)
  for (out in list(NULL, file.path(dir, "out.ply"))) {
    calls$n <- 0
    err <- expect_error(alpha_hull(f, radius = 0.3, tiles = 2, filename = out),
                        "the disk is full", class = "tarnwick_error_tile")
    expect_false(inherits(err, "tarnwick_error_file"))
    expect_identical(err$tile, 2L)
  }
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "cloud.csv")
  groups <- rep(1:2, length.out = nrow(p))
  err <- expect_error(alpha_hull(f, radius = function(q) stop("no radius"), by = groups,
                                 filename = file.path(dir, "g.ply")),
                      class = "tarnwick_error_group")
  expect_identical(err$group, "1")
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "cloud.csv")
})

# A small tmpfs, unmounted when the calling test ends; skips where it
# cannot be mounted (not root, no mount).
full_disk <- function(size = "256k", env = parent.frame()) {
  skip_on_os(c("windows", "mac", "solaris"))
  dir <- tempfile("tarnwick-full-")
  dir.create(dir)
  ok <- suppressWarnings(system2("mount", c("-t", "tmpfs", "-o", paste0("size=", size), "tmpfs", dir),
                                 stdout = FALSE, stderr = FALSE))
  if (!identical(ok, 0L)) {
    unlink(dir, recursive = TRUE)
    skip("cannot mount a small tmpfs here")
  }
  do.call(on.exit, list(substitute({
    system2("umount", d, stdout = FALSE, stderr = FALSE)
    unlink(d, recursive = TRUE)
  }, list(d = dir)), add = TRUE), envir = env)
  dir
}

test_that("a full disk under filename = is a file error that leaves nothing, and the old file as it was", {
  disk <- full_disk()
  dir <- scratch_dir()
  df <- forest_points(30)
  f <- file.path(dir, "plot.csv")
  utils::write.csv(df, f, row.names = FALSE, na = "NaN")
  out <- file.path(disk, "out.ply")
  calls <- list(
    single = list(as.matrix(df[, 1:3]), radius = 0.4),
    groups = list(df, radius = 0.5, by = "treeID"),
    groups_from_file = list(f, radius = 0.5, by = "treeID")
  )
  for (nm in names(calls)) {
    writeLines("before", out)
    err <- expect_error(do.call(alpha_hull, c(calls[[nm]], list(filename = out))),
                        class = "tarnwick_error_file")
    expect_match(conditionMessage(err), "cannot write", label = nm)
    expect_identical(readLines(out), "before", label = nm)
    expect_identical(list.files(disk, all.files = TRUE, no.. = TRUE), "out.ply", label = nm)
  }
})
