# Files in, files out: a point file read in chunks gives the labelled
# triangles of the same points in memory; filename = writes them to one
# PLY file that read_ply() gives back; malformed files are clear errors,
# and a failing or interrupted run leaves no output and no part files.

skip_if_not_installed("future")
skip_if_not_installed("future.apply")

labelled_keys <- function(h) sort(triangle_keys(rbind(h$vertices, h$vertex_labels)))

# The triangles of a mesh3d as the same keys, from its shared vertices.
mesh_keys <- function(m) {
  corners <- m$vb[1:3, as.vector(m$it), drop = FALSE]
  sort(triangle_keys(rbind(corners, m$labels[as.vector(m$it)])))
}

cloud <- function() {
  set.seed(31)
  # Coordinates printed with 17 digits read back exactly.
  p <- matrix(runif(3 * 2500), ncol = 3)
  p[1:40, ] <- p[41:80, ]  # exact repeats, other labels
  p
}

write_ascii_ply <- function(p, file, extra = NULL) {
  props <- c("property double x", "property double y", "property double z",
             if (!is.null(extra)) "property float weight")
  rows <- sprintf("%.17g %.17g %.17g", p[, 1], p[, 2], p[, 3])
  if (!is.null(extra)) rows <- paste(rows, extra)
  writeLines(c("ply", "format ascii 1.0", sprintf("element vertex %d", nrow(p)), props,
               "element face 0", "property list uchar int vertex_indices", "end_header", rows),
             file)
  file
}

write_binary_ply <- function(p, file, labels = NULL, endian = "little") {
  header <- c("ply", sprintf("format binary_%s_endian 1.0", endian),
              "comment a preceding element with lists, read past",
              "element camera 2", "property list uchar float view",
              sprintf("element vertex %d", nrow(p)),
              "property uchar flag", "property float64 x", "property float64 y",
              "property float64 z", if (!is.null(labels)) "property int id", "end_header")
  con <- file(file, "wb")
  on.exit(close(con))
  writeBin(charToRaw(paste0(paste(header, collapse = "\n"), "\n")), con)
  for (cam in 1:2) {
    writeBin(as.raw(cam), con)
    writeBin(as.double(seq_len(cam)), con, size = 4, endian = endian)
  }
  for (i in seq_len(nrow(p))) {
    writeBin(as.raw(7L), con)
    writeBin(p[i, ], con, size = 8, endian = endian)
    if (!is.null(labels)) writeBin(as.integer(labels[i]), con, size = 4, endian = endian)
  }
  file
}

test_that("a point file gives the labelled triangles of its points in memory", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  p <- cloud()
  dir <- scratch_dir()
  ids <- sample(1e6, nrow(p))
  files <- list(
    ply_binary = write_binary_ply(p, file.path(dir, "a.ply")),
    ply_big_endian = write_binary_ply(p, file.path(dir, "b.ply"), endian = "big"),
    ply_ascii = write_ascii_ply(p, file.path(dir, "c.ply")),
    xyz = {
      f <- file.path(dir, "d.xyz")
      writeLines(c(as.character(nrow(p)), sprintf("%.17g %.17g %.17g", p[, 1], p[, 2], p[, 3])), f)
      f
    },
    csv = {
      # Quoted names, as spreadsheets write them, in another order.
      f <- file.path(dir, "e.csv")
      writeLines(c('"id","Z","X","Y"', sprintf("%d,%.17g,%.17g,%.17g", seq_len(nrow(p)), p[, 3],
                                               p[, 1], p[, 2])), f)
      f
    })
  one <- alpha_hull(p, radius = 0.09, volume = TRUE)
  for (nm in names(files)) {
    for (tiles in list(NULL, 3)) {
      lbl <- paste(nm, if (is.null(tiles)) "one call" else "tiles")
      h <- alpha_hull(files[[nm]], radius = 0.09, volume = TRUE, tiles = tiles)
      expect_s3_class(h, "alpha_hull")
      expect_identical(h$n_points, nrow(p) + 0)
      expect_identical(labelled_keys(h), labelled_keys(one), label = lbl)
      expect_equal(h$volume[["interior"]], one$volume[["interior"]], tolerance = 1e-9)
    }
  }
  # Labels from a named property.
  f <- write_binary_ply(p, file.path(dir, "ids.ply"), labels = ids)
  expect_identical(labelled_keys(alpha_hull(f, radius = 0.09, labels = "id", tiles = 2)),
                   labelled_keys(alpha_hull(p, radius = 0.09, labels = ids)))
  w <- round(runif(nrow(p)), 2)
  f <- write_ascii_ply(p, file.path(dir, "w.ply"), extra = w)
  expect_identical(labelled_keys(alpha_hull(f, radius = 0.09, labels = "weight")),
                   labelled_keys(alpha_hull(p, radius = 0.09, labels = w)))
  expect_identical(labelled_keys(alpha_hull(files$csv, radius = 0.09, labels = "id")),
                   labelled_keys(one))
})

