# LAS and LAZ files as alpha_hull()'s points: written here with rlas (the
# package's write_las() or rlas's own writer), and checked against the same
# points given as a matrix, which the rest of the suite checks against
# geometry.

test_that("a LAS and a LAZ file give the hull of the same points as a matrix", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  for (ext in c("las", "laz")) {
    plot <- las_plot(dir, k = 1, ext = ext)
    h <- alpha_hull(plot$files, radius = 1.2, volume = TRUE)
    same_hull(h, alpha_hull(plot$xyz, radius = 1.2, volume = TRUE))
    expect_null(h$points)
    # Coordinates are the files' real values: to the millimetre, far from 0.
    expect_true(all(abs(h$vertices[1, ] * 1000 - round(h$vertices[1, ] * 1000)) < 1e-3))
    expect_gt(min(h$vertices[1, ]), 5e5)
    unlink(plot$files)
  }
})

test_that("the other routes take LAS files as alpha_hull() does: a sweep, \"auto\", a wrap", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 2)
  sweep <- alpha_hull(plot$files, radius = c(0.8, 1.2))
  same_hull(sweep[[2]], alpha_hull(plot$xyz, radius = 1.2))
  auto <- suppressMessages(alpha_hull(plot$files, radius = "auto"))
  same_hull(auto, suppressMessages(alpha_hull(plot$xyz, radius = "auto")))
  w <- alpha_wrap(plot$files, radius = 1.5)
  expect_identical(unclass(w), unclass(alpha_wrap(plot$xyz, radius = 1.5)))
})

test_that("files written by rlas's own writer read as they were written", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  set.seed(3)
  d <- data.table::data.table(X = round(runif(400, 0, 10), 2), Y = round(runif(400, 0, 10), 2),
                              Z = round(runif(400, 0, 10), 2))
  f <- file.path(dir, "own.las")
  utils::capture.output(rlas::write.las(f, rlas::header_create(d), d))
  back <- NULL
  utils::capture.output(back <- rlas::read.las(f))
  expect_equal(back$X, d$X, tolerance = 1e-12)
  same_hull(alpha_hull(f, radius = 2), alpha_hull(as.matrix(back[, c("X", "Y", "Z")]), radius = 2))
})

test_that("four files with a tree across a boundary: each tree once, as a single call on its points", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 4, trees = 6)
  tab <- plot$table
  # Some tree has points in two files.
  file_of <- rep(seq_along(plot$files), vapply(plot$files, function(f) {
    rlas::read.lasheader(f)[["Number of point records"]]
  }, 0))
  spans <- tapply(file_of, tab$treeID, function(f) length(unique(f)))
  expect_true(any(spans > 1))
  g <- alpha_hull(plot$files, radius = 1.2, volume = TRUE, by = "treeID")
  expect_identical(names(g), as.character(sort(unique(stats::na.omit(tab$treeID)))))
  for (id in names(g)) {
    rows <- which(tab$treeID == as.integer(id))
    one <- alpha_hull(plot$xyz[rows, ], radius = 1.2, volume = TRUE, labels = as.double(rows))
    expect_identical(g[[id]]$vertices, one$vertices)
    expect_identical(g[[id]]$vertex_labels, one$vertex_labels)
    expect_identical(g[[id]]$volume, one$volume)
  }
  # To one PLY file: the same table.
  out <- file.path(dir, "crowns.ply")
  gf <- alpha_hull(plot$files, radius = 1.2, volume = TRUE, by = "treeID", filename = out)
  expect_equal(summary(gf)[names(summary(g))], summary(g), ignore_attr = TRUE)
  expect_identical(sort(unique(read_ply(out)$vertex_properties$group)), as.double(names(g)))
})

test_that("tiles of four files read their own boxes and give the single call's surface", {
  skip_if_not_installed("rlas")
  skip_if_not_installed("future.apply")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 4, trees = 4)
  one <- alpha_hull(plot$xyz, radius = 1.2, volume = TRUE)
  for (workers in c(1, 2)) {
    if (workers > 1) {
      old <- future::plan(future::multisession, workers = 2)
      on.exit(future::plan(old), add = TRUE)
    }
    h <- alpha_hull(plot$files, radius = 1.2, volume = TRUE, tiles = 3)
    h$points <- one$points
    expect_true(same_surface(h, one))
    expect_equal(h$volume, one$volume, tolerance = 1e-9)
    out <- file.path(dir, sprintf("tiles-%d.ply", workers))
    f <- alpha_hull(plot$files, radius = 1.2, tiles = 3, filename = out)
    expect_identical(f$triangles, ncol(one$vertices) / 3)
    m <- read_ply(out)
    expect_setequal(m$labels, unique(one$vertex_labels))
  }
})

test_that("labels name an attribute; the default labels lead back to file and row", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 3)
  h <- alpha_hull(plot$files, radius = 1.2)
  rows <- las_rows(h$vertex_labels, plot$files)
  back <- t(vapply(seq_len(nrow(rows)), function(i) {
    d <- NULL
    utils::capture.output(d <- rlas::read.las(rows$file[i], select = "xyz"))
    c(d$X[rows$row[i]], d$Y[rows$row[i]], d$Z[rows$row[i]])
  }, numeric(3)))
  expect_identical(unname(back), unname(t(h$vertices)))
  expect_true(all(is.na(las_rows(c(0, 1e9, 2.5, NA), plot$files)$row)))
  byclass <- alpha_hull(plot$files, radius = 1.2, labels = "Classification")
  expect_identical(byclass$vertex_labels, as.double(plot$table$Classification[h$vertex_labels]))
  expect_error(alpha_hull(plot$files, radius = 1.2, labels = "nope"), class = "tarnwick_error_argument")
  expect_error(alpha_hull(plot$files, radius = 1.2, by = "nope"), class = "tarnwick_error_by")
  expect_error(alpha_hull(plot$files, radius = 1.2, labels = 1:3), class = "tarnwick_error_argument")
})

