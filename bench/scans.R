# The goals of the surfaces of scans: on a blob with a dent and two ears
# (blob_points(), density varying 4:1 along x, true volume known), the
# volume of the outer surface at critical_alpha(, "outer") and of
# alpha_wrap() with its defaults against the truth, with the dent and the
# ears (the blob's probes); critical_alpha(, "outer") against one
# alpha_hull() call; alpha_wrap() against a bare C++ program calling
# CGAL::alpha_wrap_3() with the same arguments (wrap.cpp), time and peak
# memory; and the bunny and the kitten when ../shared/data has them.
#   flock LOCKFILE env R_LIBS=.lib Rscript bench/scans.R 1e5 1e6
# Each measurement is its own process under GNU time: the wall time of the
# call alone, taken inside the process, and its peak RSS minus that of a
# baseline process that loads the same packages and points and stops
# before the call. Runs are interleaved; times are medians of BENCH_REPS
# runs (default 3, 1 from 1e6 points), ratios medians of the per-run
# ratios. BENCH_NOISE: the blob's noise in median spacings (default
# "0.01,0.5": almost none, and a scanner's). Prints markdown tables and
# writes them to bench/build/scans.md.
args <- commandArgs(trailingOnly = TRUE)
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
bench_dir <- dirname(script)
source(file.path(bench_dir, "inputs.R"))

# ---- one measured process: Rscript scans.R --child WHO POINTS [ARGS] -----------
if (length(args) && args[1] == "--child") {
  who <- args[2]
  pts <- t(read_points(args[3]))
  extra <- as.numeric(args[-(1:3)])
  suppressPackageStartupMessages(library(Tarnwick))
  # The points with known answers, beside the points (3 x k).
  probes <- t(read_points(sub("[.]bin$", ".probes", args[3])))
  invisible(gc())
  timed <- function(expr) {
    t0 <- proc.time()[["elapsed"]]
    value <- force(expr)
    list(value = value, seconds = proc.time()[["elapsed"]] - t0)
  }
  flags <- function(x) if (length(x)) paste(as.integer(x), collapse = "") else "-"
  line <- switch(who,
    base = "seconds=0",
    outer = {
      r <- timed(critical_alpha(pts, "outer"))
      sprintf("alpha=%.17g seconds=%.6f", r$value, r$seconds)
    },
    hull = {
      r <- timed(alpha_hull(pts, alpha = extra[1]))
      sprintf("triangles=%d seconds=%.6f", ncol(r$value$vertices) / 3, r$seconds)
    },
    # The volumes, untimed: the outer surface at the outer alpha, the
    # closed shrink-wrap at its own.
    volumes = {
      o <- outer_surface(alpha_hull(pts, alpha = extra[1]))
      closed <- alpha_hull(pts, alpha = critical_alpha(pts, "closed"), volume = TRUE)
      sprintf("outer=%.17g outer_probes=%s closed_alpha=%.17g closed=%.17g closed_probes=%s seconds=0",
              o$volume[["interior"]], flags(inside(o, probes)), closed$alpha,
              closed$volume[["interior"]], flags(inside(closed, probes)))
    },
    wrap = {
      r <- if (length(extra)) timed(alpha_wrap(pts, radius = extra[1], offset = extra[2]))
           else timed(alpha_wrap(pts))
      s <- summary(r$value)
      sprintf("radius=%.17g offset=%.17g triangles=%d volume=%.17g closed=%d manifold=%d probes=%s seconds=%.6f",
              r$value$radius, r$value$offset, s$triangles, s$volume, s$closed, s$manifold,
              flags(inside(r$value, probes)), r$seconds)
    })
  cat(sprintf("n=%d %s\n", nrow(pts), line))
  quit(save = "no")
}

sizes <- if (length(args)) as.numeric(args) else c(1e5, 1e6)
noises <- as.numeric(strsplit(Sys.getenv("BENCH_NOISE", "0.01,0.5"), ",", fixed = TRUE)[[1]])
reps_for <- function(n) as.integer(Sys.getenv("BENCH_REPS", if (n >= 1e6) "1" else "3"))
build <- file.path(bench_dir, "build")
dir.create(build, showWarnings = FALSE)
source(file.path(bench_dir, "programs.R"))
build_programs("wrap")
work <- tempfile("scans-bench")
dir.create(work)
suppressPackageStartupMessages(library(Tarnwick))

rscript <- file.path(R.home("bin"), "Rscript")
r_run <- function(who, path, ...) {
  extra <- vapply(list(...), format, "", digits = 17)
  timed_process(rscript, c("--vanilla", script, "--child", who, path, extra))
}
med <- function(x) stats::median(x)
sec <- function(x) vapply(x, `[[`, 0, "seconds")
mb <- function(x) med(vapply(x, `[[`, 0, "rss_mb"))
kv <- function(x, key) as.numeric(x$kv[[key]])
big <- function(n) format(n, big.mark = ",", scientific = FALSE)