test_that("malformed point files are clear errors", {
  dir <- scratch_dir()
  put <- function(name, lines) {
    f <- file.path(dir, name)
    writeLines(lines, f)
    f
  }
  hdr <- c("ply", "format ascii 1.0", "element vertex 2", "property float x",
           "property float y", "property float z", "end_header")
  truncated <- file.path(dir, "cut.ply")
  writeBin(c(charToRaw(paste0(paste(c("ply", "format binary_little_endian 1.0",
                                      "element vertex 10", "property double x",
                                      "property double y", "property double z",
                                      "end_header"), collapse = "\n"), "\n")),
             writeBin(runif(7), raw())), truncated)
  cases <- list(
    list(put("a.ply", c("plx", "end_header")), "not a PLY file"),
    list(put("b.ply", c("ply", "format ascii 1.0", "element face 0", "end_header")),
         "no \"vertex\" element"),
    list(put("c.ply", c(hdr[1:5], "end_header", "1 2", "3 4")), "no property z"),
    list(put("d.ply", c(hdr[1:6])), "no \"end_header\" line"),
    list(put("e.ply", c(hdr, "1 2 3", "1 x 3")), "line 9 has \"x\" where a number is due"),
    list(put("f.ply", c(hdr, "1 2 3")), "ends inside element \"vertex\" \\(2 records announced\\)"),
    list(truncated, "ends inside element \"vertex\" \\(10 records announced\\)"),
    list(put("g.ply", c(hdr, "1 2 3", "1 inf 3")), "point 2 .*non-finite y coordinate"),
    list(put("h.xyz", c("0 0 0", "1 1")), "line 2 has 2 values, not 3"),
    list(put("i.csv", c("x,y,z", "0,0,0", "1,oops,1")), "line 3 has \"oops\" where a number is due"),
    list(put("j.csv", c("x,y,height", "0,0,0")), "names some of x, y, z but not all"),
    list(put("k.txt.gz", "0 0 0"), "point files are .ply, .xyz"),
    list(file.path(dir, "missing.ply"), "there is no such file"))
  for (cs in cases) {
    expect_error(alpha_hull(cs[[1]], radius = 1), cs[[2]], class = "tarnwick_error_file",
                 label = basename(cs[[1]]))
  }
  # A .las file is read with rlas: without it, the call says to install it.
  if (requireNamespace("rlas", quietly = TRUE)) {
    expect_error(alpha_hull(put("k.las", "0 0 0"), radius = 1), "fewer than a LAS header",
                 class = "tarnwick_error_file")
  } else {
    expect_error(alpha_hull(put("k.las", "0 0 0"), radius = 1), "rlas package",
                 class = "tarnwick_error_unsupported")
  }
  ok <- put("ok.ply", c(hdr, "0 0 0", "1 0 0"))
  expect_error(alpha_hull(ok, radius = 1, labels = "id"), "no property \"id\" for the labels",
               class = "tarnwick_error_file")
  # Numeric labels are one per point of the file, as for points in memory.
  expect_error(alpha_hull(ok, radius = 1, labels = 1:3), "one value per point \\(2\\), not 3",
               class = "tarnwick_error_argument")
  expect_error(alpha_hull(ok, radius = 1, labels = NA_character_), "name of a vertex property",
               class = "tarnwick_error_argument")
  expect_error(alpha_hull(ok, radius = "auto", tiles = 2), "needs all its points at once",
               class = "tarnwick_error_unsupported")
  expect_error(alpha_hull(ok, radius = 1, filename = file.path(dir, "out.stl")), "must end in .ply",
               class = "tarnwick_error_argument")
  expect_error(alpha_hull(ok, radius = 1, filename = file.path(dir, "no", "out.ply")),
               "does not exist", class = "tarnwick_error_file")
})

