# LAS and LAZ catalogs: a segmented plot written as 16 LAZ tiles, to one
# PLY file and the table of trees with by = "treeID"; the session's peak
# memory (VmHWM of /proc/self/status, which includes the rlas reads it
# does itself), per-tree hulls against single calls on each tree's points
# read with rlas, and the overhead of reading through alpha_hull()'s
# reader against rlas::read.las() on the same file (repeated runs, median).
#
#   Rscript bench/las.R [trees] [workers] [density]
#                     (default 3000 trees, 4 workers, 6 points per m^3 of
#                     crown: about 650 points a tree; 30000 10 42 gives
#                     1e8 points, and needs some 18 GB in all)
#
# Run against an installed build (make bench-install, or R_LIBS=.lib).
args <- commandArgs(trailingOnly = TRUE)
trees <- if (length(args) >= 1) as.integer(args[1]) else 3000L
workers <- if (length(args) >= 2) as.integer(args[2]) else 4L
density <- if (length(args) >= 3) as.numeric(args[3]) else 6
suppressMessages(library(Tarnwick))
stopifnot(requireNamespace("rlas", quietly = TRUE), requireNamespace("future", quietly = TRUE))
hwm <- function() {
  s <- readLines("/proc/self/status")
  as.numeric(gsub("[^0-9]", "", grep("^VmHWM", s, value = TRUE))) * 1024
}
dir <- tempfile("las-bench-")
dir.create(dir)
on.exit(unlink(dir, recursive = TRUE))
p <- forest_points(trees, seed = 1, density = density)
p$x <- p$x + 512000
p$y <- p$y + 6.1e6
p$Classification <- ifelse(is.na(p$treeID), 2L, 5L)
side <- 4
cx <- cut(p$x, side, labels = FALSE)
cy <- cut(p$y, side, labels = FALSE)
tile <- (cy - 1L) * side + cx
files <- file.path(dir, sprintf("tile-%02d.laz", seq_len(side^2)))
for (i in seq_along(files)) write_las(p[tile == i, ], files[i])
n <- nrow(p)
rm(p, cx, cy, tile)
invisible(gc())
cat(sprintf("%d trees, %s points in %d LAZ files (%.1f MB)\n", trees, format(n, big.mark = ","),
            length(files), sum(file.size(files)) / 1e6))
# The call in a fresh session, whose peak is then the call's own.
out <- file.path(dir, "crowns.ply")
child <- sprintf(paste(
  "suppressMessages(library(Tarnwick)); files <- readRDS('%s');",
  "future::plan(future::multisession, workers = %d);",
  "hwm <- function() as.numeric(gsub('[^0-9]', '', grep('^VmHWM', readLines('/proc/self/status'), value = TRUE))) * 1024;",
  "before <- hwm();",
  "t <- system.time(g <- alpha_hull(files, radius = 1.5, volume = TRUE, by = 'treeID', filename = '%s'));",
  "saveRDS(summary(g), '%s');",
  "future::plan(future::sequential);",
  "cat(sprintf('%%.1f %%.0f %%.0f', t[['elapsed']], hwm() / 1e6, before / 1e6))"),
  file.path(dir, "files.rds"), workers, out, file.path(dir, "table.rds"))
saveRDS(files, file.path(dir, "files.rds"))
got <- scan(text = system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(child)), stdout = TRUE),
            quiet = TRUE)
table <- readRDS(file.path(dir, "table.rds"))
cat(sprintf("by = \"treeID\" to one PLY on %d workers: %.1f s elapsed; session VmHWM %.0f MB (%.0f MB with the packages loaded)\n",
            workers, got[1], got[2], got[3]))
cat(sprintf("  %d trees, %s triangles, PLY %.1f MB\n", nrow(table),
            format(sum(table$triangles), big.mark = ","), file.size(out) / 1e6))

# Per-tree volumes against single calls on the tree's points from rlas.
all <- do.call(rbind, lapply(files, function(f) {
  d <- NULL
  utils::capture.output(d <- rlas::read.las(f, select = "xyz0"))
  as.data.frame(d)
}))
set.seed(2)
check <- sample(table$treeID, min(200, nrow(table)))
same <- vapply(check, function(id) {
  rows <- which(all$treeID == id)
  one <- alpha_hull(as.matrix(all[rows, c("X", "Y", "Z")]), radius = 1.5, volume = TRUE)
  identical(unname(one$volume[["interior"]]), table$volume[table$treeID == id]) &&
    identical(summary(one)$triangles, table$triangles[table$treeID == id])
}, NA)
cat(sprintf("per-tree volumes and triangle counts identical to single calls: %d of %d trees checked\n",
            sum(same), length(same)))

# Reading the whole plot as one LAZ file: alpha_hull()'s reader against
# rlas::read.las() (select = "xyz", what the reader asks of it).
# (Past 1e7 points, the first of the tiles: a read of the whole would
# take minutes a run.)
whole <- if (n > 1e7) files[1] else file.path(dir, "plot.laz")
if (n <= 1e7) write_las(all[, c("X", "Y", "Z", "treeID")], whole)
rm(all)
src <- Tarnwick:::las_source(whole)
time_of <- function(f) median(vapply(1:5, function(i) system.time(f())[["elapsed"]], 0))
ours <- time_of(function() Tarnwick:::las_points(src))
theirs <- time_of(function() utils::capture.output(rlas::read.las(whole, select = "xyz")))
cat(sprintf("reading %s points of one LAZ file: %.3f s through the package, %.3f s rlas::read.las(select = \"xyz\") (median of 5)\n",
            format(src$counts, big.mark = ","), ours, theirs))
