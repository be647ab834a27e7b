# The tiled mode against the single call and against the floors: uniform
# points in the unit cube at the small and the closed alpha of inputs.R
# (and r = 0.02, 0.005 on request), one R process per run, with the peak
# resident memory of all its processes (master and workers) added up.
#
#   Rscript bench/tiles.R            1e6 points
#   BENCH_FULL=1 Rscript ...         also 1e7 (the single call there only with
#                                    BENCH_SINGLE_1E7=1: 85 s and 6.4 GB)
#   BENCH_REPS=N                     runs per configuration (default 2)
#   BENCH_N=n                        only this size (e.g. 1e5 for a quick try)
#   BENCH_RADII=small,closed         only these radii (small, closed, 0.02,
#                                    0.005; default small and closed)
#   BENCH_MAX_MB=m                   stop a run whose processes pass m MB in all
#                                    (default 20000: the machine has no swap)
#
# Heavy: on a shared machine run it under a lock such as flock(1)
# (make bench-tiles BENCH_LOCK=file does). Writes bench/build/tiles.md, which
# bench/RESULTS.md quotes.
#
# Each table row also gives its time against two floors. The floor: CGAL's
# Delaunay triangulation of the same points alone, in C++ (floor.cpp, built
# here as run.R builds it), whose peak is that program's whole peak RSS.
# The parallel floor: the same triangulation of the tiles the row's call
# chose (its plan, written out by the run), every tile in a process of its
# own, all at once (floor-parallel.cpp); and the same tiles one after the
# other. The runs of all configurations and the floors are interleaved rep
# by rep; each row carries the 1-minute load average when its runs started.
args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
source(file.path(bench_dir, "inputs.R"))
build <- file.path(bench_dir, "build")
dir.create(file.path(build, "data"), recursive = TRUE, showWarnings = FALSE)
pkg_lib <- Sys.getenv("BENCH_LIB", file.path(build, "lib"))
reps <- as.integer(Sys.getenv("BENCH_REPS", "2"))
full <- nzchar(Sys.getenv("BENCH_FULL")) && Sys.getenv("BENCH_FULL") != "0"
cores <- parallel::detectCores()
rscript <- file.path(R.home("bin"), "Rscript")
source(file.path(bench_dir, "programs.R"))
build_programs(c("floor", "floor-parallel"))

# One configuration in a child R process: prints key=value lines. `mode`:
# "threads" (this process's threads, as many as `workers`), "plan" (the
# plan's workers: plan(sequential) for 1, else multisession). The plan of
# the tiles, when there are tiles, goes to `tiles_file` for the parallel
# floor: "k s", the spanning points' numbers (from 0), each tile's core
# grown by the margin.
child <- '
args <- commandArgs(trailingOnly = TRUE)
source(file.path(Sys.getenv("BENCH_DIR"), "inputs.R"))
pts <- read_points(args[1]); alpha <- as.numeric(args[2])
workers <- as.integer(args[3]); tiles <- args[4]; mode <- args[5]; tiles_file <- args[6]
suppressPackageStartupMessages({library(Tarnwick); library(future)})
if (mode == "threads") {
  options(tarnwick.threads = workers)
  plan(sequential)
} else {
  options(tarnwick.local_threads = FALSE)
  if (workers == 1L) plan(sequential) else plan(multisession, workers = workers)
}
chosen <- new.env()
for (f in c("threaded_alpha_hull", "tiled_alpha_hull")) {
  suppressMessages(trace(f, where = asNamespace("Tarnwick"), print = FALSE,
                         tracer = quote(assign("choice", choice, envir = chosen))))
}
p <- t(pts); rm(pts); invisible(gc())
tiles <- if (tiles == "none") NULL else if (tiles == "auto") "auto" else as.integer(tiles)
# The first call also loads the packages into the workers; a session pays
# that once, so the second call is the one reported as the run time.
t0 <- Sys.time()
h <- withCallingHandlers(alpha_hull(p, alpha = alpha, volume = TRUE, tiles = tiles),
                         message = function(m) cat("plan:", conditionMessage(m)))
