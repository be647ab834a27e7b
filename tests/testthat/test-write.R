# Files go to the session's temporary folder, removed when R exits.
temp_path <- function(ext) tempfile("tarnwick-", fileext = ext)

write_fixture <- function() {
  p <- ball_cloud(120, seed = 17)
  list(points = p, hull = alpha_hull(p, radius = 0.7, labels = 0.5 + seq_len(120)))
}

# Triangles of a file read back as order-free oriented keys.
soup_from <- function(xyz, faces_1based) xyz[, as.vector(faces_1based), drop = FALSE]

test_that("write_ply: binary little-endian, exact vertices, labels and faces", {
  fx <- write_fixture()
  mesh <- as.mesh3d(fx$hull)
  f <- temp_path(".ply")
  expect_identical(write_ply(fx$hull, f), f)
  ply <- read_ply_le(f)
  expect_identical(ply$header[1:2], c("ply", "format binary_little_endian 1.0"))
  expect_identical(colnames(ply$vertex), c("x", "y", "z", "label"))
  expect_identical(ply$trailing, 0L)
  xyz <- t(ply$vertex[, 1:3])
  # Every vertex is an input point, bit for bit, with that point's label.
  rows <- corner_columns(xyz, t(fx$points))
  expect_false(anyNA(rows))
  expect_identical(ply$vertex[, "label"], 0.5 + rows)
  expect_setequal(oriented_keys(soup_from(xyz, ply$faces + 1L)),
                  oriented_keys(fx$hull$vertices))
  expect_equal(nrow(ply$vertex), ncol(mesh$vb))

  write_ply(fx$hull, f, labels = FALSE)
  expect_identical(colnames(read_ply_le(f)$vertex), c("x", "y", "z"))
})

test_that("write_stl: binary layout, single-precision corners, outward unit normals", {
  fx <- write_fixture()
  h <- fx$hull
  m <- ncol(h$vertices) / 3
  f <- temp_path(".stl")
  write_stl(h, f)
  expect_identical(file.size(f), 84 + 50 * m)
  raw <- readBin(f, "raw", file.size(f))
  expect_false(startsWith(rawToChar(raw[1:5]), "solid"))
  expect_identical(readBin(raw[81:84], "integer", size = 4, endian = "little"), as.integer(m))
  body <- matrix(raw[-(1:84)], nrow = 50)
  floats <- matrix(readBin(as.vector(body[1:48, ]), "double", n = 12 * m, size = 4,
                           endian = "little"), nrow = 12)
  corners <- matrix(floats[4:12, ], nrow = 3)
  expect_setequal(oriented_keys(corners), oriented_keys(as_float(h$vertices)))
  nrm <- floats[1:3, ]
  expect_equal(sqrt(colSums(nrm^2)), rep(1, m), tolerance = 1e-6)
  expect_true(all(colSums(nrm * normals(corners)) > 0))
  expect_true(all(body[49:50, ] == as.raw(0)))

  skip_without_rgl()
  back <- rgl::readSTL(f, plot = FALSE)
  expect_setequal(oriented_keys(t(back)), oriented_keys(corners))
})

test_that("write_obj: vertices read back exactly, faces as written", {
  fx <- write_fixture()
  f <- temp_path(".obj")
  write_obj(fx$hull, f)
  lines <- readLines(f)
  v <- do.call(rbind, lapply(strsplit(grep("^v ", lines, value = TRUE), " "),
                             function(s) as.numeric(s[-1])))
  fc <- do.call(rbind, lapply(strsplit(grep("^f ", lines, value = TRUE), " "),
                              function(s) as.integer(s[-1])))
  expect_setequal(oriented_keys(soup_from(t(v), t(fc))), oriented_keys(fx$hull$vertices))

  skip_without_rgl()
  back <- rgl::readOBJ(f)
  expect_setequal(oriented_keys(mesh_soup(back)), oriented_keys(fx$hull$vertices))
})

