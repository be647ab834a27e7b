# alpha_hull(..., tiles = ): the cloud cut into tiles, each computed on its
# own (where the user's future::plan() puts it) and the owned parts joined.
#
# Why the union of the tiles' owned triangles is the one-call result.
# Let S be the cloud, r = sqrt(alpha), C a tile's core and S' its points:
# S' holds every point of S within 2r of C (and possibly more points of S).
# Take a triangle t whose lexicographically smallest corner a lies in C.
# Every ball B that decides about t has radius at most r and a on its
# sphere, so B lies in the closed ball of radius 2r around a, and S and S'
# agree inside B (points on its sphere included):
# - an interior cell (circumradius <= r) is a Delaunay cell of S iff it is
#   one of S': its circumball holds the same points of both;
# - t is regular in S with its interior cell on one side: that cell is a
#   cell of S' next to t. The cell on the other side in S' is exterior:
#   were it interior, it would be a cell of S next to t on the other side,
#   i.e. the exterior one. So t is regular in S', facing the same way;
# - t is singular in S (both cells exterior, empty smallest ball G of
#   radius <= r): G holds the same points in S', so t is a Delaunay facet
#   of S' and not attached there, and a cell next to it in S' that were
#   interior would be an interior cell of S next to it. So t is singular
#   in S';
# - the same three steps from S' to S show that t on the boundary of S' is
#   on the boundary of S.
# CGAL breaks ties (cospherical points) by a symbolic perturbation that
# depends only on the points' lexicographic order, so "the same points in B"
# decides the degenerate cases alike. The same argument gives the owned
# interior cells. With a margin of only r, B can reach points the tile lacks
# (the tests see the triangle sets differ then). The margin below adds to 2r
# the label map's tolerance: every point that compares equal to an owned
# corner (within 1e-9 on each axis) is in the tile too, in input order, so
# the tile's label map gives that corner the label the one call gives it.
# The rest pays for the rounding of sqrt and of the box bounds.
tile_margin <- function(alpha, pts) {
  scale <- if (length(pts)) max(abs(range(pts))) else 0
  2 * sqrt(alpha) * (1 + 1e-9) + 2e-9 + 8 * .Machine$double.eps * scale
}

# "auto" tiles clouds of at least this many points: below, a tile's fixed
# costs (a future, a worker's start) outweigh what it saves.
auto_min_points <- 2e5
# The sample the split and the memory model's tile sizes come from.
plan_sample <- 2e4

# A progressor of `k` steps when progressr is loaded: a user who reports
# progress (with_progress(), handlers(global = TRUE)) has loaded it, and
# loading it here would only set its options in the session.
progress_steps <- function(k) {
  if (isNamespaceLoaded("progressr")) progressr::progressor(steps = k)
}

tile_packages <- function() {
  missing <- c("future", "future.apply")[!vapply(c("future", "future.apply"),
                                                 requireNamespace, NA, quietly = TRUE)]
  if (length(missing)) {
    stop_arg(sprintf(
      "`tiles` needs the package%s %s: install %s (Debian: %s), or use tiles = NULL.",
      if (length(missing) == 1L) "" else "s", paste(missing, collapse = " and "),
      if (length(missing) == 1L) "it" else "them",
      paste0("r-cran-", missing, collapse = " ")))
  }
}

# The points of a source in the tiles of a split into about k tiles, from
# the sample: list(tiles, max, total), margin included.
# The planning looks at many counts, on a part of the sample (the tree
# that is used is made from all of it); where a tile has few sample points
# its largest is taken as the mean plus a tenth.
sample_tile_points <- function(scan, margin, size = 8000) {
  s <- scan$sample
  few <- if (ncol(s) > size) s[, seq(1, ncol(s), length.out = size), drop = FALSE] else s
  share <- scan$n / ncol(few)
  memo <- list()
  function(k) {
    key <- as.character(k)
    if (is.null(memo[[key]])) {
      tree <- TarnwickGeometry::tile_tree(few, margin, k, margin)
      sizes <- tree$tile_size
      total <- sum(sizes) * share
      big <- if (mean(sizes) < 400) 1.1 * total / length(sizes) else max(sizes) * share
      memo[[key]] <<- list(tiles = ncol(tree$core), max = big, total = total)
    }
    memo[[key]]
  }
}