test_that("filename = writes the single call's triangles, labels and volumes to one PLY file", {
  p <- cloud()
  dir <- scratch_dir()
  one <- alpha_hull(p, radius = 0.09, volume = TRUE)
  s <- summary(one)
  runs <- list(one_call = list(workers = 1, tiles = NULL),
               sequential = list(workers = 1, tiles = 4),
               two_workers = list(workers = 2, tiles = 5))
  for (nm in names(runs)) {
    if (nm == "two_workers") skip_on_cran()
    old <- if (runs[[nm]]$workers == 1) future::plan(future::sequential) else
      future::plan(future::multisession, workers = 2)
    out <- file.path(dir, paste0(nm, ".ply"))
    h <- alpha_hull(p, radius = 0.09, volume = TRUE, tiles = runs[[nm]]$tiles, filename = out)
    future::plan(old)
    expect_s3_class(h, "alpha_hull_file")
    expect_identical(h$path, normalizePath(out))
    expect_identical(c(h$triangles, h$vertices) + 0, c(s$triangles, s$vertices) + 0, label = nm)
    expect_equal(h$area, s$area, tolerance = 1e-12)
    expect_equal(h$volume[["interior"]], one$volume[["interior"]], tolerance = 1e-9)
    expect_lt(abs(h$volume[["exterior"]] - one$volume[["exterior"]]), 1e-9 * sum(one$volume))
    back <- read_ply(h)
    # Each vertex once: the mesh is the single call's, edges and all.
    expect_identical(mesh_keys(back), mesh_keys(as.mesh3d(one)), label = nm)
    expect_identical(ncol(back$vb), ncol(as.mesh3d(one)$vb))
    expect_identical(mesh_check(back)[c("closed", "boundary_edges", "nonmanifold_edges")],
                     mesh_check(as.mesh3d(one))[c("closed", "boundary_edges", "nonmanifold_edges")])
    expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE),
                     sort(paste0(names(runs)[seq_len(match(nm, names(runs)))], ".ply")))
  }
  expect_output(print(h), "alpha_hull_file.*triangles")
  expect_output(print(summary(h)), "surface area")
  # From a file to a file, labels from the file.
  f <- write_binary_ply(p, file.path(dir, "in.ply"), labels = seq_len(nrow(p)) * 10)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  h <- alpha_hull(f, radius = 0.09, labels = "id", tiles = 3, filename = file.path(dir, "o.ply"))
  expect_identical(mesh_keys(read_ply(h)),
                   mesh_keys(as.mesh3d(alpha_hull(p, radius = 0.09, labels = seq_len(nrow(p)) * 10))))
})

test_that("a failing or interrupted tile leaves no output and no part files", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  # The plan's workers (here: this session), not this process's threads.
  old_opt <- options(tarnwick.local_threads = FALSE)
  on.exit(options(old_opt), add = TRUE)
  p <- Tarnwick:::point_matrix(cloud())
  lab <- as.double(seq_len(ncol(p)))
  dir <- scratch_dir()
  out <- file.path(dir, "out.ply")
  choice <- Tarnwick:::plan_tiles(p, lab, 0.09^2, 4, "file")
  fail <- function(job, alpha, volume, progress) {
    if (job$tile == 3L) stop("the disk is full")
    Tarnwick:::run_tile(job, alpha, volume, progress)
  }
  interrupt <- function(job, alpha, volume, progress) {
    # Ctrl-C while tile 2 runs.
    if (job$tile == 2L) {
      stop(structure(class = c("interrupt", "condition"), list(message = "", call = NULL)))
    }
    Tarnwick:::run_tile(job, alpha, volume, progress)
  }
  expect_error(Tarnwick:::tiled_alpha_hull(p, lab, 0.09^2, FALSE, choice, out, fun = fail),
               "the disk is full", class = "tarnwick_error_tile")
  expect_length(list.files(dir, all.files = TRUE, no.. = TRUE), 0)
  expect_identical(tryCatch(Tarnwick:::tiled_alpha_hull(p, lab, 0.09^2, FALSE, choice, out,
                                                        fun = interrupt),
                            interrupt = function(i) "interrupted"), "interrupted")
  expect_length(list.files(dir, all.files = TRUE, no.. = TRUE), 0)
  # A tile that fails inside the worker's own computation, as an error of its tile.
  bad <- choice
  bad$scan$span <- matrix(c(0.5, 0.5, NaN, 1, 1), 5)
  expect_error(Tarnwick:::tiled_alpha_hull(p, lab, 0.09^2, FALSE, bad, out),
               "failed", class = "tarnwick_error_tile")
  expect_length(list.files(dir, all.files = TRUE, no.. = TRUE), 0)
  # An earlier file of that name stays as it was.
  writeLines("before", out)
  expect_error(Tarnwick:::tiled_alpha_hull(p, lab, 0.09^2, FALSE, choice, out, fun = fail),
               class = "tarnwick_error_tile")
  expect_identical(readLines(out), "before")
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "out.ply")
})

