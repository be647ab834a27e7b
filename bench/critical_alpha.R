# critical_alpha(points, "closed") against one alpha_hull() call at the
# alpha it returns and against the Delaunay triangulation alone, on the
# uniform cube and the noisy shell of inputs.R; alpha_spectrum(points), the
# whole spectrum, alongside. Run it with the packages on
# R_LIBS, under the bench lock when other benchmarks run:
#   flock LOCKFILE env R_LIBS=.lib Rscript bench/critical_alpha.R 1e5 1e6
# Each measurement is its own process under GNU time: the wall time of the
# call alone, taken inside the process, and its peak RSS minus that of a
# baseline process that loads the same packages and points and stops
# before the call. The triangulation alone is a small C++ program on the
# packages' own CGAL configuration (the lean `tarnwick::Delaunay`), built
# here with R's compiler and flags. Runs are interleaved; times are medians
# of BENCH_REPS runs (default 3, 1 from 1e6 points), ratios medians of the
# per-run ratios. BENCH_INPUTS picks the inputs (default "cube,shell").
# Prints a markdown table; the figures of record are in notes.md.
args <- commandArgs(trailingOnly = TRUE)
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
bench_dir <- dirname(script)
source(file.path(bench_dir, "inputs.R"))

# ---- one measured process: Rscript critical_alpha.R --child WHO POINTS ALPHA --
if (length(args) && args[1] == "--child") {
  who <- args[2]
  pts <- t(read_points(args[3]))
  alpha <- as.numeric(args[4])
  suppressPackageStartupMessages(library(Tarnwick))
  invisible(gc())
  if (who == "base") {
    cat(sprintf("n=%d seconds=0\n", nrow(pts)))
  } else {
    t0 <- proc.time()[["elapsed"]]
    res <- switch(who,
                  critical = critical_alpha(pts, "closed"),
                  spectrum = alpha_spectrum(pts),
                  hull = alpha_hull(pts, alpha = alpha))
    t1 <- proc.time()[["elapsed"]]
    what <- switch(who, critical = sprintf("alpha=%.17g", res),
                   spectrum = sprintf("values=%d", nrow(res)),
                   hull = sprintf("triangles=%d", ncol(res$vertices) / 3))
    cat(sprintf("n=%d %s seconds=%.6f\n", nrow(pts), what, t1 - t0))
  }
  quit(save = "no")
}

sizes <- if (length(args)) as.numeric(args) else c(1e5, 1e6)
reps_for <- function(n) {
  as.integer(Sys.getenv("BENCH_REPS", if (n >= 1e6) "1" else "3"))
}
work <- tempfile("critical-alpha-bench")
dir.create(work)

# ---- the triangulation alone ---------------------------------------------------
delaunay_src <- '
#include "tarnwick/alpha_shape.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  std::vector<tarnwick::Point> points;
  double xyz[3];
  while (std::fread(xyz, sizeof(double), 3, in) == 3) points.push_back(tarnwick::Point(xyz[0], xyz[1], xyz[2]));
  std::fclose(in);
  if (argc > 2 && std::strcmp(argv[2], "--load") == 0) {
    std::printf("n=%zu seconds=0\\n", points.size());
    return 0;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t cells = 0;
  {
    tarnwick::Delaunay dt(points.begin(), points.end());
    cells = dt.number_of_finite_cells();
  }
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("n=%zu cells=%zu seconds=%.6f\\n", points.size(), cells,
              std::chrono::duration<double>(t1 - t0).count());
  return 0;
}
'
r_config <- function(var) {
  trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", var), stdout = TRUE))
}
src <- file.path(work, "delaunay.cpp")
writeLines(delaunay_src, src)
delaunay <- file.path(work, "delaunay")
include_dir <- file.path(dirname(bench_dir), "TarnwickGeometry", "inst", "include")
status <- system(paste(r_config("CXX"), "-DNDEBUG", r_config("CPPFLAGS"), r_config("CXXFLAGS"),
                       "-ffp-contract=off", paste0("-I", shQuote(include_dir)), shQuote(src),
                       "-o", shQuote(delaunay), r_config("LDFLAGS"), "-lgmp"))
if (status != 0) stop("could not build the triangulation program")

# ---- running one process -------------------------------------------------------
rscript <- file.path(R.home("bin"), "Rscript")
r_run <- function(who, path, alpha = 0) {
  timed_process(rscript, c("--vanilla", script, "--child", who, path, format(alpha, digits = 17)))
}

rows <- character()
for (n in sizes) {
  for (name in strsplit(Sys.getenv("BENCH_INPUTS", "cube,shell"), ",", fixed = TRUE)[[1]]) {
    pts <- if (name == "cube") gen_cube(n) else gen_shell(n)
    path <- file.path(work, sprintf("%s_%d.bin", name, n))
    write_points(pts, path)
    rm(pts)
    reps <- reps_for(n)
    crit <- spectrum <- hull <- dt <- list()
    for (r in seq_len(reps)) {
      crit[[r]] <- r_run("critical", path)
      alpha <- as.numeric(crit[[r]]$kv[["alpha"]])
      spectrum[[r]] <- r_run("spectrum", path)
      hull[[r]] <- r_run("hull", path, alpha)
      dt[[r]] <- timed_process(delaunay, path)
    }
    base_r <- r_run("base", path)$rss_mb
    base_dt <- timed_process(delaunay, c(path, "--load"))$rss_mb
    sec <- function(x) vapply(x, `[[`, 0, "seconds")
    mb <- function(x, base) stats::median(vapply(x, `[[`, 0, "rss_mb")) - base
    crit_mb <- mb(crit, base_r)
    spectrum_mb <- mb(spectrum, base_r)
    rows <- c(rows, sprintf(
      "| %s | %s | %.4g | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f (%.0f) | %.2f | %.0f (%.0f) | %.0f | %.0f |",
      name, format(n, big.mark = ",", scientific = FALSE), alpha, hull[[1]]$kv[["triangles"]],
      stats::median(sec(crit)), stats::median(sec(hull)), stats::median(sec(dt)),
      stats::median(sec(crit) / sec(hull)), stats::median(sec(crit) / sec(dt)),
      crit_mb, crit_mb * 2^20 / n, stats::median(sec(spectrum)), spectrum_mb, spectrum_mb * 2^20 / n,
      mb(hull, base_r), mb(dt, base_dt)))
  }
}
cat("| input | n | critical alpha | hull triangles | critical_alpha s | alpha_hull s | Delaunay s |",
    "critical / hull | critical / Delaunay | critical_alpha MB (bytes per point) | alpha_spectrum s |",
    "alpha_spectrum MB (bytes per point) | alpha_hull MB | Delaunay MB |\n")
cat("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n")
cat(rows, sep = "\n")
cat("\n")
unlink(work, recursive = TRUE)