cold <- as.numeric(difftime(Sys.time(), t0, units = "secs"))
# (Past 3e7 points one call only: the start is a small part of it.)
if (!is.null(tiles) && nrow(p) <= 3e7) {
  rm(h); invisible(gc())
  t0 <- Sys.time()
  h <- alpha_hull(p, alpha = alpha, volume = TRUE, tiles = tiles)
}
s <- as.numeric(difftime(Sys.time(), t0, units = "secs"))
key <- h$vertex_labels
ch <- chosen$choice
k <- if (is.null(ch)) 0L else ncol(ch$tree$core)
if (k > 0L) {
  box <- rbind(ch$tree$core[1:3, , drop = FALSE] - ch$margin,
               ch$tree$core[4:6, , drop = FALSE] + ch$margin)
  span <- ch$scan$span[4, ] - 1
  writeLines(c(sprintf("%d %d", k, length(span)), paste(sprintf("%.0f", span), collapse = " "),
               apply(box, 2, function(b) paste(sprintf("%.17g", b), collapse = " "))), tiles_file)
}
cat(sprintf("seconds=%.3f cold=%.3f facets=%d interior=%.17g exterior=%.17g labelsum=%.17g tiles=%d at_once=%d\n",
            s, cold, ncol(h$vertices) / 3, h$volume[["interior"]], h$volume[["exterior"]],
            sum(as.double(key)), k, if (k > 0L) as.integer(ch$at_once) else 0L))
'
child_file <- file.path(build, "tiles-child.R")
writeLines(child, child_file)

max_kb <- 1024 * as.numeric(Sys.getenv("BENCH_MAX_MB", "20000"))

# Runs a command in its own session and samples the summed RSS of the
# session's processes every 0.2 s; a session past max_kb is stopped (its
# own process group only) before the machine runs out of memory.
load_average <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])

run <- function(path, alpha, workers, tiles, mode, tiles_file) {
  out <- tempfile()
  load <- load_average()
  cmd <- sprintf(paste(
    "setsid %s --vanilla %s %s %s %d %s %s %s > %s 2>&1 & pid=$!; peak=0;",
    "while kill -0 $pid 2>/dev/null; do",
    "s=$(ps -o rss= -s $pid 2>/dev/null | awk '{t+=$1} END {print t+0}');",
    "[ \"$s\" -gt \"$peak\" ] && peak=$s;",
    "[ \"$s\" -gt %.0f ] && { kill -9 -$pid; echo stopped_over_limit >> %s; };",
    "sleep 0.2; done; wait $pid; echo peak_kb=$peak"),
    rscript, shQuote(child_file), shQuote(path), format(alpha, digits = 17), workers, tiles,
    mode, shQuote(tiles_file), shQuote(out), max_kb, shQuote(out))
  peak <- system2("sh", c("-c", shQuote(cmd)), stdout = TRUE,
                  env = c(paste0("R_LIBS=", paste(c(pkg_lib, .libPaths()), collapse = ":")),
                          paste0("BENCH_DIR=", bench_dir), "OMP_NUM_THREADS=1"))
  lines <- readLines(out)
  for (l in grep("^plan:", lines, value = TRUE)) message(l)
  line <- grep("^seconds=", lines, value = TRUE)
  if (length(line) != 1) {
    message(paste(lines, collapse = "\n"))
    return(NULL)
  }
  kv <- strsplit(strsplit(line, " ")[[1]], "=")
  kv <- stats::setNames(vapply(kv, `[`, "", 2), vapply(kv, `[`, "", 1))
  c(as.list(kv), peak_mb = as.numeric(sub("peak_kb=", "", peak[length(peak)])) / 1024,
    load = load)
}

# The parallel floor of a plan's tiles (all at once, or one after the
# other): seconds, the slowest tile, and what the tiles' triangulations
# added to memory.
run_parallel_floor <- function(path, tiles_file, sequential = FALSE, at_once = 0L) {
  out <- system2(program_path("floor-parallel"),
                 c(shQuote(path), shQuote(tiles_file),
                   if (sequential) "--sequential" else c("--at-once", at_once)),
                 stdout = TRUE)
  kv <- strsplit(strsplit(grep("^n=", out, value = TRUE), " ")[[1]], "=")
  kv <- stats::setNames(as.numeric(vapply(kv, `[`, "", 2)), vapply(kv, `[`, "", 1))
  as.list(kv)
}

# The floor on the same points: seconds and its whole peak RSS.
run_floor <- function(path) {
  tf <- tempfile()
  out <- system2("/usr/bin/time", c("-v", "-o", tf, program_path("floor"), path), stdout = TRUE)
  rss <- as.numeric(sub(".*: ", "", grep("Maximum resident set size", readLines(tf), value = TRUE)))
  unlink(tf)
  kv <- strsplit(strsplit(grep("^n=", out, value = TRUE), " ")[[1]], "=")
  kv <- stats::setNames(vapply(kv, `[`, "", 2), vapply(kv, `[`, "", 1))
  list(seconds = as.numeric(kv[["seconds"]]), peak_mb = rss / 1024)
}