# The points of given cores (6 x k) with their margins, from the sample,
# as sample_tile_points() counts those of a split.
core_points <- function(scan, cores, margin) {
  s <- scan$sample
  share <- scan$n / max(1, ncol(s))
  sizes <- vapply(seq_len(ncol(cores)), function(t) {
    lo <- cores[1:3, t] - margin
    hi <- cores[4:6, t] + margin
    sum(colSums(s >= lo & s <= hi) == 3)
  }, 0)
  function(k) list(tiles = ncol(cores), max = max(sizes) * share, total = sum(sizes) * share)
}

# The points of a source in a box (closed), with their labels: from a
# point file, or from LAS and LAZ files.
read_box <- function(source, labels, box) {
  if (is_las_source(source)) return(las_points(source, labels, box))
  TarnwickGeometry::read_point_file(source, labels, box)
}

# Boundary triangles per point at full density: the boundary of the points
# in a small box around the sample's median, counted where the box's own
# points decide it (the triangles owned by its inner half).
pilot_triangles <- function(source, labels, alpha, scan, margin) {
  s <- scan$sample
  if (scan$n < 5e4 || ncol(s) < 50) return(memory_model$triangles_per_point)
  mid <- apply(s, 1, stats::median)
  # Half the side of a box holding about 3e4 points, from the sample's
  # nearest points to the middle (Chebyshev distance).
  d <- sort(apply(abs(s - mid), 2, max))
  want <- max(2L, ceiling(3e4 * ncol(s) / scan$n))
  half <- d[min(length(d), want)]
  inner <- max(half / 2, margin)
  grow <- inner + margin
  box <- c(mid - grow, mid + grow)
  pts <- read_box(source, labels, box)
  if (ncol(pts$points) < 4L) return(memory_model$triangles_per_point)
  core <- c(mid - inner, mid + inner)
  share <- suppressWarnings(TarnwickGeometry::alpha_tile_indexed(
    pts$points, alpha, pts$labels, FALSE, core))
  inside <- sum(colSums(pts$points >= core[1:3] & pts$points < core[4:6]) == 3)
  if (!inside) return(memory_model$triangles_per_point)
  # A little above what was counted: the pilot is one sample of the cloud.
  min(memory_model$triangles_per_point, 1.25 * (length(share$corners) / 3) / inside + 0.01)
}

# The plan for `tiles`: the choice (tiles, points per tile, estimated
# peak) and the split, or tiles = 0 for the single call. Refuses, before
# anything large is allocated, what is estimated not to fit.
plan_tiles <- function(source, labels, alpha, tiles, output = "memory", scan = NULL,
                       memory = memory_available(), info = tile_info(source),
                       min_points = auto_min_points, cores = NULL) {
  if (is.null(scan)) scan <- TarnwickGeometry::scan_points(source, labels, plan_sample)
  n <- scan$n
  margin <- tile_margin(alpha, c(scan$lower, scan$upper))
  if (!is.finite(margin) || n < 2) margin <- 0
  # The pilot costs a pass over the source: only when the result's size
  # matters, its most being a fair share of the memory.
  tau <- memory_model$triangles_per_point
  if (n >= min_points && !is.na(memory) &&
      (session_peak(n, tau, output) > 0.2 * memory_model$headroom * memory ||
       (output == "file" && n >= 2e7))) {
    tau <- pilot_triangles(source, labels, alpha, scan, margin)
  }
  # Cores given (a catalog's chunks) are counted as they are.
  if (!is.null(cores)) margin <- max(margin, attr(cores, "buffer") %||% 0)
  tile_points <- if (is.null(cores)) sample_tile_points(scan, margin) else core_points(scan, cores, margin)
  if (!is.null(cores)) tiles <- ncol(cores)
  choice <- choose_tiles(n, tile_points, info$workers, memory, tau, output, info$local,
                         memory_options()$worker_memory %||% NA, info$in_process, info$forked,
                         tiles, min_points)
  choice$margin <- margin
  choice$scan <- scan
  choice$memory <- memory
  auto <- identical(tiles, "auto")
  guard_memory(choice, memory,
               if (choice$tiles == 0L) paste("One call on", points_text(n))
               else sprintf("%d tiles of about %s points (%d at a time)", choice$tiles,
                            format(round(choice$points), big.mark = ","), choice$at_once),
               output)
  if (choice$tiles > 0L) {
    choice$tree <- if (is.null(cores)) {
      TarnwickGeometry::tile_tree(scan$sample, margin, choice$tiles, margin)
    } else {
      list(core = unname(cores))
    }
  }
  if (!is.null(choice$tree) && ncol(choice$tree$core) < 2L) choice$tiles <- 0L
  if (auto && (n >= min_points || choice$tiles > 0L)) {
    message(sprintf(
      "tiles = \"auto\": %s, estimated peak %s of %s available.",
      if (choice$tiles == 0L) sprintf("one call on %s points", format(n, big.mark = ","))
      else sprintf("%d tiles of about %s points each (margin %s), %d at a time", choice$tiles,
                   format(signif(choice$points, 2), big.mark = ",", scientific = FALSE),
                   format(margin, digits = 3), choice$at_once),
      gb_text(choice$peak), if (is.na(memory)) "an unknown amount" else gb_text(memory)))
  }
  choice
}