test_that("writers take hand-made meshes and empty surfaces", {
  tet <- make_mesh(unit_tet(), c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4))
  files <- c(ply = temp_path(".ply"), stl = temp_path(".stl"),
             obj = temp_path(".obj"))
  write_ply(tet, files[["ply"]]); write_stl(tet, files[["stl"]]); write_obj(tet, files[["obj"]])
  ply <- read_ply_le(files[["ply"]])
  expect_identical(colnames(ply$vertex), c("x", "y", "z"))
  expect_setequal(oriented_keys(soup_from(t(ply$vertex), ply$faces + 1L)),
                  oriented_keys(mesh_soup(tet)))
  expect_identical(file.size(files[["stl"]]), 84 + 50 * 4)

  flat <- suppressWarnings(alpha_hull(cbind(1:4, c(0, 1, 0, 1), 0), alpha = 1))
  write_ply(flat, files[["ply"]]); write_stl(flat, files[["stl"]]); write_obj(flat, files[["obj"]])
  empty <- read_ply_le(files[["ply"]])
  expect_equal(dim(empty$vertex), c(0L, 4L))
  expect_equal(ncol(empty$faces), 0L)
  expect_identical(file.size(files[["stl"]]), 84)
  expect_identical(readLines(files[["obj"]]), "# written by Tarnwick")

  expect_error(write_ply(list(), files[["ply"]]), "alpha_hull object or a mesh3d")
  expect_error(write_stl(tet, c("a", "b")), "single file path")
})

test_that("writers name the path that cannot be written, and why", {
  fx <- write_fixture()
  missing_dir <- file.path(tempfile("tarnwick-no-such-"), "deeper")
  target <- file.path(missing_dir, "out")
  a_dir <- tempfile("tarnwick-dir-")
  dir.create(a_dir)
  writers <- list(ply = write_ply, stl = write_stl, obj = write_obj)
  for (nm in names(writers)) {
    f <- paste0(target, ".", nm)
    err <- expect_error(writers[[nm]](fx$hull, f), class = "tarnwick_error_file")
    expect_match(conditionMessage(err), f, fixed = TRUE)
    expect_match(conditionMessage(err), sprintf("the folder \"%s\" does not exist", missing_dir),
                 fixed = TRUE)
    expect_match(conditionMessage(err), "dir.create", fixed = TRUE)
    expect_false(dir.exists(missing_dir))
    # A folder where the file should be: the path and the system's reason.
    err <- expect_error(writers[[nm]](fx$hull, a_dir), class = "tarnwick_error_file")
    expect_match(conditionMessage(err), sprintf("cannot write \"%s\": ", a_dir), fixed = TRUE)
    expect_no_match(conditionMessage(err), "cannot open the connection", fixed = TRUE)
  }
})

# A closed surface whose files pass 64 KB in every format: the convex hull
# of 3000 points on a sphere (about 6000 triangles), and the same as two
# groups.
big_hull <- function() {
  set.seed(5)
  p <- matrix(rnorm(9000), ncol = 3)
  p <- p / sqrt(rowSums(p^2))
  list(hull = alpha_hull(p, radius = 10),
       groups = alpha_hull(rbind(p, p + 3), radius = 10, by = rep(1:2, each = 3000)))
}

test_that("a full disk: every writer fails as a file error and leaves the earlier file as it was", {
  big <- big_hull()
  writers <- list(
    write_ply = function(f) write_ply(big$hull, f),
    write_stl = function(f) write_stl(big$hull, f),
    write_obj = function(f) write_obj(big$hull, f),
    write_ply_groups = function(f) write_ply(big$groups, f),
    write_ply_mesh = function(f) write_ply(as.mesh3d(big$hull), f, labels = FALSE))
  disk <- small_disk(64)
  for (nm in names(writers)) {
    f <- file.path(disk, "out")
    writeLines("an earlier file", f)
    before <- snapshot(disk)
    err <- expect_error(writers[[nm]](f), sprintf("cannot write \"%s\": No space left on device",
                                                  normalizePath(f)),
                        fixed = TRUE, class = "tarnwick_error_file", label = nm)
    expect_null(conditionCall(err))
    expect_identical(snapshot(disk), before, label = nm)
    unlink(f)
    expect_error(writers[[nm]](f), class = "tarnwick_error_file", label = nm)
    expect_identical(listing(disk), character(), label = nm)
  }
  # The same files where there is room: as large as they must be.
  dir <- scratch_dir()
  m <- ncol(big$hull$vertices) / 3
  for (nm in c("write_stl", "write_ply")) writers[[nm]](file.path(dir, nm))
  expect_identical(file.size(file.path(dir, "write_stl")), 84 + 50 * m)
  expect_gt(file.size(file.path(dir, "write_ply")), 64 * 1024)
})