test_that("the streaming reader and the store agree with the points in memory", {
  p <- t(cloud())
  lab <- runif(ncol(p))
  s <- TarnwickGeometry::scan_points(p, lab, sample_size = 300)
  expect_identical(s$n, ncol(p) + 0)
  expect_identical(s$lower, apply(p, 1, min))
  expect_identical(s$upper, apply(p, 1, max))
  expect_gte(ncol(s$sample), 300)
  expect_lt(ncol(s$sample), 600)
  expect_identical(s$span[4, ], c(1, 2, 3, 4))
  tree <- TarnwickGeometry::tile_tree(s$sample, 0.1, 5, 0.1)
  dir <- scratch_dir()
  store <- TarnwickGeometry::write_tile_store(p, lab, tree, s$lower, s$upper, 0.1,
                                              file.path(dir, "store"))
  expect_identical(file.size(file.path(dir, "store")), ncol(p) * 5 * 8)
  for (t in seq_len(ncol(tree$core))) {
    core <- tree$core[, t]
    tile <- TarnwickGeometry::store_tile(store, TarnwickGeometry::tile_runs(store, tree, t, 0.1),
                                         core, 0.1, s$span)
    want <- which(colSums(p >= core[1:3] - 0.1 & p <= core[4:6] + 0.1) == 3)
    want <- sort(union(want, s$span[4, ]))
    expect_identical(tile$points, p[, want])
    expect_identical(tile$labels, lab[want])
  }
  box <- c(0.2, 0.2, 0.2, 0.6, 0.7, 0.8)
  inside <- which(colSums(p >= box[1:3] & p <= box[4:6]) == 3)
  expect_identical(TarnwickGeometry::read_point_file(p, lab, box),
                   list(points = p[, inside], labels = lab[inside]))
})

test_that("a boundary in a file is read back by the functions that take a mesh, and named by the others", {
  dir <- scratch_dir()
  cube <- as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1)) * 2
  h <- alpha_hull(cube, alpha = 10, filename = file.path(dir, "cube.ply"))
  # A closed cube of side 2: 12 triangles and an area of 24.
  expect_identical(as.double(h$triangles), 12)
  expect_equal(surface_area(h), 24, tolerance = 1e-12)
  expect_true(mesh_check(h)$closed)
  obj <- write_obj(h, file.path(dir, "cube.obj"))
  expect_true(file.exists(obj))
  m <- as.mesh3d(h)
  expect_s3_class(m, "mesh3d")
  expect_identical(dim(m$it), c(3L, 12L))
  expect_identical(sort(unique(as.vector(m$vb[1:3, ]))), c(0, 2))
  for (f in list(function(x) inside(x), function(x) pieces(x), function(x) drop_singular(x),
                 function(x) singular_triangles(x))) {
    err <- expect_error(f(h), class = "tarnwick_error_argument")
    expect_match(conditionMessage(err), "written to the file.*read_ply", fixed = FALSE)
  }
  unlink(h$path)
  expect_error(surface_area(h), "is gone", class = "tarnwick_error_file")
})