volume_rows <- time_rows <- character()
measure <- function(label, pts, n, spacing, probes, truth = NA) {
  path <- file.path(work, "points.bin")
  write_points(t(pts), path)
  write_points(t(probes), sub("[.]bin$", ".probes", path))
  reps <- reps_for(n)
  outer <- hull <- wrap <- bare <- list()
  for (r in seq_len(reps)) {
    outer[[r]] <- r_run("outer", path)
    alpha <- kv(outer[[r]], "alpha")
    hull[[r]] <- r_run("hull", path, alpha)
    wrap[[r]] <- r_run("wrap", path)
    bare[[r]] <- timed_process(program_path("wrap"),
                             c(path, format(kv(wrap[[r]], "radius"), digits = 17),
                               format(kv(wrap[[r]], "offset"), digits = 17)))
  }
  base_r <- r_run("base", path)$rss_mb
  base_bare <- timed_process(program_path("wrap"), c(path, "1", "1", "--load"))$rss_mb
  vol <- r_run("volumes", path, alpha)
  w <- wrap[[1]]
  rel <- function(v) if (is.na(truth)) "" else sprintf("%+.2f%%", 100 * (v / truth - 1))
  volume_rows <<- c(volume_rows, sprintf(
    "| %s | %s | %s | %.1f | %.6g %s | %s | %.1f | %.6g %s | %s | %.1f | %.6g %s | %s | %s/%s |",
    label, big(n), if (is.na(truth)) "" else format(truth, digits = 6),
    sqrt(alpha) / spacing, kv(vol, "outer"), rel(kv(vol, "outer")), vol$kv[["outer_probes"]],
    sqrt(kv(vol, "closed_alpha")) / spacing, kv(vol, "closed"), rel(kv(vol, "closed")),
    vol$kv[["closed_probes"]], kv(w, "radius") / spacing, kv(w, "volume"), rel(kv(w, "volume")),
    w$kv[["probes"]], w$kv[["closed"]], w$kv[["manifold"]]))
  wrap_mb <- mb(wrap) - base_r
  time_rows <<- c(time_rows, sprintf(
    "| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %.0f (%.0f) | %.0f | %.0f |",
    label, big(n), med(sec(outer)), med(sec(hull)), med(sec(outer) / sec(hull)),
    med(sec(wrap)), med(sec(bare)), med(sec(wrap) / sec(bare)), big(kv(w, "triangles")),
    wrap_mb, wrap_mb * 2^20 / n, mb(bare) - base_bare, mb(outer) - base_r))
}

for (n in sizes) {
  spacing <- stats::median(point_spacing(blob_points(n, density = 4, noise = 0)))
  for (noise in noises) {
    pts <- blob_points(n, density = 4, noise = noise * spacing)
    measure(sprintf("blob, noise %g spacing", noise), pts, n, spacing, attr(pts, "probes"),
            attr(pts, "volume"))
    rm(pts)
    invisible(gc())
  }
}
data_dir <- Sys.getenv("BENCH_DATA_DIR", file.path(dirname(dirname(bench_dir)), "shared", "data"))
for (s in list(list(name = "bunny", file = "bunny_5000.xyz", skip = 1),
               list(name = "kitten", file = "kitten.xyz", skip = 0))) {
  path <- file.path(data_dir, s$file)
  if (!file.exists(path)) {
    message("skipping ", s$name, ": not in ", data_dir)
    next
  }
  pts <- t(read_scan(path, s$skip))
  # The bunny's probe: half way between the tips of its ears, a little
  # below them. The kitten has none.
  probes <- if (s$name == "bunny") {
    top <- pts[pts[, 2] > 0.168, ]
    tip <- function(side) side[which.max(side[, 2]), ]
    between <- (tip(top[top[, 1] < -0.05, ]) + tip(top[top[, 1] > -0.04, ])) / 2
    between[2] <- 0.17
    rbind(between)
  } else matrix(0, 0, 3)
  measure(s$name, pts, nrow(pts), stats::median(point_spacing(pts)), probes)
}
out <- c(
  "Volumes (probes: 1 where a probe is inside: for the blob its centre, a point in the dent and one between the ears, for the bunny one between the ears; radii in median spacings of the noise-free blob, or of the scan):",
  "",
  "| input | n | true volume | outer radius | outer surface volume | probes | closed radius | closed volume | probes | wrap radius | wrap volume | probes | wrap closed/manifold |",
  "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
  volume_rows, "",
  "Times and memory (MB above a process holding the points; alpha_wrap() with its defaults, the bare program with the radius and offset they gave):",
  "",
  "| input | n | critical_alpha(, \"outer\") s | alpha_hull() s | outer / hull | alpha_wrap() s | bare wrap s | wrap / bare | wrap triangles | alpha_wrap() MB (bytes per point) | bare wrap MB | critical_alpha MB |",
  "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
  time_rows)
cat(out, sep = "\n")
writeLines(out, file.path(build, "scans.md"))
unlink(work, recursive = TRUE)
