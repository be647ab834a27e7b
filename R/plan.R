# The memory model behind tiles = "auto" and the check of a single call:
# the peak each choice is estimated to need, from bytes per point and per
# boundary triangle measured on this code (bench/memory-model.R: 1e6
# uniform points, volume = TRUE, small radius and r = 0.02), against the
# memory available to the processes that would run it.
memory_model <- list(
  # The single call's process beyond its input: the triangulation with its
  # ranks (about 570 bytes per point) and the result and its surface.
  single_point = 600, single_triangle = 50,
  # A tile's worker: the same computation on the tile's points, plus the
  # points read from the store (40 bytes each, twice while they are sorted).
  tile_point = 680, tile_triangle = 60,
  # An R worker process with the packages loaded; a forked worker shares
  # its parent's pages until it writes them.
  worker = 150e6, forked_worker = 60e6,
  # The calling session: the tiles' compact shares (12 bytes per triangle
  # and 32 per vertex, about one vertex per two triangles) held until the
  # join, and the joined result (9 coordinates and 3 labels per triangle).
  share_triangle = 28, result_triangle = 96,
  # Writing the store (chunk buffers); the seam table of the file join
  # takes about 64 bytes per vertex near the cores' sides.
  session = 200e6, seam_vertex = 64,
  # alpha_wrap() at its default radius and offset, beyond its input
  # (bench/scans.R: peak RSS above the session holding the points, 328
  # bytes per point at 1e5 points of a noisy blob, 360 at 1e6).
  wrap_point = 400,
  # At most this share of the memory available is planned for.
  headroom = 0.85,
  # The most triangles per point of a uniform cloud (at radii below the
  # spacing; 2.9 measured), for when no estimate is made.
  triangles_per_point = 3
)

# The single call's relative cost per point, growing slowly with the
# points (caches): 1e5 points 6.3 us, 1e6 5.6-6.7, 3e6 7.2 measured.
point_seconds <- function(p) 5.6e-6 * (1 + 0.15 * log10(pmax(p, 1e5) / 1e5))

# Bytes the memory model expects of each choice.
single_peak <- function(n, tau, output = "memory", m = memory_model) {
  n * (m$single_point + tau * m$single_triangle) +
    if (output == "file") n * tau * m$result_triangle else 0
}

tile_worker_peak <- function(p, tau, forked = FALSE, in_process = FALSE, m = memory_model) {
  # A tile's boundary has the cloud's triangles per point, and at least a
  # tenth of one in the planning.
  p * (m$tile_point + max(tau, 0.1) * m$tile_triangle) +
    if (in_process) 0 else if (forked) m$forked_worker else m$worker
}

session_peak <- function(n, tau, output, m = memory_model) {
  m$session + if (output == "memory") n * tau * (m$share_triangle + m$result_triangle) else 0
}

