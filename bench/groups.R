# alpha_hull(..., by = ) against an lapply() of single calls: many small
# groups (crowns: points in upright ellipsoids, most of them near the
# outside), one fixed radius, volume = TRUE.
#
#   flock LOCKFILE env R_LIBS=.lib Rscript bench/groups.R
#   BENCH_GROUPS=g BENCH_POINTS=k    g groups of k points (default 4000 and 400)
#   BENCH_WORKERS=w                  workers of the parallel run (default: all cores)
#   BENCH_REPS=n                     runs per configuration (default 3; medians)
#
# Measured, in this one R session:
# - lapply: lapply(split(df, df$treeID), ...) of alpha_hull() on a data
#   frame, as a user writes it; and over row indices of a matrix, the least
#   R work a call per group can do;
# - native: TarnwickGeometry::alpha_hull_groups() on all groups in one call,
#   the groups' own computation (each group's triangulation, boundary,
#   labels and result) one after the other, with no R work per group;
# - by: alpha_hull(df, by = "treeID") on this process's threads (all of
#   them, and one: options(tarnwick.threads = 1)), and in batches of the
#   plan (options(tarnwick.local_threads = FALSE)) under plan(sequential)
#   and plan(multisession) (its second call: the first starts the workers).
# The overhead per group is the time a grouped call spends outside its
# native calls (traced), over the groups. Writes bench/build/groups.md.
# The machine is shared: the load average is printed beside each row.
suppressPackageStartupMessages({
  library(Tarnwick)
  library(future)
})
args_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- normalizePath(dirname(args_file))
groups <- as.integer(Sys.getenv("BENCH_GROUPS", "4000"))
k <- as.integer(Sys.getenv("BENCH_POINTS", "400"))
workers <- as.integer(Sys.getenv("BENCH_WORKERS", parallel::detectCores()))
reps <- as.integer(Sys.getenv("BENCH_REPS", "3"))
radius <- 1.2

# Crowns of k points, 2.3 m across and 3.3 m up, on a grid 8 m apart.
crowns <- function(groups, k) {
  set.seed(1)
  side <- ceiling(sqrt(groups))
  cx <- ((seq_len(groups) - 1) %% side) * 8
  cy <- ((seq_len(groups) - 1) %/% side) * 8
  d <- matrix(rnorm(3 * groups * k), ncol = 3)
  d <- d / sqrt(rowSums(d^2))
  r <- ifelse(runif(groups * k) < 0.75, runif(groups * k, 0.95^3, 1), runif(groups * k))^(1 / 3)
  g <- rep(seq_len(groups), each = k)
  data.frame(x = cx[g] + 2.3 * r * d[, 1], y = cy[g] + 2.3 * r * d[, 2],
             z = 6 + 3.3 * r * d[, 3], treeID = g)
}
# In no particular order, as a segmentation leaves them.
df <- crowns(groups, k)
df <- df[sample(nrow(df)), ]
rownames(df) <- NULL
xyz <- as.matrix(df[, 1:3])

# Time spent in the native batch calls, added up, to tell the groups' own
# computation from what the grouped call adds around it.
native_clock <- new.env()
native_clock$seconds <- 0
for (f in c("alpha_hull_groups", "alpha_hull_groups_threaded")) {
  suppressMessages(trace(
    f, where = asNamespace("TarnwickGeometry"), print = FALSE,
    tracer = quote(native_clock$t0 <- proc.time()[["elapsed"]]),
    exit = quote(native_clock$seconds <- native_clock$seconds + proc.time()[["elapsed"]] -
                   native_clock$t0)))
}
load_average <- function() as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][1])

# Medians over the runs of the elapsed time, and of the time outside the
# native calls.
time_of <- function(expr) {
  expr <- substitute(expr)
  env <- parent.frame()
  runs <- vapply(seq_len(reps), function(r) {
    invisible(gc())
    native_clock$seconds <- 0
    load <- load_average()
    t0 <- proc.time()[["elapsed"]]
    eval(expr, env)
    t <- proc.time()[["elapsed"]] - t0
    c(t, t - native_clock$seconds, load)
  }, c(0, 0, 0))
  c(seconds = stats::median(runs[1, ]), outside = stats::median(runs[2, ]),
    load_min = min(runs[3, ]), load_max = max(runs[3, ]))
}
with_options <- function(opts, expr) {
  old <- options(opts)
  on.exit(options(old))
  expr
}

plan(sequential)
rows <- split(seq_len(nrow(df)), df$treeID)
t_lapply_df <- time_of(res_lapply <- lapply(split(df[, 1:3], df$treeID), alpha_hull,
                                            radius = radius, volume = TRUE))
t_lapply_rows <- time_of(lapply(rows, function(i) {
  alpha_hull(xyz[i, , drop = FALSE], radius = radius, labels = as.double(i), volume = TRUE)
}))
pts <- t(xyz)
t_native <- time_of(TarnwickGeometry::alpha_hull_groups(pts, as.double(seq_len(ncol(pts))),
                                                        rep(radius^2, groups), TRUE,
                                                        lengths(rows, use.names = FALSE),
                                                        index = unlist(rows, use.names = FALSE)))
t_by_threads <- time_of(res_by <- alpha_hull(df, radius = radius, volume = TRUE, by = "treeID"))
t_by_one <- time_of(with_options(list(tarnwick.threads = 1L), res_one <- alpha_hull(
  df, radius = radius, volume = TRUE, by = "treeID")))
