# alpha_hull(..., tiles = ) against the single call: the same triangles
# (with their labels), the same orientation where the surface is closed,
# the same volumes up to rounding, and clean failures.

skip_if_not_installed("future")
skip_if_not_installed("future.apply")

# Triangles as an order-free set of corners with their labels.
labelled_keys <- function(h) sort(triangle_keys(rbind(h$vertices, h$vertex_labels)))

# A lattice (many ties: equal coordinates on every cut, cospherical cells).
lattice <- function(k) as.matrix(expand.grid(x = seq_len(k), y = seq_len(k), z = seq_len(k)))

tile_clouds <- function() {
  set.seed(11)
  cube <- matrix(runif(3 * 3000), ncol = 3)
  shell <- local({
    x <- matrix(rnorm(3 * 3000), ncol = 3)
    x / sqrt(rowSums(x^2)) * (1 + rnorm(3000, sd = 0.01))
  })
  blobs <- rbind(ball_cloud(700, 1), ball_cloud(700, 2) + 3, ball_cloud(700, 4) - 3)
  grid <- lattice(11)
  # Exact duplicates and label-equal near-duplicates (5e-10 away, across
  # the lattice coordinates that the cuts fall on), with their own labels.
  dup_rows <- seq(1, nrow(grid), by = 3)
  near <- grid[seq(2, nrow(grid), by = 5), ]
  near[, 1] <- near[, 1] - 5e-10
  dups <- rbind(grid, grid[dup_rows, ], near)
  # Every point on a cut value: coordinates from a few values only.
  set.seed(12)
  on_cuts <- matrix(sample(c(0, 0.25, 0.5, 0.75, 1), 3 * 1500, replace = TRUE) +
                      runif(3 * 1500) * c(1, 0, 0), ncol = 3)
  # A flat plate and one point above it: tiles of plate points alone are flat.
  plate <- rbind(cbind(as.matrix(expand.grid(x = seq(0, 1, 0.05), y = seq(0, 1, 0.05))), 0),
                 c(0.5, 0.5, 3))
  list(
    cube_small = list(points = cube, radius = 0.06, tiles = 4),
    cube_closed = list(points = cube, radius = 0.2, tiles = 3),
    shell = list(points = shell, radius = 0.08, tiles = 4),
    blobs = list(points = blobs, radius = 0.3, tiles = 5),
    lattice_ties = list(points = grid, radius = 1, tiles = 4),
    lattice_sqrt2 = list(points = grid, radius = sqrt(2) / 2, tiles = 4),
    duplicates_on_cuts = list(points = dups, radius = 0.9, tiles = 4),
    points_on_cuts = list(points = on_cuts, radius = 0.15, tiles = 4),
    plate = list(points = plate, radius = 0.1, tiles = 4)
  )
}

bunny_case <- function() {
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  if (!file.exists(path)) return(NULL)
  list(points = as.matrix(utils::read.table(path, skip = 1)), radius = 0.004, tiles = 4)
}

expect_same_as_one_call <- function(case, name) {
  n <- nrow(case$points)
  set.seed(3)
  labels <- sample(n) + 0.5
  labels[sample(n, n %/% 20)] <- NA
  one <- with_warnings(alpha_hull(case$points, radius = case$radius, labels = labels,
                                  volume = TRUE))$value
  tiled <- with_warnings(alpha_hull(case$points, radius = case$radius, labels = labels,
                                    volume = TRUE, tiles = case$tiles))$value
  expect_s3_class(tiled, "alpha_hull")
  expect_identical(names(tiled), names(one))
  expect_identical(labelled_keys(tiled), labelled_keys(one), label = name)
  # Every corner's label is that of a point with its coordinates (within
  # the map's tolerance), as in the one call: compared above through the keys.
  if (ncol(one$vertices) > 0L && isTRUE(summary(one)$closed) && isTRUE(summary(one)$oriented)) {
    expect_setequal(oriented_keys(tiled$vertices), oriented_keys(one$vertices))
  }
  # Regular triangles come before singular ones, as in the one call.
  if (ncol(one$vertices) > 0L) {
    singular <- singular_triangles(tiled)
    expect_identical(sum(singular), sum(singular_triangles(one)), label = name)
    expect_false(is.unsorted(singular), label = name)
  }
  if (is.null(one$volume)) {
    expect_null(tiled$volume)
  } else {
    expect_equal(tiled$volume[["interior"]], one$volume[["interior"]], tolerance = 1e-9,
                 label = paste(name, "interior"))
    hull <- sum(one$volume)
    expect_lt(abs(tiled$volume[["exterior"]] - one$volume[["exterior"]]), 1e-9 * hull)
  }
}