gb_text <- function(b) sprintf("%.1f GB", b / 1e9)

# A new folder for the store and the parts, in work_base() (R/workers.R).
work_dir <- function(filename = NULL) {
  name <- if (is.null(filename)) "tarnwick-tiles-" else paste0(".", basename(filename), ".tiles-")
  path <- tempfile(name, tmpdir = work_base(filename))
  if (!dir.create(path, showWarnings = FALSE)) {
    stop_arg(sprintf("cannot create the folder \"%s\" for the tiles.", path),
             class = "tarnwick_error_file")
  }
  path
}

# The tiles of a plan: the cloud is written once into a store, and each
# worker reads its own tile's points from it; LAS and LAZ files need no
# store, each worker reads its box from them. A worker that cannot see the
# store or the files (`sight`, R/workers.R) gets its tile's points sent
# instead. With `filename`, each worker writes its owned triangles to a
# part file and the parts are joined into one PLY file.
tiled_alpha_hull <- function(source, labels, alpha, volume, choice, filename = NULL,
                             fun = run_tile,
                             sight = worker_sight(work_base(filename),
                                                  if (is_las_source(source)) source$files)) {
  if (is.matrix(source) && use_threads()) {
    return(threaded_alpha_hull(source, labels, alpha, volume, choice, filename))
  }
  need_folder(sight, filename)
  info <- plan_info()
  dir <- work_dir(filename)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  scan <- choice$scan
  tree <- choice$tree
  k <- ncol(tree$core)
  margin <- choice$margin
  las <- is_las_source(source)
  store <- if (!las) TarnwickGeometry::write_tile_store(
    source, labels, tree, scan$lower, scan$upper, margin, file.path(dir, "points.store"))
  shared <- isTRUE(sight$folder)
  job_of <- function(t) {
    runs <- if (!las) TarnwickGeometry::tile_runs(store, tree, t, margin)
    job <- list(tile = t, of = k, store = if (!las) list(path = store$path, width = store$width),
                runs = runs, core = tree$core[, t], margin = margin, span = scan$span,
                las = if (las) list(source = source, labels = labels),
                # Where the workers see the folder, they write their shares
                # there: the session reads the files faster than it would
                # receive the same bytes.
                part = if (shared) file.path(dir, sprintf("part-%06d", t)))
    if (las && !isTRUE(sight$files)) {
      job[c("points", "labels", "index")] <- las_tile_points(job)[c("points", "labels", "index")]
      job$las <- NULL
    } else if (!las && !shared) {
      own <- TarnwickGeometry::store_tile(store, runs, job$core, margin, scan$span)
      job$points <- own$points
      job$labels <- own$labels
      job$store <- NULL
    }
    job
  }
  progress <- progress_steps(k)
  # Tiles go out in waves of as many as fit at once; within a wave, each
  # worker takes the next tile as it finishes.
  wave <- if (choice$at_once < info$workers) choice$at_once else k
  parts <- vector("list", k)
  for (first in seq(1L, k, by = wave)) {
    tiles <- seq(first, min(k, first + wave - 1L))
    jobs <- lapply(tiles, job_of)
    parts[tiles] <- run_tiles(jobs, alpha, volume, fun = fun, progress = progress, first = first,
                              of = k)
    rm(jobs)
  }
  if (!is.null(filename)) return(join_parts(parts, filename, alpha, scan$n, volume))
  triangles <- if (shared) sum(vapply(parts, `[[`, 0, "triangles")) else
    sum(as.double(lengths(lapply(parts, `[[`, "corners"))))
  if (!triangles) {
    warning("No facets found in alpha shape", call. = FALSE)
    return(list(vertices = matrix(0, 3, 0), vertex_labels = numeric(0), volume = NULL))
  }
  vol <- if (volume) tile_volumes(parts)
  joined <- if (shared) {
    TarnwickGeometry::join_parts(vapply(parts, `[[`, "", "part"))
  } else {
    join_tiles(parts)
  }
  rm(parts)
  # The volumes ride on the vertices, as in the single call's result. Set
  # while the matrix has its one reference, R does not copy it (at 1e7
  # points, 2.8 GB).
  if (!is.null(vol)) attr(joined$vertices, "volume") <- vol
  joined$volume <- vol
  joined
}

