# The benchmark harness: builds the C++ programs (programs.R), runs every
# contender in its own process under GNU time, prints a table and writes
# RESULTS.md.
#
#   Rscript bench/run.R            1e4 and 1e5 points, plus the scans
#   BENCH_FULL=1 ...               also 1e6 points, and 1e7 uniform points
#   BENCH_SMOKE=1 ...              2000 points, one run each: proves the
#                                  harness works, writes build/RESULTS-smoke.md
#   BENCH_REPS=N ...               runs per contender (default 5, 3 at 1e6,
#                                  1 at 1e7 and past; medians)
#   BENCH_SIZES=1e6,2e7 ...        only these sizes (the cube past 1e6, the
#                                  scans not at all): writes
#                                  build/RESULTS-sizes.md, not RESULTS.md
#   BENCH_INPUTS=cube ...          only these inputs
#
# Expects the package installed in bench/build/lib (make bench does that).

args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
root <- dirname(bench_dir)
source(file.path(bench_dir, "inputs.R"))

env_flag <- function(name) nzchar(Sys.getenv(name)) && Sys.getenv(name) != "0"
smoke <- env_flag("BENCH_SMOKE")
full <- env_flag("BENCH_FULL")
reps_default <- as.integer(Sys.getenv("BENCH_REPS", if (smoke) "1" else "5"))
# 1e6 points take half a minute per package call: three runs there unless
# BENCH_REPS says otherwise.
reps_for <- function(n) {
  if (nzchar(Sys.getenv("BENCH_REPS")) || n < 1e6) return(reps_default)
  # 1e7 points take minutes per contender (the bare program 12 GB): one run.
  if (n >= 1e7) 1L else 3L
}
chosen_sizes <- nzchar(Sys.getenv("BENCH_SIZES"))
sizes <- if (smoke) 2000 else if (chosen_sizes) {
  as.numeric(strsplit(Sys.getenv("BENCH_SIZES"), ",")[[1]])
} else if (full) c(1e4, 1e5, 1e6, 1e7) else c(1e4, 1e5)
# qhull's tetrahedra and the assertion build are context, not goals: past
# these sizes they are left out (at 1e7 qhull alone would need most of a
# 24 GB machine). The shell stops at 1e6; 1e7 points are the uniform cube.
qhull_max_n <- as.numeric(Sys.getenv("BENCH_QHULL_MAX_N", "1e6"))
assert_max_n <- as.numeric(Sys.getenv("BENCH_ASSERT_MAX_N", "1e6"))
# The bare fixed-alpha program needs about 1.2 KB per point (12 GB at 1e7):
# past this size only the package and the floor run.
bare_max_n <- as.numeric(Sys.getenv("BENCH_BARE_MAX_N", "1e7"))
shell_max_n <- 1e6
data_dir <- Sys.getenv("BENCH_DATA_DIR", file.path(root, "..", "shared", "data"))
build <- file.path(bench_dir, "build")
dir.create(file.path(build, "data"), recursive = TRUE, showWarnings = FALSE)
pkg_lib <- file.path(build, "lib")
gnu_time <- "/usr/bin/time"
# A contender that takes longer than this is stopped and reported as such.
timeout_s <- as.integer(Sys.getenv("BENCH_TIMEOUT", "900"))

if (!file.exists(gnu_time)) stop("GNU time is needed at /usr/bin/time (Debian package 'time')")
if (!dir.exists(file.path(pkg_lib, "Tarnwick"))) stop("package not installed in ", pkg_lib)

# ---- the C++ programs, with the package's compiler and flags ----------------
source(file.path(bench_dir, "programs.R"))
build_programs(c("floor", "bare", "bare-assert"))
if (env_flag("BENCH_BUILD_ONLY")) quit(save = "no")

# ---- running one process ---------------------------------------------------
parse_kv <- function(line) {
  parts <- strsplit(trimws(line), " +")[[1]]
  kv <- strsplit(parts, "=", fixed = TRUE)
  stats::setNames(vapply(kv, `[`, "", 2), vapply(kv, `[`, "", 1))
}

# The machine's load (the 1-minute average) when each run starts: other
# work on a shared machine shows up there.
loads <- numeric()
load_now <- function() {
  as.numeric(strsplit(tryCatch(readLines("/proc/loadavg", 1), error = function(e) "NA"), " ")[[1]][1])
}