test_that("a hull from a point file says how to get the points the point functions need", {
  dir <- scratch_dir()
  p <- cloud()
  f <- file.path(dir, "p.csv")
  writeLines(c("x,y,z", sprintf("%.17g,%.17g,%.17g", p[, 1], p[, 2], p[, 3])), f)
  h <- alpha_hull(f, radius = 0.09)
  expect_null(h$points)
  err <- expect_error(inside(h, p[1:3, ]), class = "tarnwick_error_argument")
  expect_match(conditionMessage(err), "computed from a point file.*read_point_file")
  expect_no_match(conditionMessage(err), "older version or by hand;")
  # What does not need the points works as for the hull of the matrix.
  expect_equal(surface_area(h), surface_area(alpha_hull(p, radius = 0.09)), tolerance = 1e-12)
})

test_that("a file of random bytes named .ply, NUL bytes and all, is a file error", {
  dir <- scratch_dir()
  f <- file.path(dir, "noise.ply")
  # A first line with NUL bytes in it, then more lines.
  writeBin(as.raw(c(0x4e, 0x00, 0x00, 0x20, 0x00, 0x31, 0x0a, 0x00, 0x0a, 0x41, 0x0a)), f)
  for (fun in list(function() TarnwickGeometry::read_point_file(f),
                   function() TarnwickGeometry::scan_points(f),
                   function() alpha_hull(f, alpha = 1))) {
    expect_error(fun(), "not a PLY file", class = "tarnwick_error_file")
  }
})

test_that("points that are not a regular file are refused before they are opened", {
  dir <- scratch_dir()
  fifo <- make_fifo(file.path(dir, "pipe.ply"))
  cases <- list(folder = list(dir, "it is a folder, not a file"),
                fifo = list(fifo, "it is a FIFO (a named pipe), not a regular file"),
                device = list(a_device(), "it is a device, not a regular file"))
  for (nm in names(cases)) {
    path <- cases[[nm]][[1]]
    for (fun in list(function() alpha_hull(path, alpha = 1),
                     function() alpha_hull(path, alpha = 1, tiles = 2),
                     function() TarnwickGeometry::scan_points(path),
                     function() TarnwickGeometry::read_point_file(path))) {
      err <- expect_error(fun(), cases[[nm]][[2]], fixed = TRUE, class = "tarnwick_error_file",
                          label = nm)
      expect_match(conditionMessage(err), sprintf("cannot read \"%s\"", path), fixed = TRUE)
    }
  }
  expect_identical(listing(dir), "pipe.ply")
})

test_that("an output that is the input is refused before any work, by any path to it", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  dir <- scratch_dir()
  f <- write_ascii_ply(cloud()[1:300, ], file.path(dir, "in.ply"))
  before <- readBin(f, "raw", file.size(f))
  file.symlink(f, file.path(dir, "link.ply"))
  file.link(f, file.path(dir, "hard.ply"))
  owd <- setwd(dir)
  on.exit(setwd(owd), add = TRUE)
  outputs <- c(same = f, dot = "./in.ply", up = file.path("..", basename(dir), "in.ply"),
               symlink = file.path(dir, "link.ply"), hard_link = file.path(dir, "hard.ply"))
  for (nm in names(outputs)) {
    for (tiles in list(NULL, 2)) {
      err <- expect_error(alpha_hull(f, radius = 0.2, tiles = tiles, filename = outputs[[nm]]),
                          "it is the input file", class = "tarnwick_error_file", label = nm)
      expect_match(conditionMessage(err), outputs[[nm]], fixed = TRUE)
    }
  }
  expect_identical(readBin(f, "raw", file.size(f)), before)
  expect_identical(listing(dir), c("hard.ply", "in.ply", "link.ply"))
  # Refused before the input is read: a broken input does not get that far.
  broken <- file.path(dir, "broken.ply")
  writeLines(c("ply", "format ascii 1.0", "element vertex 9", "property float x", "end_header"),
             broken)
  expect_error(alpha_hull(broken, alpha = 1, filename = broken), "it is the input file",
               class = "tarnwick_error_file")
})

