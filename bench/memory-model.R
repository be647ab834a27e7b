# The memory model behind tiles = "auto" and the memory guard (R/plan.R):
# the bytes per point and per boundary triangle of the single call and of a
# tile's worker, measured here so that the constants can be measured again
# on another machine or after a change.
#
#   Rscript bench/memory-model.R          1e6 uniform points in the unit cube
#   BENCH_N=2e5 Rscript ...               another size (e.g. for a quick try)
#   BENCH_TILES=4                         tiles of the split (default 4)
#
# Each run is a child R process that makes its input, resets its peak
# resident memory (/proc/self/clear_refs) and reads it (VmHWM) after the
# computation: the peak beyond the input, in bytes. Two radii, the small
# one of inputs.R (0.9 spacings, few triangles) and two spacings (r = 0.02
# at 1e6 points, about three triangles per point), give two equations in the bytes per point and per
# triangle of each kind, which are solved and printed beside the model's
# constants. volume = TRUE, as the model assumes. Needs Linux (/proc) and
# callr; the packages from BENCH_LIB (default bench/build/lib, as `make
# bench-install` builds them) or the session's library.
args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
pkg_lib <- Sys.getenv("BENCH_LIB", file.path(bench_dir, "build", "lib"))
lib <- c(if (dir.exists(pkg_lib)) pkg_lib, .libPaths())
.libPaths(lib)
n <- as.numeric(Sys.getenv("BENCH_N", "1e6"))
tiles <- as.integer(Sys.getenv("BENCH_TILES", "4"))
# In spacings of the cube's points: 0.9 and 2 (r = 0.009 and 0.02 at 1e6).
radii <- c(small = 0.9, wide = 2) * n^(-1 / 3)
if (!file.exists("/proc/self/clear_refs")) stop("this measurement needs Linux's /proc")

# Peak resident bytes of `run(setup())` beyond what `setup()` left, in a
# child process, with what `run` reports.
measure <- function(setup, run, args) {
  callr::r(function(setup, run, args, lib) {
    .libPaths(lib)
    status <- function(field) {
      line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
      as.numeric(gsub("[^0-9]", "", line)) * 1024
    }
    input <- setup(args)
    gc(full = TRUE)
    cat("5", file = "/proc/self/clear_refs")
    base <- status("VmRSS")
    out <- run(input, args)
    c(peak = status("VmHWM") - base, out)
  }, args = list(setup = setup, run = run, args = args, lib = lib))
}

cube <- function(args) {
  set.seed(1)
  matrix(runif(3 * args$n), 3)
}

single <- function(r) {
  measure(cube, function(pts, args) {
    res <- Tarnwick:::fas_cpp_with_labels(pts, args$r^2, as.double(seq_len(ncol(pts))), TRUE)
    c(points = ncol(pts), triangles = ncol(res$vertices) / 3)
  }, list(n = n, r = r))
}

# One tile of a split of the cloud, its points read from a store as a
# worker reads them (the store written here, outside the measurement).
tile <- function(r) {
  dir <- tempfile("memory-model-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  pts <- cube(list(n = n))
  margin <- Tarnwick:::tile_margin(r^2, pts)
  scan <- TarnwickGeometry::scan_points(pts, NULL, 2e4)
  tree <- TarnwickGeometry::tile_tree(scan$sample, margin, tiles, margin)
  store <- TarnwickGeometry::write_tile_store(pts, as.double(seq_len(n)), tree, scan$lower,
                                              scan$upper, margin, file.path(dir, "points.store"))
  runs <- TarnwickGeometry::tile_runs(store, tree, 1, margin)
  job <- list(store = store[c("path", "width")], runs = runs, core = tree$core[, 1],
              margin = margin, span = scan$span, alpha = r^2)
  measure(function(args) {
    invisible(loadNamespace("TarnwickGeometry"))
    args$job
  }, function(job, args) {
    own <- TarnwickGeometry::store_tile(job$store, job$runs, job$core, job$margin, job$span)
    p <- ncol(own$points)
    rm(own)
    share <- TarnwickGeometry::alpha_tile_store(job$store, job$runs, job$core, job$margin,
                                                job$span, job$alpha, TRUE)
    c(points = p, triangles = length(share$corners) / 3)
  }, list(job = job))
}

# Bytes per point and per triangle from the two runs of a kind.
solve_model <- function(runs) {
  a <- rbind(c(runs$small[["points"]], runs$small[["triangles"]]),
             c(runs$wide[["points"]], runs$wide[["triangles"]]))
  b <- c(runs$small[["peak"]], runs$wide[["peak"]])
  structure(solve(a, b), names = c("point", "triangle"))
}

model <- Tarnwick:::memory_model
for (kind in c("single", "tile")) {
  fun <- if (kind == "single") single else tile
  runs <- lapply(radii, fun)
  for (nm in names(runs)) {
    x <- runs[[nm]]
    cat(sprintf("%-6s r = %-8.4g %9.0f points %9.0f triangles (%.2f per point): peak %7.1f MB, %5.0f bytes per point\n",
                kind, radii[[nm]], x[["points"]], x[["triangles"]], x[["triangles"]] / x[["points"]],
                x[["peak"]] / 1e6, x[["peak"]] / x[["points"]]))
  }
  fit <- solve_model(runs)
  cat(sprintf("%-6s bytes per point %.0f (model %d), per triangle %.0f (model %d)\n\n", kind,
              fit[["point"]], model[[paste0(kind, "_point")]], fit[["triangle"]],
              model[[paste0(kind, "_triangle")]]))
}
