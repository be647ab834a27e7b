# Parts of a grouped call joined into one PLY file: the vertices of every
# part in order, the triangles moved past the parts before them.

tet_records <- function(shift, label0, group) {
  rbind(cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1)) + shift,
        label0 + 0:3, group, deparse.level = 0)
}
tet_faces <- matrix(c(0L, 2L, 1L, 0L, 1L, 3L, 0L, 3L, 2L, 1L, 2L, 3L), 3)

test_that("parts are joined in order, each part's triangles renumbered past those before it", {
  dir <- scratch_dir()
  a <- write_group_part(file.path(dir, "a"), tet_records(0, 1, 7), tet_faces)
  empty <- write_group_part(file.path(dir, "e"), matrix(0, 5, 0), matrix(0L, 3, 0))
  b <- write_group_part(file.path(dir, "b"), tet_records(5, 11, -2.5), tet_faces[, 1:2])
  out <- join_group_parts(c(a, empty, b), file.path(dir, "g.ply"), c("group 7 a", "group -2.5 b"))
  expect_equal(out[c("vertices", "triangles")], list(vertices = 8, triangles = 6))
  m <- read_ply_mesh(out$path)
  expect_identical(m$vb[1:3, ], cbind(tet_records(0, 1, 7), tet_records(5, 11, -2.5))[1:3, ])
  expect_identical(m$properties$label, c(1:4, 11:14) + 0)
  expect_identical(m$properties$group, rep(c(7, -2.5), each = 4))
  expect_identical(m$it, cbind(tet_faces, tet_faces[, 1:2] + 4L) + 1L)
  header <- readLines(out$path, n = 5, warn = FALSE)
  expect_true(all(c("comment group 7 a", "comment group -2.5 b") %in% header))
})

test_that("bad records, faces and damaged parts are classed errors that leave no file", {
  dir <- scratch_dir()
  p <- file.path(dir, "p")
  expect_error(write_group_part(p, tet_records(0, 1, 1)[1:4, ], tet_faces), "5 rows",
               class = "tarnwick_error_argument")
  expect_error(write_group_part(p, tet_records(NaN, 1, 1), tet_faces), "non-finite",
               class = "tarnwick_error_non_finite")
  expect_error(write_group_part(p, tet_records(0, 1, 1), tet_faces + 1L), "vertex numbers from 0 to 3",
               class = "tarnwick_error_argument")
  expect_false(file.exists(p))
  write_group_part(p, tet_records(0, 1, 1), tet_faces)
  bytes <- readBin(p, "raw", file.size(p))
  writeBin(bytes[-length(bytes)], p)
  out <- file.path(dir, "g.ply")
  expect_error(join_group_parts(p, out), "malformed", class = "tarnwick_error_file")
  writeBin(c(charToRaw("TWPART1\n"), bytes[-(1:8)]), p)
  expect_error(join_group_parts(p, out), "not a grouped call's part file", class = "tarnwick_error_file")
  expect_error(join_group_parts(p, p), class = "tarnwick_error_file")
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "p")
})
