# alpha_hull(by =) from a point file to a PLY file: the calling session's
# peak resident memory and the time, for a plot of many trees.
#
#   Rscript bench/groups-file.R                  3e7 points in 2,700 trees
#   BENCH_N=3e6 BENCH_TREES=270 Rscript ...      another size
#   BENCH_WORKERS=6                              plan(multisession, workers = 6)
#                                                (default; 0: plan(sequential))
#
# The plot is a binary PLY file (x, y, z as doubles, treeID as an int)
# written once into bench/build/data, a chunk of trees at a time: each
# tree an upright ellipsoid crown of uniform points on an 8 m grid. The run
# is a child R process (the calling session) whose peak is its VmHWM; the
# workers are other processes, not counted. Heavy at the default size
# (an 840 MB file, about a minute on 6 workers): run it under a lock on a
# shared machine.
args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
pkg_lib <- Sys.getenv("BENCH_LIB", file.path(bench_dir, "build", "lib"))
lib <- c(if (dir.exists(pkg_lib)) pkg_lib, .libPaths())
n <- as.numeric(Sys.getenv("BENCH_N", "3e7"))
trees <- as.integer(Sys.getenv("BENCH_TREES", "2700"))
workers <- as.integer(Sys.getenv("BENCH_WORKERS", "6"))
data_dir <- file.path(bench_dir, "build", "data")
dir.create(data_dir, recursive = TRUE, showWarnings = FALSE)
plot_file <- file.path(data_dir, sprintf("forest-%g-%d.ply", n, trees))

write_forest <- function(path, n, trees) {
  per <- ceiling(n / trees)
  side <- ceiling(sqrt(trees))
  tmp <- paste0(path, ".tmp")
  con <- file(tmp, "wb")
  on.exit(close(con))
  header <- c("ply", "format binary_little_endian 1.0", sprintf("element vertex %.0f", per * trees),
              "property double x", "property double y", "property double z",
              "property int treeID", "end_header")
  writeBin(charToRaw(paste0(paste(header, collapse = "\n"), "\n")), con)
  set.seed(7)
  for (t in seq_len(trees)) {
    a <- runif(1, 1.8, 2.8)
    c <- runif(1, 2.6, 4)
    d <- matrix(rnorm(3 * per), 3)
    d <- d / rep(sqrt(colSums(d^2)), each = 3) * rep(runif(per)^(1 / 3), each = 3)
    xyz <- d * c(a, a, c) + c(((t - 1) %% side + 0.5) * 8, ((t - 1) %/% side + 0.5) * 8, 4 + c)
    rec <- rbind(matrix(writeBin(as.double(xyz), raw(), size = 8, endian = "little"), 24),
                 matrix(writeBin(rep(as.integer(t), per), raw(), size = 4, endian = "little"), 4))
    writeBin(as.vector(rec), con)
  }
  close(con)
  on.exit()
  invisible(file.rename(tmp, path))
}

if (!file.exists(plot_file)) {
  cat("writing", plot_file, "\n")
  write_forest(plot_file, n, trees)
}

out <- tempfile(fileext = ".ply")
res <- callr::r(function(lib, plot_file, out, workers) {
  .libPaths(lib)
  library(Tarnwick)
  if (workers > 0) future::plan(future::multisession, workers = workers)
  status <- function(field) {
    line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line)) * 1024
  }
  base <- status("VmRSS")
  t0 <- proc.time()[["elapsed"]]
  h <- alpha_hull(plot_file, radius = 0.5, by = "treeID", filename = out)
  list(seconds = proc.time()[["elapsed"]] - t0, peak = status("VmHWM"), base = base,
       groups = nrow(summary(h)), points = h$n_points, triangles = h$triangles,
       vertices = h$vertices, size = file.size(out))
}, args = list(lib = lib, plot_file = plot_file, out = out, workers = workers))
unlink(out)
cat(sprintf(paste0(
  "%s points in %d trees, file to file, %s: %.1f s; the calling session's peak %.0f MB ",
  "(%.0f MB after loading the packages); %s triangles, %s vertices, a %.0f MB PLY file\n"),
  format(res$points, big.mark = ","), res$groups,
  if (workers > 0) sprintf("%d workers", workers) else "sequential", res$seconds,
  res$peak / 1e6, res$base / 1e6, format(res$triangles, big.mark = ","),
  format(res$vertices, big.mark = ","), res$size / 1e6))
