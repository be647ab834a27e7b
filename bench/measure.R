# One routine's wall time and memory in a child R process, and the parent's
# side of such children (bench/before-after.R, bench/questions.R). A child
# sources this file (from BENCH_DIR) and calls measure() once per routine;
# the parent runs it with run_child() and gets one row per routine.

# A field of /proc/self/status in MB (Linux only).
status_mb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", line)) / 1024
}

# Runs `expr` and prints one line: `what`, the seconds it took, the MB its
# peak RSS added above the RSS before it (the peak, VmHWM, is reset to the
# current RSS first), and `print(result)`, a fingerprint of the result.
measure <- function(what, expr, print = function(x) "") {
  invisible(gc())
  writeLines("5", "/proc/self/clear_refs")
  before <- status_mb("VmRSS")
  t0 <- proc.time()[["elapsed"]]
  res <- force(expr)
  s <- proc.time()[["elapsed"]] - t0
  cat(sprintf("%s %.3f %.1f %s\n", what, s, status_mb("VmHWM") - before, print(res)))
  res
}

# Runs the child script `file` with `args` against the packages in `lib`
# (BENCH_DIR set to `bench_dir`, and `env` added): one row per line it
# printed, with the routine, seconds, MB and fingerprint.
run_child <- function(file, lib, args, bench_dir, env = character()) {
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- system2(rscript, c("--vanilla", file, args), stdout = TRUE,
                 env = c(paste0("R_LIBS=", lib), paste0("BENCH_DIR=", bench_dir), env))
  parts <- strsplit(out, " ")
  data.frame(routine = vapply(parts, `[`, "", 1),
             seconds = as.numeric(vapply(parts, `[`, "", 2)),
             mb = as.numeric(vapply(parts, `[`, "", 3)),
             fingerprint = vapply(parts, function(p) paste(p[-(1:3)], collapse = " "), ""))
}