# Exterior cells on the convex hull can span the whole cloud, so the
# exterior is the hull's volume minus the interior: equal to the one
# call's up to rounding (relative to the hull's volume). The hull is that
# of the tiles' hull points. Computed natively, as the threaded tiles
# compute it.
tile_volumes <- function(parts) {
  TarnwickGeometry::tile_volumes(vapply(parts, `[[`, 0, "interior"),
                                 do.call(cbind, lapply(parts, `[[`, "hull")))
}

# One tile, on a worker: its points read from the store or the files, or
# sent in the job; back come each used vertex once with the triangles'
# corners as indices into them, or a summary of the part file it wrote.
# Errors name the tile and keep the message. An interrupt (a terminal's
# Ctrl-C reaches the workers too) ends the tile with an error as well: a
# worker that drops it sends no value, and its future never resolves.
run_tile <- function(job, alpha, volume, progress = NULL) {
  res <- tryCatch({
    sigint_hook()
    gone <- unseen_text(c(if (is.null(job$points)) c(job$store$path, job$las$source$files),
                          if (!is.null(job$part)) dirname(job$part)))
    if (!is.null(gone)) stop(gone, call. = FALSE)
    if (!is.null(job$las) && is.null(job$points)) {
      job[c("points", "labels", "index")] <- las_tile_points(job)[c("points", "labels", "index")]
    }
    if (is.null(job$points)) {
      TarnwickGeometry::alpha_tile_store(job$store, job$runs, job$core, job$margin, job$span,
                                         alpha, volume, job$part)
    } else if (is.null(job$part)) {
      TarnwickGeometry::alpha_tile_indexed(job$points, alpha, job$labels, volume, job$core)
    } else {
      las_tile(job, alpha, volume)
    }
  },
    # A file that could not be written (a full disk) stays a file error.
    error = function(e) stop(tile_error(job$tile, job$of, conditionMessage(e),
                                        if (inherits(e, "tarnwick_error_file")) "tarnwick_error_file")),
    interrupt = function(e) stop(tile_error(job$tile, job$of, "interrupted")))
  if (!is.null(progress)) progress()
  res
}

worker_tile <- function(job, alpha, volume, progress = NULL) {
  utils::getFromNamespace("run_tile", "Tarnwick")(job, alpha, volume, progress)
}

# A native error that names a tile by its number ("tile 3: ..."), as that
# tile's error (a file error stays one); any other as it is.
tile_failure <- function(e, of) {
  hit <- numbered_failure(conditionMessage(e), "tile")
  if (is.null(hit)) stop(e)
  stop(tile_error(hit$number, of, hit$message,
                  if (inherits(e, "tarnwick_error_file")) "tarnwick_error_file"))
}

# A native error that names its tile or group by number ("<word> 3: ..."):
# that number and the rest of the message, or NULL.
numbered_failure <- function(msg, word) {
  hit <- regmatches(msg, regexec(sprintf("^%s ([0-9]+): (.*)$", word), msg))[[1]]
  if (length(hit) == 3L) list(number = as.integer(hit[2]), message = hit[3])
}

tile_error <- function(tile, of, message, class = NULL) {
  tarnwick_condition(c("tarnwick_error_tile", class),
                     sprintf("tile %d of %d failed: %s", tile, of, message), tile = tile)
}