test_that("filename = in a folder that takes no file, or at a path that is no file, is refused before any work", {
  dir <- scratch_dir()
  p <- cloud()[1:300, ]
  ro <- read_only_dir(c(old.ply = "an earlier file"))
  fifo <- make_fifo(file.path(dir, "pipe.ply"))
  dotted <- file.path(dir, "a.ply")
  dir.create(dotted)
  # A point file that cannot be read: refusing the output comes first.
  broken <- file.path(dir, "broken.ply")
  writeLines(c("ply", "format ascii 1.0", "element vertex 9", "property float x", "end_header"),
             broken)
  targets <- list(read_only = list(file.path(ro, "out.ply"), "Permission denied|Read-only file system"),
                  read_only_replace = list(file.path(ro, "old.ply"), "Permission denied|Read-only file system"),
                  folder = list(dotted, "it is a folder"),
                  fifo = list(fifo, "it is a FIFO"))
  for (nm in names(targets)) {
    for (points in list(p, broken)) {
      expect_error(alpha_hull(points, alpha = 1e-3, filename = targets[[nm]][[1]]),
                   targets[[nm]][[2]], class = "tarnwick_error_file", label = nm)
    }
  }
  expect_identical(listing(ro), "old.ply")
  expect_identical(readLines(file.path(ro, "old.ply")), "an earlier file")
  expect_identical(listing(dir), c("a.ply", "broken.ply", "pipe.ply"))
})

test_that("a full disk: filename = fails as a file error, on one call and on tiles, and leaves the earlier file as it was", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  # The tiles through the plan's workers (the store, the parts, the join),
  # then on this process's threads (the parts, the join).
  o <- options(tarnwick.local_threads = FALSE)
  on.exit(options(o), add = TRUE)
  p <- cloud()
  alpha <- 0.09^2
  page <- function(bytes) 4096 * ceiling(bytes / 4096)
  # What the tiles write on their way: the store, the parts, the output.
  scratch <- scratch_dir()
  pts <- Tarnwick:::point_matrix(p)
  lab <- as.double(seq_len(ncol(pts)))
  choice <- Tarnwick:::plan_tiles(pts, lab, alpha, 3, "file")
  expect_gte(ncol(choice$tree$core), 2)
  parts <- 0
  measure <- function(job, alpha, volume, progress) {
    res <- Tarnwick:::run_tile(job, alpha, volume, progress)
    parts <<- parts + page(file.size(res$part))
    res
  }
  out <- file.path(scratch, "out.ply")
  Tarnwick:::tiled_alpha_hull(pts, lab, alpha, FALSE, choice, out, fun = measure)
  store <- page(ncol(pts) * 5 * 8)
  output <- page(file.size(out))
  earlier <- page(1)
  # Disks on which the store, a part or the joined file is the first to
  # find no room; the single call writes only its file.
  runs <- list(one_call = list(tiles = NULL, kb = (earlier + output / 2) / 1024),
               tiles_store = list(tiles = 3, kb = (earlier + store / 2) / 1024),
               tiles_parts = list(tiles = 3, kb = (earlier + store + parts / 2) / 1024),
               tiles_join = list(tiles = 3, kb = (earlier + store + parts + output / 2) / 1024),
               threads_parts = list(tiles = 3, kb = (earlier + parts / 2) / 1024, threads = TRUE),
               threads_join = list(tiles = 3, kb = (earlier + parts + output / 2) / 1024,
                                   threads = TRUE))
  # The file named in the message: the output itself, or one in the tiles'
  # folder beside it.
  where <- list(one_call = "/out.ply\": No space", tiles_store = "/points.store\": No space",
                tiles_parts = "/part-[0-9]+\": No space", tiles_join = "/out.ply\": No space",
                threads_parts = "/part-[0-9]+\": No space", threads_join = "/out.ply\": No space")
  for (nm in names(runs)) {
    options(tarnwick.local_threads = if (isTRUE(runs[[nm]]$threads)) NULL else FALSE)
    disk <- small_disk(ceiling(runs[[nm]]$kb))
    target <- file.path(disk, "out.ply")
    writeLines("an earlier file", target)
    err <- expect_error(alpha_hull(p, alpha = alpha, tiles = runs[[nm]]$tiles, filename = target),
                        "No space left on device", class = "tarnwick_error_file", label = nm)
    expect_match(conditionMessage(err), where[[nm]], label = nm)
    expect_identical(listing(disk), "out.ply", label = nm)
    expect_identical(readLines(target), "an earlier file", label = nm)
    # Without an earlier file, nothing at all.
    unlink(target)
    expect_error(alpha_hull(p, alpha = alpha, tiles = runs[[nm]]$tiles, filename = target),
                 class = "tarnwick_error_file", label = nm)
    expect_identical(listing(disk), character(), label = nm)
  }
})
