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
