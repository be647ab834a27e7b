# Where users keep their points: every case either reads exactly the
# intended coordinates or is refused with a message saying what to do.
test_that("points are read from the columns users name, or refused with what to do", {
  p <- ball_cloud(40, seed = 3)
  want <- t(p)
  n <- nrow(p)
  xyz <- function(...) setNames(as.data.frame(p), c(...))
  las_like <- data.frame(gpstime = seq_len(n) + 0.5, X = p[, 1], Y = p[, 2], Z = p[, 3],
                         Intensity = 7L, ReturnNumber = 1L)
  setClass("TarnwickTestLAS", representation(data = "data.frame", header = "list"),
           where = environment())
  # A table whose single-index `[` picks rows, as a data.table's does (a
  # LAS's table is one).
  registerS3method("[", "tarnwick_rows_table", function(x, i, ...) {
    structure(lapply(unclass(x), `[`, i), names = names(x), class = class(x),
              row.names = .set_row_names(length(i)))
  })
  rows_table <- structure(las_like, class = c("tarnwick_rows_table", "data.frame"))
  cases <- list(
    # Read, from the named columns whatever their case and order.
    upper_after_gpstime = list(las_like, want),
    upper_after_id = list(cbind(id = seq_len(n), xyz("X", "Y", "Z")), want),
    mixed_case_reordered = list(data.frame(Z = p[, 3], tag = "a", x = p[, 1], Y = p[, 2]), want),
    lower_beats_upper = list(cbind(xyz("x", "y", "z"), X = 0), want),
    x_y_and_a_third = list(data.frame(x = p[, 1], y = p[, 2], height = p[, 3], note = "n"), want),
    three_unnamed = list(data.frame(tag = "a", a = p[, 1], b = p[, 2], c = p[, 3]), want),
    matrix_upper = list(cbind(gps = 1, `colnames<-`(p, c("X", "Y", "Z"))), want),
    matrix_named_wider = list(cbind(`colnames<-`(p, c("x", "y", "z")), 99), want),
    list_xyz = list(list(X = p[, 1], y = p[, 2], Z = p[, 3]), want),
    las_s4 = list(new("TarnwickTestLAS", data = las_like, header = list()), want),
    las_list = list(list(data = las_like, header = list()), want),
    las_rows_table = list(list(data = rows_table, header = list()), want),
    # Refused.
    ambiguous = list(data.frame(id = seq_len(n), a = p[, 1], b = p[, 2], c = p[, 3]),
                     "no columns named x, y, z and 4 numeric columns \\(`id`, `a`, `b`, `c`\\).*Pick them in the order x, y, z.*or name them x, y, z"),
    ambiguous_las = list(new("TarnwickTestLAS", data = as.data.frame(cbind(t = 1, p)),
                             header = list()),
                         "`points@data` has no columns named x, y, z and 4 numeric"),
    partial = list(data.frame(id = seq_len(n), x = p[, 1], y = p[, 2], h = p[, 3]),
                   "has `x`, `y` but no z .*c\\(\"x\", \"y\", \"z_col\"\\).*Columns seen: `id`, `x`, `y`, `h`"),
    partial_matrix = list(`colnames<-`(cbind(1, p), c("id", "X", "Y", "h")),
                          "has `X`, `Y` but no z"),
    partial_matrix_in_place = list(`colnames<-`(cbind(p, 1), c("X", "Y", "h", "id")),
                                   "has `X`, `Y` but no z"),
    # An id column in front, as a data frame with one is refused: read as
    # x, y, z it gave an empty hull and a misleading radius hint.
    matrix_unnamed_wider = list(unname(cbind(seq_len(n), p)),
                                "no columns named x, y, z and 4 numeric columns \\(without names\\).*points\\[, c\\(2, 3, 4\\)\\] with the positions"),
    matrix_other_names_wider = list(`colnames<-`(cbind(seq_len(n), p), c("id", "a", "b", "c")),
                                    "no columns named x, y, z and 4 numeric columns \\(`id`, `a`, `b`, `c`\\).*Pick them"),
    # Exact lower-case names win over other cases: `x` here, not `X`.
    lower_first = list(data.frame(X = 1, Y = 1, y = 2, z = 3, Z = 4, x = 5), rbind(5, 2, 3)),
    duplicate_upper = list(`names<-`(data.frame(1, 2, 3, 4), c("X", "X", "y", "z")),
                           "2 columns named x \\(`X`, `X`\\)"),
    upper_not_numeric = list(data.frame(X = letters[1:3], Y = 1, Z = 1),
                             "column `X` of `points` must be numeric"),
    transposed = list(t(p), "3 x 40 matrix.*pass t\\(points\\)"),
    unnamed_list = list(list(p[, 1], p[, 2], p[, 3]),
                        "name them x, y, z.*do.call\\(cbind, points\\).*do.call\\(rbind, points\\)"),
    list_of_points = list(split(p, row(p)), "do.call\\(rbind, points\\)"),
    list_lengths = list(list(x = 1:3, y = 1:4, z = 1:3),
                        "`x`, `y`, `z` of `points` must have the same length, not 3, 4, 3"),
    list_not_numeric = list(list(x = 1:3, y = letters[1:3], z = 1:3),
                            "element `y` of `points` must be numeric vector")
  )
  for (nm in names(cases)) {
    input <- cases[[nm]][[1]]
    expected <- cases[[nm]][[2]]
    if (is.character(expected)) {
      err <- expect_error(alpha_hull(input, alpha = 1), expected,
                          class = "tarnwick_error_argument", label = nm)
      expect_null(conditionCall(err))
    } else {
      expect_identical(Tarnwick:::point_matrix(input), expected, label = nm)
    }
  }
})

test_that("the wrong-columns case from the field gives the right volume", {
  # Three numeric columns in front of X, Y, Z used to be taken for x, y, z.
  p <- ball_cloud(200, seed = 21)
  df <- data.frame(gpstime = runif(200), id = seq_len(200), X = p[, 1], Y = p[, 2],
                   Z = p[, 3])
  ref <- alpha_hull(p, radius = 0.6, volume = TRUE)
  got <- alpha_hull(df, radius = 0.6, volume = TRUE)
  expect_identical(got$volume, ref$volume)
  expect_setequal(triangle_keys(got$vertices), triangle_keys(ref$vertices))
})

test_that("sf geometries with Z are read through st_coordinates", {
  skip_if_not_installed("sf")
  p <- ball_cloud(30, seed = 4)
  df <- data.frame(id = seq_len(30), px = p[, 1], py = p[, 2], pz = p[, 3])
  s <- sf::st_as_sf(df, coords = c("px", "py", "pz"))
  expect_identical(Tarnwick:::point_matrix(s), t(p))
  expect_identical(Tarnwick:::point_matrix(sf::st_geometry(s)), t(p))
  expect_identical(Tarnwick:::point_matrix(sf::st_geometry(s)[[2]]), t(p[2, , drop = FALSE]))
  h <- alpha_hull(s, radius = 0.7)
  expect_setequal(triangle_keys(h$vertices),
                  triangle_keys(alpha_hull(p, radius = 0.7)$vertices))
  flat <- sf::st_as_sf(df, coords = c("px", "py"))
  expect_error(alpha_hull(flat, alpha = 1), "sf object without Z coordinates \\(it has X, Y\\)",
               class = "tarnwick_error_argument")
})