run_process <- function(cmd, args, env = character()) {
  loads[length(loads) + 1] <<- load_now()
  tf <- tempfile(fileext = ".time")
  out <- suppressWarnings(system2("timeout", c(timeout_s, gnu_time, "-v", "-o", tf, cmd, args),
                                  stdout = TRUE, stderr = FALSE, env = env))
  status <- attr(out, "status")
  tv <- if (file.exists(tf)) readLines(tf) else character()
  unlink(tf)
  rss <- as.numeric(sub(".*: ", "", grep("Maximum resident set size", tv, value = TRUE)))
  line <- grep("^n=", out, value = TRUE)
  if (!is.null(status) && status != 0 || length(line) != 1 || length(rss) != 1) {
    return(list(ok = FALSE, status = if (is.null(status)) NA else status))
  }
  kv <- parse_kv(line)
  list(ok = TRUE, kv = kv, seconds = as.numeric(kv[["seconds"]]), rss_kb = rss)
}

r_env <- c(paste0("R_LIBS=", paste(c(pkg_lib, .libPaths()), collapse = ":")),
           paste0("BENCH_DIR=", bench_dir), "OMP_NUM_THREADS=1")
rscript <- file.path(R.home("bin"), "Rscript")
contender_args <- function(who, path, alpha) {
  c("--vanilla", file.path(bench_dir, "contender.R"), who, path, format(alpha, digits = 17))
}

# One run of a contender (baseline = FALSE) or of its baseline process,
# which loads the same code and data and stops before the call.
run_one <- function(kind, path, alpha, baseline) {
  if (kind %in% c("floor", "bare", "bare-assert")) {
    run_process(program_path(kind), c(path, format(alpha, digits = 17), if (baseline) "--load"))
  } else {
    run_process(rscript, contender_args(paste0(if (baseline) "base-", kind), path, alpha),
                env = r_env)
  }
}

# The runs of all contenders are interleaved (rep 1 of each, then rep 2, ...)
# so that a slow spell of a shared machine hits them alike. Per contender:
# median wall time of the call, median peak RSS minus the median peak RSS of
# its baseline; ratios to the package are medians of the per-rep ratios.
measure_all <- function(kinds, path, alpha) {
  runs <- stats::setNames(lapply(kinds, function(k) list()), kinds)
  base <- runs
  dead <- character()
  for (r in seq_len(reps)) {
    for (k in setdiff(kinds, dead)) {
      x <- run_one(k, path, alpha, FALSE)
      if (!x$ok) {
        message("  ", k, " failed or timed out (status ", x$status, "); skipped")
        dead <- c(dead, k)
        next
      }
      runs[[k]][[r]] <- x
      base[[k]][[r]] <- run_one(k, path, alpha, TRUE)
    }
  }
  lapply(stats::setNames(kinds, kinds), function(k) {
    if (k %in% dead || !all(vapply(base[[k]], `[[`, NA, "ok"))) return(list(ok = FALSE))
    sec <- vapply(runs[[k]], `[[`, 0, "seconds")
    rss <- vapply(runs[[k]], `[[`, 0, "rss_kb")
    brss <- vapply(base[[k]], `[[`, 0, "rss_kb")
    list(ok = TRUE, seconds = stats::median(sec), secs = sec,
         mem_mb = (stats::median(rss) - stats::median(brss)) / 1024,
         peak_mb = stats::median(rss) / 1024, base_mb = stats::median(brss) / 1024,
         kv = runs[[k]][[1]]$kv)
  })
}

paired_ratio <- function(a, b) {
  if (!isTRUE(a$ok) || !isTRUE(b$ok)) return(NA_real_)
  stats::median(a$secs / b$secs)
}

closed_check <- function(path, alpha) {
  code <- sprintf(paste0("source(file.path(Sys.getenv('BENCH_DIR'), 'inputs.R'));",
                         "p <- read_points('%s'); library(Tarnwick);",
                         "r <- Tarnwick:::fas_cpp_with_labels(p, %s, as.double(seq_len(ncol(p))), FALSE);",
                         "cat(surface_facts(r)$closed)"), path, format(alpha, digits = 17))
  out <- system2(rscript, c("--vanilla", "-e", shQuote(code)), stdout = TRUE, env = r_env)
  identical(out, "TRUE")
}