old_opt <- options(tarnwick.local_threads = FALSE)
t_by_seq <- time_of(res_seq <- alpha_hull(df, radius = radius, volume = TRUE, by = "treeID"))
# Reading the cloud into the 3 x n matrix every call starts from (the single
# calls read their groups' rows alike).
t_read <- time_of(Tarnwick:::point_matrix(df))
plan(multisession, workers = workers)
invisible(alpha_hull(df, radius = radius, volume = TRUE, by = "treeID"))
t_by_par <- time_of(res_par <- alpha_hull(df, radius = radius, volume = TRUE, by = "treeID"))
# Where the calling session's time goes on the workers: creating the futures
# (making each batch and sending it), and writing the hulls from the parts
# the workers send back; the rest of the run is reading the cloud, grouping
# it, and waiting for the workers.
session_clock <- new.env()
clocked <- function(what, fun, ns) {
  suppressMessages(trace(
    fun, where = ns, print = FALSE,
    tracer = bquote(session_clock$t0[[.(what)]] <- proc.time()[["elapsed"]]),
    exit = bquote(session_clock$sum[[.(what)]] <- session_clock$sum[[.(what)]] +
                    proc.time()[["elapsed"]] - session_clock$t0[[.(what)]])))
}
clocked("future", "future", asNamespace("future"))
clocked("join", "join_groups", asNamespace("TarnwickGeometry"))
parts <- vapply(seq_len(reps), function(r) {
  invisible(gc())
  session_clock$sum <- c(future = 0, join = 0)
  session_clock$t0 <- c(future = 0, join = 0)
  t0 <- proc.time()[["elapsed"]]
  alpha_hull(df, radius = radius, volume = TRUE, by = "treeID")
  c(total = proc.time()[["elapsed"]] - t0, session_clock$sum)
}, c(total = 0, future = 0, join = 0))
t_parts <- apply(parts, 1, stats::median)
untrace("future", where = asNamespace("future"))
untrace("join_groups", where = asNamespace("TarnwickGeometry"))
plan(sequential)
options(old_opt)
untrace("alpha_hull_groups", where = asNamespace("TarnwickGeometry"))
untrace("alpha_hull_groups_threaded", where = asNamespace("TarnwickGeometry"))

# The grouped call's hulls are the single calls' (whose labels are the rows
# of each group's data frame, 1 to k, where by = gives the whole cloud's).
same <- all(vapply(seq_len(groups), function(g) {
  one <- res_lapply[[g]]
  one$vertex_labels <- as.double(rows[[g]])[one$vertex_labels]
  identical(one, res_by[[g]]) && identical(res_by[[g]], res_par[[g]]) &&
    identical(res_by[[g]], res_one[[g]]) && identical(res_by[[g]], res_seq[[g]])
}, NA))

overhead_us <- t_by_threads[["outside"]] / groups * 1e6
grouping_us <- (t_by_threads[["outside"]] - t_read[["seconds"]]) / groups * 1e6
speed <- function(t) t_lapply_df[["seconds"]] / t[["seconds"]]
row <- function(label, t, outside = TRUE) {
  sprintf("| %s | %.2f | %s | %.1f | %.1f-%.1f |", label, t[["seconds"]],
          if (outside) sprintf("%.2f", t[["outside"]]) else "", speed(t), t[["load_min"]],
          t[["load_max"]])
}
lines <- c(
  sprintf("Run: %s UTC; %d groups of %d points (rows shuffled), radius %g, volume = TRUE; %d cores, %d workers; median of %d runs.",
          format(Sys.time(), tz = "UTC"), groups, k, radius, parallel::detectCores(), workers,
          reps),
  "",
  "| run | seconds | outside the native calls | lapply (data frame) / run | load |",
  "| --- | ---: | ---: | ---: | --- |",
  row("lapply of alpha_hull(), split(df)", t_lapply_df, FALSE),
  row("lapply of alpha_hull(), row indices of a matrix", t_lapply_rows, FALSE),
  row("native: alpha_hull_groups(), all groups in one call, one after the other", t_native),
  row(sprintf("by = \"treeID\", this process's threads (%d)", TarnwickGeometry::thread_count()),
      t_by_threads),
  row("by = \"treeID\", one thread", t_by_one),
  row("by = \"treeID\", the plan's batches: plan(sequential)", t_by_seq),
  row(sprintf("by = \"treeID\", the plan's batches: plan(multisession, workers = %d)", workers),
      t_by_par, FALSE),
  "",
  sprintf("Overhead of by = beyond the groups' own computation (this process's threads, time outside the native call): %.1f us per group, %.0f ms in all for %d groups of %d points; of that, reading the cloud into a matrix takes %.0f ms, and the grouping itself (codes, checks, classes) %.1f us per group. In the plan's batches under plan(sequential): %.1f us per group.",
          overhead_us, 1e3 * t_by_threads[["outside"]], groups, k, 1e3 * t_read[["seconds"]],
          grouping_us, t_by_seq[["outside"]] / groups * 1e6),
  sprintf("On %d workers (median of %d traced runs, %.2f s each): creating the %s futures (making and sending the batches) takes %.2f s of the calling session, writing the hulls from the workers' parts %.2f s, and the rest, %.2f s, is reading and grouping the cloud and waiting for the workers.",
          workers, reps, t_parts[["total"]], "batches'", t_parts[["future"]], t_parts[["join"]],
          t_parts[["total"]] - t_parts[["future"]] - t_parts[["join"]]),
  sprintf("Native computation per group: %.0f us. Results identical to the single calls (labels mapped to the rows), on one thread and all, and in the plan's batches: %s.",
          t_native[["seconds"]] / groups * 1e6, same)
)
cat(lines, sep = "\n")
dir.create(file.path(bench_dir, "build"), showWarnings = FALSE)
writeLines(lines, file.path(bench_dir, "build", "groups.md"))