test_that("the filter selects points by class, return and height, in either form", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 2)
  tab <- plot$table
  cases <- list(
    list(filter = "-keep_class 5", rows = tab$Classification == 5),
    list(filter = list(classes = 5), rows = tab$Classification == 5),
    list(filter = "-drop_class 2 -keep_first", rows = tab$Classification != 2 & tab$ReturnNumber == 1),
    list(filter = list(returns = "last"), rows = tab$ReturnNumber == tab$NumberOfReturns),
    list(filter = list(z = c(3, 8)), rows = tab$Z >= 3 & tab$Z <= 8),
    list(filter = "-keep_z 3 8", rows = tab$Z >= 3 & tab$Z < 8),
    list(filter = "-drop_z_below 3 -drop_z_above 8", rows = tab$Z >= 3 & tab$Z <= 8)
  )
  for (case in cases) {
    rows <- which(case$rows)
    h <- alpha_hull(plot$files, radius = 1.2, filter = case$filter)
    expect_identical(h$n_points, length(rows))
    one <- alpha_hull(plot$xyz[rows, ], radius = 1.2, labels = as.double(rows))
    expect_identical(h$vertices, one$vertices)
    expect_identical(h$vertex_labels, one$vertex_labels)
  }
  # Options that would do anything but select points never reach LASlib.
  for (bad in c("-o out.las", "-keep_class 5 -olaz", "-inside 0 0 1 1", "-keep_class",
                "-keep_first 2", "; rm -rf /")) {
    expect_error(alpha_hull(plot$files, radius = 1, filter = bad), class = "tarnwick_error_filter")
  }
  expect_error(alpha_hull(plot$files, radius = 1, filter = list(classes = 300)),
               class = "tarnwick_error_filter")
  expect_error(alpha_hull(plot$files, radius = 1, filter = list(z = c(5, 1))),
               class = "tarnwick_error_filter")
  expect_error(alpha_hull(plot$xyz, radius = 1, filter = "-keep_class 5"),
               class = "tarnwick_error_unsupported")
})

test_that("malformed headers and truncated files are file errors, read no further", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 1, ext = "las")
  laz <- las_plot(file.path(dir), k = 1, ext = "laz", seed = 2)$files
  bytes <- function(f) readBin(f, "raw", file.size(f))
  put <- function(raw, name) {
    f <- file.path(dir, name)
    writeBin(raw, f)
    f
  }
  count_at <- 108:111
  with_count <- function(raw, delta) {
    n <- readBin(raw[count_at], "integer", size = 4, endian = "little")
    raw[count_at] <- writeBin(as.integer(n + delta), raw(), size = 4, endian = "little")
    raw
  }
  las <- bytes(plot$files)
  z <- bytes(laz)
  bad <- list(
    more_points = put(with_count(las, 50), "more.las"),
    fewer_points = put(with_count(las, -50), "fewer.las"),
    truncated = put(las[seq_len(length(las) - 100)], "cut.las"),
    header_only = put(las[1:200], "head.las"),
    not_las = put(charToRaw(strrep("not a las file\n", 40)), "text.las"),
    laz_truncated = put(z[seq_len(length(z) - 500)], "cut.laz"),
    laz_more = put(with_count(z, 50), "more.laz"),
    laz_fewer = put(with_count(z, -50), "fewer.laz")
  )
  for (name in names(bad)) {
    expect_error(alpha_hull(bad[[name]], radius = 1), class = "tarnwick_error_file", info = name)
  }
  # Bounds that lie would let tiles miss points.
  small <- las
  small[180:187] <- writeBin(min(plot$xyz[, 1]) + 1, raw(), size = 8, endian = "little")
  expect_error(alpha_hull(put(small, "bounds.las"), radius = 1), "bounds",
               class = "tarnwick_error_file")
  # Bounds 5 cm short at a northing of 6.1e6 are short all the same: what
  # is let pass is the scale's step (1 mm), not a share of the coordinate.
  short <- las
  short[196:203] <- writeBin(max(plot$xyz[, 2]) - 0.05, raw(), size = 8, endian = "little")
  expect_error(alpha_hull(put(short, "short.las"), radius = 1), "bounds",
               class = "tarnwick_error_file")
  expect_error(alpha_hull(c(plot$files, plot$files), radius = 1), class = "tarnwick_error_file")
})

test_that("a LAScatalog is its files, its chunks and its filter", {
  skip_if_not_installed("rlas")
  skip_if_not_installed("lidR")
  skip_if_not_installed("future.apply")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 4, trees = 4)
  ctg <- lidR::readLAScatalog(plot$files)
  one <- alpha_hull(plot$xyz, radius = 1.2, volume = TRUE)
  h <- alpha_hull(ctg, radius = 1.2, volume = TRUE)
  h$points <- one$points
  expect_true(same_surface(h, one))
  lidR::opt_chunk_size(ctg) <- 10
  lidR::opt_chunk_buffer(ctg) <- 3
  h <- alpha_hull(ctg, radius = 1.2)
  h$points <- one$points
  expect_true(same_surface(h, alpha_hull(plot$xyz, radius = 1.2)))
  lidR::opt_filter(ctg) <- "-keep_class 5"
  g <- alpha_hull(ctg, radius = 1.2, by = "treeID")
  expect_identical(g, alpha_hull(plot$files, radius = 1.2, by = "treeID", filter = "-keep_class 5"))
})
