# The tiled mode against the single call: uniform points in the unit cube
# at the small alpha of inputs.R (and r = 0.02), one R process per run,
# with the peak resident memory of all its processes (master and workers)
# added up.
#
#   Rscript bench/tiles.R            1e6 points
#   BENCH_FULL=1 Rscript ...         also 1e7 (single call and all cores only)
#   BENCH_REPS=N                     runs per configuration (default 2)
#   BENCH_N=n                        only this size (e.g. 1e5 for a quick try)
#   BENCH_RADII=small                only these radii (small, 0.02, 0.005; default
#                                    small and 0.02)
#   BENCH_MAX_MB=m                   stop a run whose processes pass m MB in all
#                                    (default 20000: the machine has no swap)
#
# Heavy: on a shared machine run it under a lock such as flock(1)
# (make bench-tiles BENCH_LOCK=file does). Writes bench/build/tiles.md, which
# bench/RESULTS.md quotes.
#
# Each table row also gives its time against the floor: CGAL's Delaunay
# triangulation of the same points alone, in C++ (floor.cpp, built here as
# run.R builds it), whose peak is that program's whole peak RSS. The runs
# of all configurations and the floor are interleaved rep by rep.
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
build_programs("floor")

# One configuration in a child R process: prints key=value lines.
child <- '
args <- commandArgs(trailingOnly = TRUE)
source(file.path(Sys.getenv("BENCH_DIR"), "inputs.R"))
pts <- read_points(args[1]); alpha <- as.numeric(args[2])
workers <- as.integer(args[3]); tiles <- args[4]
suppressPackageStartupMessages({library(Tarnwick); library(future)})
if (workers == 1L) plan(sequential) else plan(multisession, workers = workers)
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
cat(sprintf("seconds=%.3f cold=%.3f facets=%d interior=%.17g exterior=%.17g labelsum=%.17g\n",
            s, cold, ncol(h$vertices) / 3, h$volume[["interior"]], h$volume[["exterior"]],
            sum(as.double(key))))
'
child_file <- file.path(build, "tiles-child.R")
writeLines(child, child_file)

max_kb <- 1024 * as.numeric(Sys.getenv("BENCH_MAX_MB", "20000"))

# Runs a command in its own session and samples the summed RSS of the
# session's processes every 0.2 s; a session past max_kb is stopped (its
# own process group only) before the machine runs out of memory.
run <- function(path, alpha, workers, tiles) {
  out <- tempfile()
  cmd <- sprintf(paste(
    "setsid %s --vanilla %s %s %s %d %s > %s 2>&1 & pid=$!; peak=0;",
    "while kill -0 $pid 2>/dev/null; do",
    "s=$(ps -o rss= -s $pid 2>/dev/null | awk '{t+=$1} END {print t+0}');",
    "[ \"$s\" -gt \"$peak\" ] && peak=$s;",
    "[ \"$s\" -gt %.0f ] && { kill -9 -$pid; echo stopped_over_limit >> %s; };",
    "sleep 0.2; done; wait $pid; echo peak_kb=$peak"),
    rscript, shQuote(child_file), shQuote(path), format(alpha, digits = 17), workers, tiles,
    shQuote(out), max_kb, shQuote(out))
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
  c(as.list(kv), peak_mb = as.numeric(sub("peak_kb=", "", peak[length(peak)])) / 1024)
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
  one <- list(list(label = "single call", workers = 1L, tiles = "none"))
  # Past some 3e7 points the single call does not fit this machine (the
  # planner refuses it): "auto" alone.
  if (n > 3e7) {
    return(list(list(label = sprintf("%d workers, auto", cores), workers = cores, tiles = "auto")))
  }
  if (n > 1e6) {
    return(c(one, list(list(label = sprintf("%d workers, auto", cores), workers = cores,
                            tiles = "auto"))))
  }
  c(one, list(
    list(label = sprintf("1 worker (sequential), %d tiles", cores), workers = 1L,
         tiles = as.character(cores)),
    list(label = "4 workers, auto (4 tiles)", workers = 4L, tiles = "auto"),
    list(label = sprintf("%d workers, auto (%d tiles)", cores, cores), workers = cores,
         tiles = "auto"),
    list(label = sprintf("%d workers, %d tiles", cores, 2 * cores), workers = cores,
         tiles = as.character(2 * cores))))
}