# The choice of "auto" (or the check of a given tile count): a list with
# `tiles` (0 for the single call), `at_once` (tiles computed at the same
# time), `points` (points per tile, the largest), `peak` (bytes, summed
# over the processes on this machine), `seconds` (the model's estimate),
# and `fits`. Everything the choice depends on is an argument:
#   n            points in the cloud
#   tile_points  function(k): list(tiles, max, total) for a split into
#                about k tiles (points per tile, margin included)
#   workers      the plan's worker count (1 for plan(sequential))
#   memory       bytes available on this machine (NA: unknown, no limit)
#   tau          boundary triangles per point expected in the result
#   output       "memory" (an R object) or "file"
#   local        whether the workers run on this machine
#   worker_memory  bytes available to each worker elsewhere (NA: as here)
#   in_process   the tiles run in this session (plan(sequential))
#   tiles        "auto", NULL (the single call) or a number of tiles
choose_tiles <- function(n, tile_points, workers, memory, tau, output = "memory", local = TRUE,
                         worker_memory = NA, in_process = workers <= 1, forked = FALSE,
                         tiles = "auto", min_points = auto_min_points, m = memory_model) {
  limit <- if (is.na(memory)) Inf else m$headroom * memory
  per_worker <- if (local) Inf else if (is.na(worker_memory)) limit else m$headroom * worker_memory
  one <- list(tiles = 0L, at_once = 1L, points = n,
              peak = single_peak(n, tau, output, m) + m$session,
              seconds = n * point_seconds(n))
  one$fits <- one$peak <= limit
  if (is.null(tiles)) return(one)
  workers <- max(1L, as.integer(min(workers, 1e4)))
  # A split into about k tiles, with as many at once as fit (at most one
  # per worker): more at once never costs time, so only memory limits it.
  evaluate <- function(k, at_most = workers) {
    tp <- tile_points(k)
    worker <- tile_worker_peak(tp$max, tau, forked, in_process, m)
    # The seam table of the file join: the vertices near the cores' sides.
    session <- session_peak(n, tau, output, m) +
      if (output == "file") m$seam_vertex * tau / 2 * max(0, tp$total - n) else 0
    room <- if (local) floor((limit - session) / worker) else Inf
    at_once <- as.integer(max(1, min(at_most, tp$tiles, room)))
    rounds <- ceiling(tp$tiles / at_once)
    peak <- session + if (local) at_once * worker else 0
    list(tiles = as.integer(tp$tiles), at_once = at_once, points = tp$max, peak = peak,
         seconds = rounds * tp$max * point_seconds(tp$max) + n * 0.15e-6 + tp$tiles * 0.01,
         fits = peak <= limit && worker <= per_worker)
  }
  if (!identical(tiles, "auto")) return(evaluate(tiles))
  if (n < min_points && one$fits) return(one)
  best <- if (one$fits) one
  # Candidates: one round on 2 to all workers, whole rounds on all of
  # them, and counts in between for when fewer fit at once. The model's
  # time falls with more workers and rises with the overlap of small
  # tiles, so fewer, larger tiles can win when the margin is wide.
  smallest <- max(1, min_points / 10)
  top <- max(2, floor(n / smallest))
  ks <- c(seq_len(workers), workers * c(2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128),
          round(2^seq(1, log2(top), by = 0.5)))
  ks <- sort(unique(ks[ks >= 2 & ks <= top]))
  for (k in ks) {
    # No split does better than the points shared out without overlap.
    bound <- ceiling(k / workers) * (n / k) * point_seconds(n / k) + n * 0.15e-6 + k * 0.01
    if (!is.null(best) && bound >= best$seconds) next
    ch <- evaluate(k)
    if (ch$tiles < 2L) next
    if (ch$fits && (is.null(best) || ch$seconds < best$seconds)) best <- ch
  }
  if (is.null(best)) {
    # Nothing fits: the smallest estimate, for the error.
    best <- evaluate(top, 1L)
    if (one$peak < best$peak) best <- one
  }
  best
}

# The memory available on this machine in bytes: the option
# tarnwick.memory, else MemAvailable of /proc/meminfo; NA when unknown.
memory_available <- function() {
  opt <- memory_options()$memory
  if (!is.null(opt)) return(opt)
  info <- tryCatch(readLines("/proc/meminfo", n = 5L, warn = FALSE), error = function(e) NULL,
                   warning = function(w) NULL)
  hit <- grep("^MemAvailable:", info, value = TRUE)
  if (!length(hit)) return(NA_real_)
  as.double(gsub("[^0-9]", "", hit)) * 1024
}

# The options the memory guard reads, checked: a memory is NULL (this
# machine's) or a single positive number of bytes, the switch TRUE or
# FALSE (or NULL, on).
memory_options <- function() {
  bytes <- function(name) {
    x <- getOption(name)
    if (is.null(x)) return(NULL)
    if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x <= 0) {
      stop_arg(sprintf(
        "options(%s = ) must be a single positive number of bytes, e.g. options(%s = 8e9), or NULL for %s; it is %s.",
        name, name, if (name == "tarnwick.memory") "this machine's available memory" else "the same as here",
        describe_value(x)))
    }
    as.double(x)
  }
  check <- getOption("tarnwick.check_memory")
  if (!is.null(check) && !(isTRUE(check) || isFALSE(check))) {
    stop_arg(sprintf(
      "options(tarnwick.check_memory = ) must be TRUE, FALSE (to run whatever the estimate) or NULL, not %s.",
      describe_value(check)))
  }
  list(memory = bytes("tarnwick.memory"), worker_memory = bytes("tarnwick.worker_memory"),
       check = !isFALSE(check))
}