# ---- the runs ----------------------------------------------------------------
inputs <- bench_inputs(sizes, data_dir)
if (smoke || chosen_sizes) inputs <- Filter(function(inp) inp$name %in% c("cube", "shell"), inputs)
if (nzchar(Sys.getenv("BENCH_INPUTS"))) {
  inputs <- Filter(function(inp) inp$name %in% strsplit(Sys.getenv("BENCH_INPUTS"), ",")[[1]], inputs)
}
inputs <- Filter(function(inp) !(inp$name == "shell" && inp$n > shell_max_n), inputs)
rows <- list()
for (inp in inputs) {
  pts <- inp$make()
  n <- ncol(pts)
  path <- file.path(build, "data", sprintf("%s_%d.bin", inp$name, n))
  write_points(pts, path)
  rm(pts)
  reps <- reps_for(n)
  for (which in c("closed", "small")) {
    k <- if (which == "closed") inp$closed_k else inp$small_k
    alpha <- (k * inp$h)^2
    message(sprintf("%s n=%d alpha=%s (%s) ...", inp$name, n, format(alpha, digits = 4), which))
    kinds <- c("package", "floor", if (n <= bare_max_n) "bare",
               if (n <= assert_max_n) "bare-assert", if (n <= qhull_max_n) "delaunayn")
    first_load <- length(loads) + 1
    m <- measure_all(kinds, path, alpha)
    load <- loads[first_load:length(loads)]
    skipped <- list(ok = FALSE)
    got <- function(kind) if (kind %in% kinds) m[[kind]] else skipped
    pk <- got("package")
    fl <- got("floor")
    br <- got("bare")
    ba <- got("bare-assert")
    dl <- got("delaunayn")
    same <- if (!br$ok) NA else pk$ok && pk$kv[["facets"]] == br$kv[["facets"]] &&
      pk$kv[["exterior"]] == br$kv[["exterior"]] && pk$kv[["interior"]] == br$kv[["interior"]]
    closed <- if (which == "closed" && n <= 1e5) closed_check(path, alpha) else NA
    num <- function(x, field) if (isTRUE(x$ok)) x[[field]] else NA_real_
    rows[[length(rows) + 1]] <- data.frame(
      input = inp$name, n = n, alpha = which, alpha_value = alpha, reps = reps,
      load_min = min(load, na.rm = TRUE), load_max = max(load, na.rm = TRUE),
      facets = if (pk$ok) as.integer(pk$kv[["facets"]]) else NA_integer_,
      closed = closed, same_as_bare = same,
      pkg_s = num(pk, "seconds"), floor_s = num(fl, "seconds"), bare_s = num(br, "seconds"),
      assert_s = num(ba, "seconds"), qhull_s = num(dl, "seconds"),
      pkg_mb = num(pk, "mem_mb"), floor_mb = num(fl, "mem_mb"), bare_mb = num(br, "mem_mb"),
      assert_mb = num(ba, "mem_mb"), qhull_mb = num(dl, "mem_mb"),
      pkg_peak = num(pk, "peak_mb"), pkg_base = num(pk, "base_mb"),
      floor_peak = num(fl, "peak_mb"), floor_base = num(fl, "base_mb"),
      time_pkg_floor = paired_ratio(pk, fl), time_pkg_bare = paired_ratio(pk, br),
      time_bare_floor = paired_ratio(br, fl), time_assert_bare = paired_ratio(ba, br),
      time_qhull_pkg = paired_ratio(dl, pk))
  }
}
res <- do.call(rbind, rows)
res$mem_pkg_floor <- res$pkg_mb / res$floor_mb
res$mem_pkg_bare <- res$pkg_mb / res$bare_mb