rows <- list()
sizes <- if (nzchar(Sys.getenv("BENCH_N"))) as.numeric(Sys.getenv("BENCH_N")) else if (full) c(1e6, 1e7) else 1e6
for (n in sizes) {
  pts <- gen_cube(n)
  path <- file.path(build, "data", sprintf("cube_%d.bin", n))
  write_points(pts, path)
  rm(pts)
  h <- n^(-1 / 3)
  radii <- c(small = 0.9 * h, `0.02` = 0.02, `0.005` = 0.005)[c("small", "0.02")]
  if (nzchar(Sys.getenv("BENCH_RADII"))) {
    radii <- c(small = 0.9 * h, `0.02` = 0.02, `0.005` = 0.005)[
      strsplit(Sys.getenv("BENCH_RADII"), ",")[[1]]]
  }
  for (r in radii) {
    alpha <- r^2
    cfs <- configs(n)
    # Rep by rep: every configuration, then the floor.
    res <- lapply(cfs, function(cf) list())
    fl <- list()
    for (i in seq_len(reps)) {
      for (j in seq_along(cfs)) res[[j]][[i]] <- run(path, alpha, cfs[[j]]$workers, cfs[[j]]$tiles)
      fl[[i]] <- run_floor(path)
    }
    floor_s <- stats::median(vapply(fl, `[[`, 0, "seconds"))
    floor_mb <- stats::median(vapply(fl, `[[`, 0, "peak_mb"))
    for (j in seq_along(cfs)) {
      cf <- cfs[[j]]
      got <- Filter(Negate(is.null), res[[j]])
      if (!length(got)) next
      sec <- vapply(got, function(x) as.numeric(x$seconds), 0)
      cold <- vapply(got, function(x) as.numeric(x$cold), 0)
      mb <- vapply(got, function(x) x$peak_mb, 0)
      rows[[length(rows) + 1]] <- data.frame(
        n = n, radius = signif(r, 3), run = cf$label, seconds = stats::median(sec), cold = stats::median(cold),
        peak_mb = stats::median(mb), facets = got[[1]]$facets,
        interior = got[[1]]$interior, exterior = got[[1]]$exterior,
        labelsum = got[[1]]$labelsum, floor_s = floor_s, floor_mb = floor_mb)
      message(sprintf("n=%g r=%.4g %s: %.2f s, %.0f MB (floor %.2f s, %.0f MB)", n, r, cf$label,
                      stats::median(sec), stats::median(mb), floor_s, floor_mb))
    }
  }
}
tab <- do.call(rbind, rows)
single <- tab[tab$run == "single call", c("n", "radius", "seconds", "facets", "interior",
                                          "exterior", "labelsum")]
names(single)[3:7] <- paste0("one_", names(single)[3:7])
tab <- merge(tab, single, by = c("n", "radius"), sort = FALSE, all.x = TRUE)
tab$speedup <- tab$one_seconds / tab$seconds
tab$same_triangles <- tab$facets == tab$one_facets & tab$labelsum == tab$one_labelsum
tab$interior_rel <- abs(as.numeric(tab$interior) / as.numeric(tab$one_interior) - 1)
tab$exterior_rel <- abs(as.numeric(tab$exterior) - as.numeric(tab$one_exterior)) /
  (as.numeric(tab$one_interior) + as.numeric(tab$one_exterior))
md <- c(
  sprintf("Run: %s UTC; %s; %d cores; median of %d run(s); uniform points in the unit cube, volume = TRUE.",
          format(Sys.time(), tz = "UTC", "%Y-%m-%d %H:%M"), R.version.string, cores, reps),
  "",
  paste("Floor: CGAL's Delaunay triangulation of the same points alone (floor.cpp), its",
        "median time and whole peak RSS over the same reps; `/ floor` is a row's seconds over it."),
  "",
  "| n | radius | run | seconds | first call s | speed-up | / floor | peak MB (all processes) | bytes/point | triangles | same triangles and labels | interior rel. diff | exterior diff / hull | floor s | floor peak MB |",
  "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
  sprintf("| %s | %s | %s | %.2f | %.2f | %.2f | %.2f | %.0f | %.0f | %s | %s | %.1e | %.1e | %.2f | %.0f |",
          format(tab$n, big.mark = ",", scientific = FALSE), tab$radius, tab$run, tab$seconds,
          tab$cold, tab$speedup, tab$seconds / tab$floor_s, tab$peak_mb,
          tab$peak_mb * 2^20 / tab$n, tab$facets,
          ifelse(tab$same_triangles, "yes", "no"), tab$interior_rel, tab$exterior_rel,
          tab$floor_s, tab$floor_mb))
writeLines(md, file.path(build, "tiles.md"))
cat(md, sep = "\n")