test_that("writers refuse, before any work, a path that is no file, a folder that takes none, and the file x stands for", {
  fx <- write_fixture()
  dir <- scratch_dir()
  fifo <- make_fifo(file.path(dir, "pipe"))
  ro <- read_only_dir(c(old = "an earlier file"))
  hf <- alpha_hull(fx$points, radius = 0.7, filename = file.path(dir, "h.ply"))
  # An alpha_hull_file whose file is not PLY: reading it would fail
  # otherwise, so the refusal comes before any reading.
  broken <- structure(list(path = file.path(dir, "broken.ply")), class = "alpha_hull_file")
  writeLines("not a mesh", broken$path)
  file.symlink(hf$path, file.path(dir, "link.ply"))
  cases <- list(
    folder = list(fx$hull, dir, "it is a folder, not a file"),
    fifo = list(fx$hull, fifo, "it is a FIFO \\(a named pipe\\), not a regular file"),
    device = list(fx$hull, a_device(), "it is a device, not a regular file"),
    read_only = list(fx$hull, file.path(ro, "new"), "Permission denied|Read-only file system"),
    read_only_old = list(fx$hull, file.path(ro, "old"), "Permission denied|Read-only file system"),
    its_own_file = list(hf, hf$path, "it is the input file"),
    through_a_link = list(hf, file.path(dir, "link.ply"), "it is the input file"),
    broken_own_file = list(broken, broken$path, "it is the input file"))
  writers <- list(write_ply = write_ply, write_stl = write_stl, write_obj = write_obj)
  before <- snapshot(dir)
  for (nm in names(cases)) {
    for (w in names(writers)) {
      cs <- cases[[nm]]
      expect_error(writers[[w]](cs[[1]], cs[[2]]), cs[[3]], class = "tarnwick_error_file",
                   label = paste(w, nm))
    }
  }
  expect_identical(snapshot(dir), before)
  expect_identical(snapshot(ro), list(old = charToRaw("an earlier file\n")))
  # The groups' writer too.
  g <- alpha_hull(fx$points, radius = 0.7, by = rep(1:2, 60))
  expect_error(write_ply(g, fifo), "FIFO", class = "tarnwick_error_file")
  expect_error(write_ply(g, file.path(ro, "g.ply")), class = "tarnwick_error_file")
})