test_that("tiles give the single call's triangles, labels and volumes (sequential)", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  cases <- tile_clouds()
  cases$bunny <- bunny_case()  # NULL (no case) when the scans are absent
  for (nm in names(cases)) expect_same_as_one_call(cases[[nm]], nm)
})

test_that("tiles give the single call's triangles on two worker processes", {
  skip_on_cran()
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old))
  # The plan's workers, not this process's threads.
  old_opt <- options(tarnwick.local_threads = FALSE)
  on.exit(options(old_opt), add = TRUE)
  cases <- tile_clouds()[c("cube_small", "lattice_ties", "duplicates_on_cuts", "plate")]
  for (nm in names(cases)) expect_same_as_one_call(cases[[nm]], nm)
})

test_that("the cases put points exactly on the cuts and duplicates across them", {
  cases <- tile_clouds()
  for (nm in c("lattice_ties", "duplicates_on_cuts", "points_on_cuts")) {
    pts <- Tarnwick:::point_matrix(cases[[nm]]$points)
    plan <- Tarnwick:::plan_tiles(pts, as.double(seq_len(ncol(pts))), cases[[nm]]$radius^2,
                                  cases[[nm]]$tiles)
    cuts <- plan$tree$core[is.finite(plan$tree$core)]
    expect_gt(length(cuts), 0)
    expect_true(any(pts %in% cuts), label = nm)
  }
})

test_that("a margin of one radius is not enough, two are", {
  set.seed(5)
  pts <- t(matrix(runif(3 * 4000), ncol = 3))
  alpha <- 0.07^2
  one <- sort(triangle_keys(Tarnwick:::fas_cpp_with_labels(pts, alpha, as.double(1:4000),
                                                           FALSE)$vertices))
  tiled_keys <- function(margin) {
    s <- TarnwickGeometry::split_tiles(pts, margin, 6L, margin)
    parts <- lapply(seq_along(s$index), function(t) {
      i <- s$index[[t]]
      TarnwickGeometry::alpha_tile(pts[, i, drop = FALSE], alpha, as.double(i), FALSE,
                                   s$core[, t])$vertices
    })
    sort(triangle_keys(do.call(cbind, parts)))
  }
  expect_false(identical(tiled_keys(sqrt(alpha)), one))
  expect_identical(tiled_keys(Tarnwick:::tile_margin(alpha, pts)), one)
})

test_that("an empty boundary warns as the single call does", {
  pts <- lattice(6)
  expect_warning(h <- alpha_hull(pts, alpha = 0.1, volume = TRUE, tiles = 3),
                 "No facets found in alpha shape")
  expect_identical(dim(h$vertices), c(3L, 0L))
  expect_length(h$vertex_labels, 0)
  expect_null(h$volume)
})

test_that("tiles: argument checks and the auto choice", {
  cube <- unit_cube()
  for (bad in list("many", 0, -2, 2.5, NA, c(2, 3), TRUE, Inf)) {
    expect_error(alpha_hull(t(cube), alpha = 1, tiles = bad), "`tiles` must be NULL",
                 class = "tarnwick_error_argument")
  }
  pts <- Tarnwick:::point_matrix(matrix(runif(3 * 500), ncol = 3))
  lab <- as.double(1:500)
  # A small cloud: auto keeps the single call, quietly.
  expect_silent(plan <- Tarnwick:::plan_tiles(pts, lab, 0.01, "auto"))
  expect_identical(plan$tiles, 0L)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  expect_silent(h <- alpha_hull(t(pts), alpha = 0.01, tiles = "auto"))
  expect_s3_class(h, "alpha_hull")
  # Past the smallest cloud it tiles, auto says what it chose, in one
  # message that suppressMessages() silences.
  four <- list(workers = 4L, local = TRUE, in_process = FALSE, forked = FALSE)
  expect_message(
    plan <- Tarnwick:::plan_tiles(pts, lab, 0.4^2, "auto", min_points = 0, info = four),
    "^tiles = \"auto\": one call on 500 points, estimated peak [0-9.]+ GB of [0-9.]+ GB available")
  expect_identical(plan$tiles, 0L)
  expect_silent(suppressMessages(Tarnwick:::plan_tiles(pts, lab, 0.4^2, "auto", min_points = 0,
                                                       info = four)))
})