configs <- function(n) {
  cf <- function(label, workers, tiles, mode = "threads") {
    list(label = label, workers = as.integer(workers), tiles = as.character(tiles), mode = mode)
  }
  one <- list(cf("single call", 1, "none"))
  threads <- list(cf(sprintf("%d threads, auto", cores), cores, "auto"),
                  cf(sprintf("%d threads, %d tiles", cores, cores), cores, cores),
                  cf(sprintf("1 thread, %d tiles", cores), 1, cores))
  # Past some 3e7 points the single call does not fit this machine (the
  # planner refuses it): "auto" alone.
  if (n > 3e7) return(threads[1])
  if (n > 1e6) {
    return(c(if (env_on("BENCH_SINGLE_1E7")) one, threads[1:2]))
  }
  c(one, threads, list(
    cf(sprintf("%d workers (multisession), auto", cores), cores, "auto", "plan"),
    cf(sprintf("1 worker (sequential), %d tiles, the store", cores), 1, cores, "plan")))
}
env_on <- function(name) nzchar(Sys.getenv(name)) && Sys.getenv(name) != "0"

rows <- list()
sizes <- if (nzchar(Sys.getenv("BENCH_N"))) as.numeric(Sys.getenv("BENCH_N")) else if (full) c(1e6, 1e7) else 1e6
for (n in sizes) {
  pts <- gen_cube(n)
  path <- file.path(build, "data", sprintf("cube_%d.bin", n))
  write_points(pts, path)
  rm(pts)
  h <- n^(-1 / 3)
  all_radii <- c(small = 0.9 * h, closed = 10 * h, `0.02` = 0.02, `0.005` = 0.005)
  radii <- all_radii[if (nzchar(Sys.getenv("BENCH_RADII"))) {
    strsplit(Sys.getenv("BENCH_RADII"), ",")[[1]]
  } else c("small", "closed")]
  for (rn in names(radii)) {
    r <- radii[[rn]]
    alpha <- r^2
    cfs <- configs(n)
    tiles_file <- function(j) file.path(build, sprintf("tiles-%d-%s-%d.txt", n, rn, j))
    # Rep by rep: every configuration, each followed by the parallel floor
    # of its tiles, then the floor (at 1e7 in the first rep only: a minute
    # and 5.5 GB a run).
    res <- lapply(cfs, function(cf) list())
    par <- lapply(cfs, function(cf) list())
    fl <- list()
    for (i in seq_len(reps)) {
      for (j in seq_along(cfs)) {
        unlink(tiles_file(j))
        res[[j]][[i]] <- run(path, alpha, cfs[[j]]$workers, cfs[[j]]$tiles, cfs[[j]]$mode,
                             tiles_file(j))
        if (file.exists(tiles_file(j))) {
          # As many at once as the plan ran (every one, unless memory
          # limited it), but at least one a core: one thread's plan runs
          # one at a time, its floor all of them.
          at_once <- max(as.integer(res[[j]][[i]]$at_once), if (cfs[[j]]$workers == 1L) cores)
          # (Past 3e7 points the tiles one after the other take a quarter
          # of an hour: not run.)
          par[[j]][[i]] <- c(run_parallel_floor(path, tiles_file(j), at_once = at_once),
                             sequential = if (n <= 3e7) {
                               run_parallel_floor(path, tiles_file(j), TRUE)$seconds
                             } else NA_real_)
        }
      }
      # Past 3e7 points one triangulation of the whole cloud does not fit
      # the machine (some 550 bytes a point): no floor.
      if (n <= 3e7 && (n < 1e7 || i == 1L)) fl[[i]] <- run_floor(path)
    }
    floor_s <- stats::median(vapply(fl, `[[`, 0, "seconds"))
    floor_mb <- stats::median(vapply(fl, `[[`, 0, "peak_mb"))
    for (j in seq_along(cfs)) {
      cf <- cfs[[j]]
      got <- Filter(Negate(is.null), res[[j]])
      if (!length(got)) next
      num <- function(x, what) vapply(x, function(y) as.numeric(y[[what]]), 0)
      med <- function(x, what) if (length(x)) stats::median(num(x, what)) else NA_real_
      pf <- Filter(Negate(is.null), par[[j]])
      rows[[length(rows) + 1]] <- data.frame(
        n = n, radius = signif(r, 3), rname = rn, run = cf$label,
        tiles = as.integer(got[[1]]$tiles), at_once = as.integer(got[[1]]$at_once),
        seconds = med(got, "seconds"), cold = med(got, "cold"), peak_mb = med(got, "peak_mb"),
        facets = got[[1]]$facets, interior = got[[1]]$interior, exterior = got[[1]]$exterior,
        labelsum = got[[1]]$labelsum, floor_s = floor_s, floor_mb = floor_mb,
        par_s = med(pf, "seconds"), par_slowest = med(pf, "slowest"),
        par_points = if (length(pf)) pf[[1]]$points else NA_real_,
        seq_s = med(pf, "sequential"),
        load = paste(format(range(num(got, "load")), nsmall = 1), collapse = "-"))
      message(sprintf("n=%g r=%.4g %s: %.2f s, %.0f MB (floor %.2f s, parallel floor %.2f s)", n,
                      r, cf$label, med(got, "seconds"), med(got, "peak_mb"), floor_s,
                      med(pf, "seconds")))
    }
  }
}
tab <- do.call(rbind, rows)
# Each row against the single call of its size and radius, or, where there
# is none, against the first row.
ref <- do.call(rbind, lapply(split(tab, paste(tab$n, tab$rname)), function(d) {
  one <- if (any(d$run == "single call")) d[d$run == "single call", ][1, ] else d[1, ]
  data.frame(n = one$n, rname = one$rname, ref = one$run, one_seconds = one$seconds,
             one_facets = one$facets, one_interior = one$interior,
             one_exterior = one$exterior, one_labelsum = one$labelsum)
}))
tab <- merge(tab, ref, by = c("n", "rname"), sort = FALSE, all.x = TRUE)
tab <- tab[order(tab$n, match(tab$rname, c("small", "closed", "0.02", "0.005"))), ]
tab$speedup <- ifelse(tab$ref == "single call", tab$one_seconds / tab$seconds, NA)
tab$same_triangles <- tab$facets == tab$one_facets & tab$labelsum == tab$one_labelsum
tab$interior_rel <- abs(as.numeric(tab$interior) / as.numeric(tab$one_interior) - 1)
tab$exterior_rel <- abs(as.numeric(tab$exterior) - as.numeric(tab$one_exterior)) /
  (as.numeric(tab$one_interior) + as.numeric(tab$one_exterior))