test_that("an interrupt during a write leaves no file, and an earlier one as it was", {
  skip_if_not_installed("callr")
  skip_if_not_installed("future")
  skip_on_os("windows")
  dir <- scratch_dir()
  # In a child process: the tests' hook sends the interrupt after the
  # writer's second write, as a Ctrl-C in the middle of the file would.
  got <- callr::r(function(dir) {
    library(Tarnwick)
    set.seed(1)
    p <- matrix(runif(3 * 2000), ncol = 3)
    h <- alpha_hull(p, radius = 0.15)
    g <- alpha_hull(p, radius = 0.15, by = rep(1:2, 1000))
    future::plan(future::sequential)
    writers <- list(
      write_ply = function(f) write_ply(h, f),
      write_stl = function(f) write_stl(h, f),
      write_obj = function(f) write_obj(h, f),
      write_ply_groups = function(f) write_ply(g, f),
      one_call = function(f) alpha_hull(p, radius = 0.15, filename = f),
      tiles = function(f) alpha_hull(p, radius = 0.15, tiles = 3, filename = f))
    files <- function() sort(list.files(dir, all.files = TRUE, no.. = TRUE))
    run <- function(fun, f) {
      tryCatch({
        fun(f)
        "written"
      }, interrupt = function(i) "interrupted", error = function(e) conditionMessage(e))
    }
    options(tarnwick.interrupt_write_after = 2)
    out <- lapply(writers, function(fun) {
      f <- file.path(dir, "out.ply")
      writeLines("an earlier file", f)
      with_earlier <- run(fun, f)
      list(with_earlier = with_earlier, files = files(), earlier = readLines(f),
           without = {
             unlink(f)
             run(fun, f)
           }, files_without = files())
    })
    options(tarnwick.interrupt_write_after = NULL)
    out$after <- list(written = run(writers$write_ply, file.path(dir, "out.ply")), files = files())
    out
  }, args = list(dir = dir), libpath = .libPaths())
  after <- got$after
  got$after <- NULL
  expect_named(got, c("write_ply", "write_stl", "write_obj", "write_ply_groups", "one_call", "tiles"))
  for (nm in names(got)) {
    expect_identical(got[[nm]]$with_earlier, "interrupted", label = nm)
    expect_identical(got[[nm]]$files, "out.ply", label = nm)
    expect_identical(got[[nm]]$earlier, "an earlier file", label = nm)
    expect_identical(got[[nm]]$without, "interrupted", label = nm)
    expect_identical(got[[nm]]$files_without, character(), label = nm)
  }
  # Without the hook the same write goes through.
  expect_identical(after, list(written = "written", files = "out.ply"))
})

test_that("a plain list with vb and it is written as the mesh it describes", {
  tet <- make_mesh(unit_tet(), c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4))
  plain <- list(vb = tet$vb[1:3, ], it = tet$it + 0, labels = c(5, 6, 7, 8))
  dir <- scratch_dir()
  m <- read_ply(write_ply(plain, file.path(dir, "p.ply")))
  expect_identical(m$vb, tet$vb)
  expect_identical(m$it, tet$it)
  expect_identical(m$labels, c(5, 6, 7, 8))
  write_stl(plain, file.path(dir, "p.stl"))
  expect_identical(file.size(file.path(dir, "p.stl")), 84 + 50 * 4)
  write_obj(plain, file.path(dir, "p.obj"))
  expect_identical(readLines(file.path(dir, "p.obj"))[2], "v 0 0 0")
  expect_error(write_ply(list(vb = tet$vb, it = tet$it + 9L), file.path(dir, "q.ply")),
               class = "tarnwick_error_argument")
  expect_identical(listing(dir), c("p.obj", "p.ply", "p.stl"))
})

test_that("write_ply() writes a plain cloud with its named columns as vertex properties", {
  f <- tempfile(fileext = ".ply")
  on.exit(unlink(f))
  set.seed(2)
  df <- data.frame(id = 1:40, X = runif(40), Y = runif(40), Z = runif(40), keep = rep(c(TRUE, FALSE), 20),
                   name = "a", label = 101:140)
  write_ply(df, f)
  m <- read_ply(f)
  expect_identical(unname(t(m$vb[1:3, ])), unname(as.matrix(df[c("X", "Y", "Z")])))
  expect_identical(ncol(m$it), 0L)
  expect_identical(m$vertex_properties$id, as.double(df$id))
  expect_identical(m$vertex_properties$keep, as.double(df$keep))
  expect_identical(m$labels, as.double(df$label))
  expect_false("name" %in% names(m$vertex_properties))
  # The points read back by alpha_hull() as from the data frame.
  h <- alpha_hull(f, radius = 0.5, labels = "label")
  expect_identical(h$vertex_labels, alpha_hull(df, radius = 0.5, labels = as.double(df$label))$vertex_labels)
  write_ply(as.matrix(df[c("X", "Y", "Z", "id")]), f, labels = FALSE)
  expect_identical(names(read_ply(f)$vertex_properties), "id")
  expect_error(write_ply(data.frame(a = 1, b = 2), f), class = "tarnwick_error_argument")
  expect_error(write_ply(data.frame(x = 1, y = 2, z = Inf), f), class = "tarnwick_error_non_finite")
  expect_error(write_ply(df, file.path(f, "no", "such.ply")), class = "tarnwick_error_file")
})
