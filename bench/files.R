# From a point file to a PLY file: alpha_hull(path, tiles = "auto",
# filename = ) on uniform points in the unit cube, written as a binary PLY
# file first (in chunks, so that the generator never holds the cloud). One
# child R process per run; reports the run time, the calling session's own
# peak (VmHWM) and the peak resident memory of all processes added up.
#
#   BENCH_N=3e7 BENCH_RADIUS=0.005 Rscript bench/files.R
#   BENCH_WORKERS=15     workers of plan(multisession) (default: all cores)
#   BENCH_DIR=folder     where the input, the store and the output go
#                        (default bench/build/data; needs about 56 bytes
#                        per point free, plus the output)
#   BENCH_KEEP=1         keep the input file for the next run
#   BENCH_MAX_MB=m       stop a run whose processes pass m MB in all
#
# Heavy at 1e8 points and more: run it under flock(1) on a shared machine.
args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
build <- file.path(bench_dir, "build")
data_dir <- Sys.getenv("BENCH_DIR", file.path(build, "data"))
dir.create(data_dir, recursive = TRUE, showWarnings = FALSE)
pkg_lib <- Sys.getenv("BENCH_LIB", file.path(build, "lib"))
n <- as.numeric(Sys.getenv("BENCH_N", "3e7"))
radius <- as.numeric(Sys.getenv("BENCH_RADIUS", "0.005"))
workers <- as.integer(Sys.getenv("BENCH_WORKERS", parallel::detectCores()))
rscript <- file.path(R.home("bin"), "Rscript")
max_kb <- 1024 * as.numeric(Sys.getenv("BENCH_MAX_MB", "22000"))

# The input: n uniform points, a binary little-endian PLY with double x, y, z.
input <- file.path(data_dir, sprintf("cube_%.0f.ply", n))
if (!file.exists(input)) {
  t0 <- Sys.time()
  tmp <- paste0(input, ".tmp")
  con <- file(tmp, "wb")
  writeBin(charToRaw(paste0(paste(c(
    "ply", "format binary_little_endian 1.0", sprintf("element vertex %.0f", n),
    "property double x", "property double y", "property double z", "end_header"),
    collapse = "\n"), "\n")), con)
  chunk <- 5e6
  for (i in seq_len(ceiling(n / chunk))) {
    set.seed(i)
    m <- min(chunk, n - (i - 1) * chunk)
    writeBin(runif(3 * m), con, size = 8, endian = "little")
  }
  close(con)
  file.rename(tmp, input)
  message(sprintf("wrote %s (%.1f GB) in %.0f s", input, file.size(input) / 1e9,
                  as.numeric(difftime(Sys.time(), t0, units = "secs"))))
}

child <- '
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages({library(Tarnwick); library(future)})
plan(multisession, workers = as.integer(args[4]))
out <- args[3]
t0 <- Sys.time()
h <- alpha_hull(args[1], radius = as.numeric(args[2]), volume = TRUE, tiles = "auto",
                filename = out)
s <- as.numeric(difftime(Sys.time(), t0, units = "secs"))
hwm <- as.numeric(gsub("[^0-9]", "", grep("VmHWM", readLines("/proc/self/status"), value = TRUE)))
cat(sprintf("seconds=%.1f session_mb=%.0f triangles=%.0f vertices=%.0f interior=%.17g out_mb=%.1f\n",
            s, hwm / 1024, h$triangles, h$vertices, h$volume[["interior"]],
            file.size(out) / 1e6))
'
child_file <- file.path(build, "files-child.R")
writeLines(child, child_file)
out <- file.path(data_dir, sprintf("hull_%.0f.ply", n))
log <- tempfile()
cmd <- sprintf(paste(
  "setsid %s --vanilla %s %s %s %s %d > %s 2>&1 & pid=$!; peak=0;",
  "while kill -0 $pid 2>/dev/null; do",
  "s=$(ps -o rss= -s $pid 2>/dev/null | awk '{t+=$1} END {print t+0}');",
  "[ \"$s\" -gt \"$peak\" ] && peak=$s;",
  "[ \"$s\" -gt %.0f ] && { kill -9 -$pid; echo stopped_over_limit >> %s; };",
  "sleep 0.5; done; wait $pid; echo peak_kb=$peak"),
  rscript, shQuote(child_file), shQuote(input), format(radius, digits = 17), shQuote(out),
  workers, shQuote(log), max_kb, shQuote(log))
peak <- system2("sh", c("-c", shQuote(cmd)), stdout = TRUE,
                env = c(paste0("R_LIBS=", paste(c(pkg_lib, .libPaths()), collapse = ":")),
                        "OMP_NUM_THREADS=1"))
lines <- readLines(log)
cat(lines, sep = "\n")
total <- as.numeric(sub("peak_kb=", "", peak[length(peak)])) / 1024
cat(sprintf("n=%.0f radius=%g workers=%d: all processes peak %.0f MB (%.0f bytes per point)\n",
            n, radius, workers, total, total * 2^20 / n))
unlink(out)
if (!nzchar(Sys.getenv("BENCH_KEEP"))) unlink(input)
