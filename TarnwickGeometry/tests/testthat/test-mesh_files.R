# Meshes in and out of files (R/mesh_files.R, src/mesh_files.cpp): the
# bytes each writer puts in its file, checked against the formats, and the
# PLY reader giving back what the PLY writer wrote.

tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1)) + 0.1
tet_it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)

test_that("PLY: the header, then doubles and lists of three int indices, read back bit for bit", {
  f <- tempfile(fileext = ".ply")
  on.exit(unlink(f))
  lab <- c(pi, NA, -0, 1e300)
  expect_identical(write_mesh_file(f, tet, tet_it, labels = lab, group = c(2, 2, 5, 5),
                                   comments = c("group 1 a", "group 2 b")), normalizePath(f))
  bytes <- readBin(f, "raw", file.size(f))
  head <- c("ply", "format binary_little_endian 1.0", "comment written by Tarnwick",
            "comment group 1 a", "comment group 2 b", "element vertex 4", "property double x",
            "property double y", "property double z", "property double label",
            "property double group", "element face 4", "property list uchar int vertex_indices",
            "end_header")
  n <- sum(nchar(head) + 1L)
  expect_identical(rawToChar(bytes[seq_len(n)]), paste0(paste(head, collapse = "\n"), "\n"))
  body <- bytes[-seq_len(n)]
  expect_identical(length(body), 4L * 5L * 8L + 4L * 13L)
  vert <- matrix(readBin(body[1:160], "double", 20, size = 8, endian = "little"), 5)
  expect_identical(vert, rbind(tet, lab, c(2, 2, 5, 5), deparse.level = 0))
  faces <- matrix(body[-(1:160)], 13)
  expect_true(all(faces[1, ] == as.raw(3)))
  expect_identical(matrix(readBin(as.vector(faces[-1, ]), "integer", 12, size = 4,
                                  endian = "little"), 3), tet_it - 1L)
  m <- read_ply_mesh(f)
  expect_identical(m$vb, rbind(tet, 1, deparse.level = 0))
  expect_identical(m$it, tet_it)
  expect_identical(m$properties, list(label = lab, group = c(2, 2, 5, 5)))
  # A soup: each corner a vertex of its own.
  soup <- tet[, tet_it]
  write_mesh_file(f, soup)
  m <- read_ply_mesh(f)
  expect_identical(m$vb[1:3, ], soup)
  expect_identical(m$it, matrix(1:12, 3))
  expect_identical(m$properties, structure(list(), names = character()))
})

test_that("STL: an 80-byte header, the count, and per triangle its unit normal and corners as floats", {
  f <- tempfile(fileext = ".stl")
  on.exit(unlink(f))
  write_mesh_file(f, tet, tet_it, "stl")
  bytes <- readBin(f, "raw", file.size(f))
  expect_identical(length(bytes), 84L + 4L * 50L)
  expect_identical(rawToChar(bytes[1:30]), "binary STL written by Tarnwick")
  expect_true(all(bytes[31:80] == as.raw(0)))
  expect_identical(readBin(bytes[81:84], "integer", size = 4, endian = "little"), 4L)
  rec <- matrix(bytes[-(1:84)], 50)
  expect_true(all(rec[49:50, ] == as.raw(0)))
  floats <- matrix(readBin(as.vector(rec[1:48, ]), "double", 48, size = 4, endian = "little"), 12)
  single <- function(x) readBin(writeBin(x, raw(), size = 4), "double", length(x), size = 4)
  for (t in 1:4) {
    a <- tet[, tet_it[1, t]]; b <- tet[, tet_it[2, t]]; c <- tet[, tet_it[3, t]]
    n <- c((b - a)[2] * (c - a)[3] - (b - a)[3] * (c - a)[2],
           (b - a)[3] * (c - a)[1] - (b - a)[1] * (c - a)[3],
           (b - a)[1] * (c - a)[2] - (b - a)[2] * (c - a)[1])
    expect_identical(floats[, t], single(c(n / sqrt(sum(n^2)), a, b, c)))
  }
  expect_error(write_mesh_file(f, tet * 1e39, tet_it, "stl"), "single-precision numbers",
               class = "tarnwick_error_argument")
})

test_that("OBJ: v lines that read back exactly, and f lines", {
  f <- tempfile(fileext = ".obj")
  on.exit(unlink(f))
  xyz <- tet * pi
  write_mesh_file(f, xyz, tet_it, "obj")
  lines <- readLines(f)
  expect_identical(lines[1], "# written by Tarnwick")
  v <- t(vapply(strsplit(lines[2:5], " "), function(s) as.numeric(s[-1]), numeric(3)))
  expect_identical(t(v), xyz)
  expect_identical(lines[6:9], sprintf("f %d %d %d", tet_it[1, ], tet_it[2, ], tet_it[3, ]))
})

test_that("the writers refuse what they cannot write, before the file is touched", {
  f <- tempfile(fileext = ".ply")
  writeLines("an earlier file", f)
  on.exit(unlink(f))
  cases <- list(
    list(list(f, tet, tet_it, "xyz"), "`format` must be \"ply\", \"stl\" or \"obj\""),
    list(list(f, tet, tet_it, "stl", labels = 1:4), "stored in PLY files only"),
    list(list(f, tet, tet_it, comments = "two\nlines"), "no line breaks"),
    list(list(f, tet, tet_it, comments = NA_character_), "`comments` must be lines of text"),
    list(list(f, tet, tet_it + 1L), "`it` must hold whole vertex numbers from 1 to 4"),
    list(list(f, tet, tet_it, labels = 1:3), "`labels` must have one value per point \\(4\\)"),
    list(list(f, tet, tet_it, group = "a"), "`group` must be a numeric vector"),
    list(list(f, replace(tet, 5, NaN), tet_it), "non-finite y coordinate"),
    list(list(f, tet), "three columns per triangle"),
    list(list(f, tet, as.vector(tet_it)), "`it` must be NULL or a matrix with 3 rows"))
  for (cs in cases) {
    expect_error(do.call(write_mesh_file, cs[[1]]), cs[[2]], class = "tarnwick_error_argument")
  }
  expect_identical(readLines(f), "an earlier file")
  expect_identical(list.files(dirname(f), pattern = basename(f), all.files = TRUE),
                   basename(f))
})

test_that("the join of part files is written whole or not at all", {
  dir <- scratch_dir()
  out <- file.path(dir, "out.ply")
  writeLines("an earlier file", out)
  bogus <- file.path(dir, "part-1")
  writeBin(c(charToRaw("TWPART1\n"), writeBin(c(1, 0, 0, 0), raw())), bogus)
  expect_error(join_ply_parts(bogus, out), "malformed|not a tile's part file",
               class = "tarnwick_error_file")
  expect_error(join_ply_parts(out, out), "it is the input file", class = "tarnwick_error_file")
  expect_identical(readLines(out), "an earlier file")
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)), c("out.ply", "part-1"))
})