# What the user's plan is: how many workers, whether they run on this
# machine (for the threads and the memory planned here), in this session,
# or forked from it. Whether they see the session's files is asked of them
# (R/workers.R), not inferred from this.
plan_info <- function() {
  # Without future (a suggested package) everything runs in this session.
  if (!requireNamespace("future", quietly = TRUE)) {
    return(list(workers = 1L, local = TRUE, in_process = TRUE, forked = FALSE))
  }
  strategy <- future::plan()
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) workers <- 1L
  in_process <- inherits(strategy, c("sequential", "uniprocess"))
  forked <- inherits(strategy, "multicore") && workers > 1L
  local <- in_process || inherits(strategy, c("multicore", "multisession", "callr"))
  if (!local && inherits(strategy, "cluster")) {
    hosts <- formals(strategy)$workers
    hosts <- tryCatch(eval(hosts), error = function(e) NULL)
    if (inherits(hosts, "cluster")) hosts <- vapply(hosts, function(w) as.character(w$host %||% "?"), "")
    local <- is.numeric(hosts) ||
      (is.character(hosts) && all(hosts %in% c("localhost", "127.0.0.1", Sys.info()[["nodename"]])))
  }
  list(workers = if (in_process) 1L else as.integer(workers), local = local, in_process = in_process,
       forked = forked)
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# The refusal when the estimate exceeds what is available: before anything
# large is allocated, with the estimate, the memory and what to do.
stop_memory <- function(choice, memory, what, output) {
  gb <- function(b) sprintf("%.1f GB", b / 1e9)
  advice <- c(
    if (output == "memory") "give `filename =` to write the result to a file instead of holding it",
    if (output == "wrap") {
      "wrap a subsample (a wrap needs far fewer points than an alpha shape) or free memory"
    } else if (choice$tiles == 0L) "use tiles = \"auto\"" else "use fewer workers or free memory",
    "set options(tarnwick.check_memory = FALSE) to run anyway")
  stop(tarnwick_condition("tarnwick_error_memory", sprintf(
    "%s is estimated to need %s at its peak, but %s is available: %s.",
    what, gb(choice$peak), gb(memory), paste(advice, collapse = "; or ")),
    estimate = choice$peak, available = memory))
}

check_memory_enabled <- function() memory_options()$check

# The one memory guard: refuses a choice estimated not to fit, before
# anything large is allocated (unless the check is off, or the memory
# unknown).
guard_memory <- function(choice, memory, what, output) {
  if (check_memory_enabled() && !choice$fits && !is.na(memory)) {
    stop_memory(choice, memory, what, output)
  }
  invisible(choice)
}

points_text <- function(n) sprintf("%s points", format(n, big.mark = ",", scientific = FALSE))

# A sweep: one triangulation, and a result per value, all held at once.
sweep_choice <- function(n, k, memory, m = memory_model) {
  tau <- m$triangles_per_point
  peak <- single_peak(n, tau, m = m) + (k - 1) * n * tau * m$result_triangle + m$session
  list(tiles = 0L, peak = peak, fits = is.na(memory) || peak <= m$headroom * memory)
}

# Groups: each batch (or the largest group) computed as a single call, as
# many at once as the plan runs on this machine, and the session holding
# the results (none with `filename`: one batch at a time).
groups_choice <- function(sizes, tiled, memory, output, info = plan_info(), m = memory_model) {
  tau <- m$triangles_per_point
  plain <- sizes[!tiled]
  batch <- if (length(plain)) max(max(plain), min(sum(as.double(plain)), group_batch_points)) else 0
  at_once <- if (info$local) min(info$workers, length(plain)) else 0
  worker <- single_peak(batch, tau, m = m) +
    if (info$in_process) 0 else if (info$forked) m$forked_worker else m$worker
  peak <- m$session + at_once * worker +
    if (output == "memory") sum(as.double(sizes)) * tau * m$result_triangle else 0
  list(tiles = 0L, peak = peak, fits = is.na(memory) || peak <= m$headroom * memory)
}