test_that("a failing tile names itself and keeps the message", {
  pts <- Tarnwick:::point_matrix(matrix(runif(3 * 300), ncol = 3))
  jobs <- lapply(1:3, function(t) list(tile = t, of = 3L, points = pts, labels = as.double(1:300),
                                       core = c(-Inf, -Inf, -Inf, Inf, Inf, Inf)))
  jobs[[2]]$points[1, 1] <- NaN
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  expect_error(Tarnwick:::run_tiles(jobs, 0.01, FALSE),
               "tile 2 of 3 failed: point 1 .* non-finite x coordinate \\(NaN\\)",
               class = "tarnwick_error_tile")
  skip_on_cran()
  future::plan(future::multisession, workers = 2)
  expect_error(Tarnwick:::run_tiles(jobs, 0.01, FALSE), "tile 2 of 3 failed: point 1",
               class = "tarnwick_error_tile")
  # A worker that dies.
  die <- function(job, alpha, volume, progress) {
    if (job$tile == 2L) tools::pskill(Sys.getpid(), tools::SIGKILL)
    Tarnwick:::run_tile(job, alpha, volume, progress)
  }
  jobs[[2]]$points <- pts
  err <- tryCatch(suppressWarnings(Tarnwick:::run_tiles(jobs, 0.01, FALSE, fun = die)),
                  error = identity)
  expect_s3_class(err, "tarnwick_error_tile")
  expect_match(conditionMessage(err), "tile 2 of 3 failed")
  # The session carries on, on a fresh plan.
  future::plan(future::sequential)
  h <- alpha_hull(t(pts), alpha = 0.05, tiles = 2)
  expect_identical(labelled_keys(h), labelled_keys(alpha_hull(t(pts), alpha = 0.05)))
})

test_that("tiles in later waves are named by their own number", {
  set.seed(9)
  pts <- Tarnwick:::point_matrix(matrix(runif(3 * 300), ncol = 3))
  jobs <- lapply(1:3, function(t) list(tile = t + 4L, of = 9L, points = pts,
                                       labels = as.double(1:300),
                                       core = c(-Inf, -Inf, -Inf, Inf, Inf, Inf)))
  jobs[[2]]$points[3, 7] <- Inf
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  # A wave of the tiles 5 to 7: the second of them fails.
  expect_error(Tarnwick:::run_tiles(jobs, 0.05^2, TRUE, first = 5L, of = 9L),
               "tile 6 of 9 failed: point 7 .*non-finite z", class = "tarnwick_error_tile")
})

test_that("each worker gets its tile's points only, not the cloud", {
  skip_on_cran()
  set.seed(8)
  p <- matrix(runif(3 * 20000), ncol = 3)
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old))
  # The cloud and its labels take 640 kB; each of 4 tiles well under half.
  old_opt <- options(future.globals.maxSize = 300 * 1024, tarnwick.local_threads = FALSE)
  on.exit(options(old_opt), add = TRUE)
  expect_identical(labelled_keys(alpha_hull(p, radius = 0.04, tiles = 4)),
                   labelled_keys(alpha_hull(p, radius = 0.04)))
})

test_that("progress is reported per tile through progressr", {
  skip_if_not_installed("progressr")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  old_opt <- options(progressr.enable = TRUE)
  on.exit(options(old_opt), add = TRUE)
  n <- 0
  withCallingHandlers(
    alpha_hull(matrix(runif(3 * 2000), ncol = 3), radius = 0.1, tiles = 3),
    progression = function(p) if (identical(p$type, "update")) n <<- n + 1)
  expect_equal(n, 3)
})