# The tiles through future.apply, one future each (workers take the next
# tile as they finish). A worker that dies or a future that cannot deliver
# raises future's own error, which names the future's label: the tile.
run_tiles <- function(jobs, alpha, volume, fun = run_tile,
                      progress = progress_steps(length(jobs)), first = 1L,
                      of = length(jobs)) {
  k <- of
  # The workers find run_tile() in their own copy of the package: sent, it
  # would take along every function of the package it calls.
  if (identical(fun, run_tile)) fun <- worker_tile
  tryCatch(
    future.apply::future_lapply(jobs, fun, alpha = alpha, volume = volume, progress = progress,
                                future.chunk.size = 1, future.seed = NULL,
                                future.label = paste0("Tarnwick tile %d+", first - 1L),
                                future.packages = "Tarnwick"),
    # One handler: an error raised again from a first handler would be
    # caught by the next one of the same tryCatch().
    error = function(e) {
      if (inherits(e, "tarnwick_error_tile")) stop(e)
      msg <- conditionMessage(e)
      hit <- regmatches(msg, regexec("Tarnwick tile ([0-9]+)[+]([0-9]+)", msg))[[1]]
      tile <- if (length(hit) == 3L) as.integer(hit[2]) + as.integer(hit[3]) else NA_integer_
      if (is.na(tile)) {
        stop(tarnwick_condition("tarnwick_error_tile", paste("a tile failed:", msg), tile = NA))
      }
      stop(tile_error(tile, k, msg))
    })
}

# The tiles' triangles in one list, every tile's regular ones first and then
# every tile's singular ones, as the single call lists them: expanded
# natively from the indexed shares, straight into the result.
join_tiles <- function(parts) TarnwickGeometry::join_tiles(parts)

# ---- tiles and groups on threads of this process ----------------------------
#
# Where the user's plan keeps the work on this machine (plan(sequential),
# multisession, multicore, callr, a cluster of localhost workers) and the
# points are in memory, the tiles and the groups run on threads of this
# process (TarnwickGeometry's alpha_tiles() and
# alpha_hull_groups_threaded()): no store, no worker processes, no sending.
# The results are identical to the plan's (the same tiles and groups,
# computed alike). options(tarnwick.local_threads = FALSE) keeps the plan's
# workers instead, for comparing the two.

use_threads <- function() {
  !isFALSE(getOption("tarnwick.local_threads")) &&
    (!requireNamespace("future", quietly = TRUE) || plan_info()$local)
}

# What the planner is told of the threads: as many workers as threads, in
# this process.
thread_info <- function() {
  list(workers = TarnwickGeometry::thread_count(), local = TRUE, in_process = TRUE,
       forked = FALSE)
}

tile_info <- function(source) {
  if (is.matrix(source) && use_threads()) thread_info() else plan_info()
}

# The tiles of a plan on threads, for points in memory: the joined result,
# or with `filename` the parts joined into that file. As many tiles at once
# as the plan allows.
threaded_alpha_hull <- function(pts, labels, alpha, volume, choice, filename = NULL) {
  tree <- choice$tree
  k <- ncol(tree$core)
  threads <- max(1L, min(TarnwickGeometry::thread_count(), choice$at_once))
  p <- progress_steps(k)
  progress <- if (!is.null(p)) function(amount) p(amount = amount)
  parts <- if (!is.null(filename)) {
    dir <- work_dir(filename)
    on.exit(unlink(dir, recursive = TRUE), add = TRUE)
    file.path(dir, sprintf("part-%06d", seq_len(k)))
  }
  res <- tryCatch(
    TarnwickGeometry::alpha_tiles(pts, labels, alpha, volume, tree, choice$margin,
                                  choice$scan$span, threads, parts, progress),
    tarnwick_error = function(e) tile_failure(e, k))
  if (!is.null(filename)) return(join_parts(res, filename, alpha, choice$scan$n, volume))
  if (!length(res$vertex_labels)) {
    warning("No facets found in alpha shape", call. = FALSE)
    return(list(vertices = matrix(0, 3, 0), vertex_labels = numeric(0), volume = NULL))
  }
  # (The volumes ride on the vertices, set natively: here, setting them
  # would copy the matrix.)
  list(vertices = res$vertices, vertex_labels = res$vertex_labels,
       volume = attr(res$vertices, "volume"))
}