# ---- report ------------------------------------------------------------------
f2 <- function(x, d = 2) ifelse(is.na(x), "-", formatC(x, format = "f", digits = d))
fs <- function(x) ifelse(is.na(x), "-", formatC(x, format = "f", digits = 3))
md_table <- function(df) {
  head <- paste0("| ", paste(names(df), collapse = " | "), " |")
  sep <- paste0("|", paste(rep(" --- |", ncol(df)), collapse = ""))
  body <- apply(df, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |"))
  c(head, sep, body)
}
yn <- function(x) ifelse(is.na(x), "-", ifelse(x, "yes", "no"))
time_tab <- data.frame(
  input = res$input, n = format(res$n, big.mark = ",", scientific = FALSE), alpha = res$alpha,
  triangles = res$facets, closed = yn(res$closed), `same as bare` = yn(res$same_as_bare),
  runs = res$reps, load = paste0(f2(res$load_min, 1), "-", f2(res$load_max, 1)),
  `package s` = fs(res$pkg_s), `floor s` = fs(res$floor_s), `pkg/floor` = f2(res$time_pkg_floor),
  `bare s` = fs(res$bare_s), `pkg/bare` = f2(res$time_pkg_bare),
  `bare/floor` = f2(res$time_bare_floor), `bare+assert/bare` = f2(res$time_assert_bare),
  `delaunayn s` = fs(res$qhull_s), `delaunayn/pkg` = f2(res$time_qhull_pkg),
  check.names = FALSE)
mem_tab <- data.frame(
  input = res$input, n = format(res$n, big.mark = ",", scientific = FALSE), alpha = res$alpha,
  `package MB` = f2(res$pkg_mb, 1), `floor MB` = f2(res$floor_mb, 1),
  `pkg/floor` = f2(res$mem_pkg_floor), `bare MB` = f2(res$bare_mb, 1),
  `pkg/bare` = f2(res$mem_pkg_bare), `delaunayn MB` = f2(res$qhull_mb, 1),
  `package bytes/point` = f2(res$pkg_mb * 2^20 / res$n, 0),
  `package peak / baseline MB` = paste0(f2(res$pkg_peak, 0), " / ", f2(res$pkg_base, 0)),
  `floor peak / baseline MB` = paste0(f2(res$floor_peak, 0), " / ", f2(res$floor_base, 0)),
  check.names = FALSE)

cpu <- tryCatch(sub(".*: *", "", grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]),
                error = function(e) "unknown")
lines <- c(
  "# Benchmark results", "",
  "Written by `make bench` (bench/run.R); edit bench/notes.md, not this file.", "",
  sprintf("Run: %s UTC; %s; %s; %d core(s); median of %s run(s) per contender.",
          format(Sys.time(), tz = "UTC", "%Y-%m-%d %H:%M"), R.version.string, cpu,
          parallel::detectCores(),
          if (nzchar(Sys.getenv("BENCH_REPS"))) reps_default
          else if (full || chosen_sizes) paste(reps_default, "(3 at 1e6, 1 at 1e7 and past)")
          else reps_default),
  sprintf("Compiler: `%s`, flags `%s` (+ `-DNDEBUG` as R adds it, except bare+assert).",
          cxx, paste(cxx_flags, collapse = " ")),
  "", "## Wall time of the call", "",
  paste("floor: CGAL's Delaunay triangulation alone (floor.cpp); bare: CGAL's fixed-alpha",
        "shape (bare.cpp). Ratios are medians of per-run ratios (runs interleaved); load:",
        "the machine's 1-minute load average when the runs started (15 cores)."), "",
  md_table(time_tab),
  "", "## Memory: peak RSS above a process that loaded the same code and data", "",
  paste("Each figure is a contender's peak RSS minus that of its baseline process, which",
        "loads the same code and input and stops before the call: R with the packages, the",
        "3 x n point matrix and the labels for the package; the points as a vector of CGAL",
        "points for the C++ programs. Bytes per point: the package's figure over n."), "",
  md_table(mem_tab))
notes <- file.path(bench_dir, "notes.md")
# The closed alpha's counts, then any other alpha's (BENCH_CG_K).
cg <- file.path(build, c("callgrind.md", setdiff(list.files(build, "^callgrind-k.*[.]md$"),
                                                  "callgrind.md")))
for (f in cg[file.exists(cg)]) lines <- c(lines, "", readLines(f))
tiles_md <- file.path(build, "tiles.md")
if (file.exists(tiles_md)) {
  lines <- c(lines, "", "## Tiles: alpha_hull(tiles = ) against the single call (bench/tiles.R)", "",
             readLines(tiles_md))
}
if (file.exists(notes)) lines <- c(lines, "", readLines(notes))

cat(c(md_table(time_tab), "", md_table(mem_tab)), sep = "\n")
out <- if (smoke) {
  file.path(build, "RESULTS-smoke.md")
} else if (chosen_sizes) {
  file.path(build, "RESULTS-sizes.md")
} else {
  file.path(bench_dir, "RESULTS.md")
}
writeLines(lines, out)
message("wrote ", out)