test_that("the tiles' exterior is the hull's volume minus the interior, NA when both overflow", {
  # A cube of side 2 (volume 8) as the tiles' hull points.
  cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1))) * 2
  part <- function(interior, hull) list(interior = interior, hull = hull)
  v <- Tarnwick:::tile_volumes(list(part(1, cube[, 1:4]), part(2, cube[, 5:8])))
  expect_equal(v, c(exterior = 5, interior = 3), tolerance = 1e-12)
  # Rounding never makes it negative.
  expect_identical(Tarnwick:::tile_volumes(list(part(8 + 1e-12, cube)))[["exterior"]], 0)
  # A side of 1e103 overflows the hull's volume (1e309): a finite interior
  # leaves an infinite exterior, an infinite one an unknown exterior.
  big <- cube * 5e102
  expect_identical(Tarnwick:::tile_volumes(list(part(1, big))),
                   c(exterior = Inf, interior = 1))
  v <- Tarnwick:::tile_volumes(list(part(Inf, big)))
  expect_identical(v, c(exterior = NA_real_, interior = Inf))
  expect_false(anyNA(v[["interior"]]))
})

test_that("tiles on this process's threads are the plan's tiles, identical()", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  cases <- tile_clouds()
  cases$bunny <- bunny_case()
  run <- function(case, labels, threads, ...) {
    o <- options(tarnwick.local_threads = threads)
    on.exit(options(o))
    with_warnings(alpha_hull(case$points, radius = case$radius, labels = labels, volume = TRUE,
                             tiles = case$tiles, ...))
  }
  for (nm in names(cases)) {
    case <- cases[[nm]]
    n <- nrow(case$points)
    set.seed(3)
    labels <- sample(n) + 0.5
    labels[sample(n, n %/% 20)] <- NA
    # The same hull, labels and volumes, and the same warnings.
    expect_identical(run(case, labels, NULL), run(case, labels, FALSE), label = nm)
  }
  # To a file: the same bytes.
  dir <- tempfile("threads")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  case <- cases$blobs
  files <- file.path(dir, c("threads.ply", "plan.ply"))
  labels <- as.double(seq_len(nrow(case$points))) * 2
  a <- run(case, labels, NULL, filename = files[1])$value
  b <- run(case, labels, FALSE, filename = files[2])$value
  expect_identical(unclass(a)[names(a) != "path"], unclass(b)[names(b) != "path"])
  expect_identical(readBin(files[1], "raw", file.size(files[1])),
                   readBin(files[2], "raw", file.size(files[2])))
  expect_setequal(list.files(dir, all.files = TRUE, no.. = TRUE), basename(files))
})

test_that("a tile that fails on a thread is named as the plan's tiles name it", {
  err <- tryCatch(Tarnwick:::tile_failure(simpleError("tile 3: cannot open \"x\": denied."), 8),
                  error = identity)
  expect_s3_class(err, "tarnwick_error_tile")
  expect_identical(conditionMessage(err), "tile 3 of 8 failed: cannot open \"x\": denied.")
  expect_identical(err$tile, 3L)
  # Anything else goes on as it is.
  other <- simpleError("the spanning points are not columns of the points.")
  expect_identical(tryCatch(Tarnwick:::tile_failure(other, 8), error = identity), other)
})

test_that("Ctrl-C during tiles on threads: R gets control back, the next call is the same", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  set.seed(13)
  p <- matrix(runif(3 * 6000), ncol = 3)
  want <- alpha_hull(p, radius = 0.05, volume = TRUE, tiles = 6)
  # The companion's test hook: R's thread raises SIGINT once the given
  # number of jobs of the given run are done (run 2: the tiles).
  for (after in c(0L, 2L)) {
    o <- options(TarnwickGeometry.interrupt_hook = c(2L, after))
    got <- tryCatch(alpha_hull(p, radius = 0.05, volume = TRUE, tiles = 6),
                    interrupt = function(i) "interrupted")
    options(o)
    expect_identical(got, "interrupted")
    expect_identical(TarnwickGeometry:::threads_running(), 0L)
  }
  expect_identical(alpha_hull(p, radius = 0.05, volume = TRUE, tiles = 6), want)
})