na2 <- function(x, fmt = "%.2f") ifelse(is.na(x), "-", sprintf(fmt, x))
md <- c(
  sprintf("Run: %s UTC; %s; %d cores; median of %d run(s); uniform points in the unit cube, volume = TRUE.",
          format(Sys.time(), tz = "UTC", "%Y-%m-%d %H:%M"), R.version.string, cores, reps),
  "",
  paste("Floor: CGAL's Delaunay triangulation of the same points alone (floor.cpp), its",
        "median time and whole peak RSS over the same reps; `/ floor` is a row's seconds over it.",
        "Parallel floor: the same triangulation of the tiles the row's call chose, a process",
        "per tile, all at once, or as many at once as the plan ran them where memory limited",
        "that (floor-parallel.cpp; the slowest tile's own time beside it);",
        "`/ parallel floor` is a row's seconds over it. Tiles one after another: the same",
        "tiles' triangulations in one process, in turn. Speed-up: the single call's seconds",
        "over the row's. Load: the machine's 1-minute load average when the row's runs",
        "started (15 cores; the machine is shared with other developers' builds and tests)."),
  "",
  "| n | radius | run | tiles (at once) | seconds | first call s | speed-up | / floor | / parallel floor | parallel floor s (slowest tile) | tiles one after another s | tiles' points / n | peak MB (all processes) | triangles | same triangles and labels as | interior rel. diff | exterior diff / hull | floor s | load |",
  "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
  sprintf("| %s | %s (%s) | %s | %s | %.2f | %.2f | %s | %.2f | %s | %s | %s | %s | %.0f | %s | %s | %.1e | %.1e | %.2f | %s |",
          format(tab$n, big.mark = ",", scientific = FALSE), tab$radius, tab$rname, tab$run,
          ifelse(tab$tiles > 0, sprintf("%d (%d)", tab$tiles, tab$at_once), "-"), tab$seconds,
          tab$cold, na2(tab$speedup), tab$seconds / tab$floor_s, na2(tab$seconds / tab$par_s),
          ifelse(is.na(tab$par_s), "-", sprintf("%.2f (%.2f)", tab$par_s, tab$par_slowest)),
          na2(tab$seq_s), na2(tab$par_points / tab$n), tab$peak_mb, tab$facets,
          ifelse(tab$same_triangles, paste("yes:", tab$ref), paste("NO:", tab$ref)),
          tab$interior_rel, tab$exterior_rel, tab$floor_s, tab$load))
writeLines(md, file.path(build, "tiles.md"))
cat(md, sep = "\n")
