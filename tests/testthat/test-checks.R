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

# What the fuzzer over every export found, each case now a clear error, a
# warning that says why, or the right number (worked out independently).
test_that("the fuzzer's findings: clear errors, warnings and the right numbers", {
  cube <- unname(unit_cube()) + 0
  h <- alpha_hull(t(cube), alpha = 10)           # 12 triangles, closed
  m <- as.mesh3d(h)
  share <- TarnwickGeometry::alpha_tile_indexed(cube, 10, as.double(1:8), FALSE,
                                                rep(c(-Inf, Inf), each = 3))
  edit <- function(x, f) f(x)
  f <- tempfile(fileext = ".ply")
  # A cube turned about two axes, so that no coordinate products vanish.
  turn <- function(a) rbind(c(cos(a), -sin(a), 0), c(sin(a), cos(a), 0), c(0, 0, 1))
  tilted <- t(turn(0.3) %*% t(turn(0.7))[c(3, 1, 2), c(3, 1, 2)] %*% cube)
  th <- alpha_hull(tilted, alpha = 10)
  scaled <- function(hull, s) {
    hull$vertices <- hull$vertices * s
    hull$points <- hull$points * s
    # (a convex shape: its hull at any larger alpha)
    hull$alpha <- min(hull$alpha * s^2, .Machine$double.xmax)
    hull
  }
  # Under the labels' tolerance: the unit tetrahedron and a point 1e-10 from
  # its corner at the origin, which takes that corner's label.
  near <- rbind(c(0, 0, 0), diag(3), c(1e-10, 0, 0))
  at_origin <- function(v) sum(colSums(v == 0) == 3)
  torus <- torus_points(4000) * 1e-7
  torus_rows <- fas(t(torus), 1e-16, as.double(seq_len(4000)))
  torus_foreign <- sum(corner_columns(torus_rows$vertices, t(torus)) != torus_rows$vertex_labels)

  cases <- list(
    # Read silently as its first three columns, an empty hull with a
    # misleading radius hint; the same data as a data frame was refused.
    list("id, x, y, z as an unnamed matrix", function() alpha_hull(cbind(1:8, t(cube)), alpha = 10),
         error = "no columns named x, y, z and 4 numeric columns.*with the positions"),
    # Copied into the result, or truncated.
    list("join_tiles(): an NA point", function() {
      TarnwickGeometry::join_tiles(list(edit(share, function(s) { s$points[2, 3] <- NA; s })))
    }, error = "point 3 .* non-finite y coordinate"),
    list("join_tiles(): an infinite point", function() {
      TarnwickGeometry::join_tiles(list(edit(share, function(s) { s$points[1, 1] <- Inf; s })))
    }, error = "non-finite x coordinate \\(Inf\\)"),
    list("join_tiles(): fractional corners", function() {
      TarnwickGeometry::join_tiles(list(edit(share, function(s) { s$corners <- s$corners + 0.5; s })))
    }, error = "must hold whole vertex numbers"),
    # Meshes with NA coordinates or zero weights were measured and written.
    list("surface_area(): an NA coordinate", function() {
      surface_area(edit(m, function(x) { x$vb[1, 2] <- NA; x }))
    }, error = "vertices that are not finite points, at 1 vertex: 2"),
    list("surface_area(): a zero weight", function() {
      surface_area(edit(m, function(x) { x$vb[4, 3] <- 0; x }))
    }, error = "weights \\(row 4\\) that are not positive finite numbers"),
    list("write_obj(): a zero weight", function() {
      write_obj(edit(m, function(x) { x$vb[4, 3] <- 0; x }), f)
    }, error = "weights"),
    list("write_ply(): an NA coordinate", function() {
      write_ply(edit(m, function(x) { x$vb[3, 1] <- NA; x }), f)
    }, error = "not finite points"),
    # Fractional or out-of-contract vertex numbers were truncated.
    list("closed_prefix(): a fractional vertex number", function() {
      TarnwickGeometry::closed_prefix(it = c(1.5, 2, 3))
    }, error = "whole vertex numbers.*triangle 1 refers to vertex 1.5"),
    list("mesh_topology(): a fractional vertex number", function() {
      TarnwickGeometry::mesh_topology(cube, it = matrix(c(1, 2.5, 3), 3))
    }, error = "triangle 1 refers to vertex 2.5; the mesh has 8 vertices"),
    list("mesh_check(): a fractional `it`", function() {
      mesh_check(edit(m, function(x) { x$it <- x$it + 0; x$it[2] <- 1.5; x }))
    }, error = "whole vertex numbers from 1 to 8"),
    list("write_ply(): an `it` beyond the vertices", function() {
      write_ply(edit(m, function(x) { x$it[1] <- 9L; x }), f)
    }, error = "whole vertex numbers from 1 to 8"),
    # Hulls changed by hand: labels shifted, triangles dropped.
    list("as.mesh3d(): a label fewer", function() {
      as.mesh3d(edit(h, function(x) { x$vertex_labels <- x$vertex_labels[-1]; x }))
    }, error = "`x\\$vertex_labels` must be one number per corner \\(36\\), not double of length 35"),
    list("`[`: a corner fewer", function() edit(h, function(x) { x$vertices <- x$vertices[, -1]; x })[1],
         error = "three columns per triangle"),
    list("split(): a corner fewer", function() split(edit(h, function(x) { x$vertices <- x$vertices[, -1]; x })),
         error = "three columns per triangle"),
    list("singular_triangles(): a corner fewer", function() {
      singular_triangles(edit(h, function(x) { x$vertices <- x$vertices[, -1]; x }))
    }, error = "three columns per triangle"),
    list("write_stl(): a corner fewer", function() {
      write_stl(edit(h, function(x) { x$vertices <- x$vertices[, -1]; x }), f)
    }, error = "three columns per triangle"),
    list("drop_singular(): `$singular` of the wrong length", function() {
      drop_singular(edit(h, function(x) { x$singular <- c(FALSE, TRUE); x }))
    }, error = "one TRUE or FALSE per triangle \\(12\\)"),
    list("drop_singular(): `$singular` not logical", function() {
      drop_singular(edit(h, function(x) { x$singular <- rep(0, 12); x }))
    }, error = "one TRUE or FALSE per triangle"),
    # Passed the companion's wrappers.
    list("alpha_sweep(volume = NA)", function() {
      TarnwickGeometry::alpha_sweep(cube, 1, as.double(1:8), volume = NA)
    }, error = "`volume` must be TRUE or FALSE, not NA"),
    list("alpha_sweep(volume = \"TRUE\")", function() {
      TarnwickGeometry::alpha_sweep(cube, 1, as.double(1:8), volume = "TRUE")
    }, error = "`volume` must be TRUE or FALSE"),
    list("alpha_tile(alpha = TRUE)", function() {
      TarnwickGeometry::alpha_tile(cube, TRUE, as.double(1:8), FALSE, rep(c(-Inf, Inf), each = 3))
    }, error = "`alpha` must be a single finite number >= 0, not TRUE"),
    list("alpha_tile(): factor labels", function() {
      TarnwickGeometry::alpha_tile(cube, 1, factor(1:8), FALSE, rep(c(-Inf, Inf), each = 3))
    }, error = "`labels` must be a numeric vector, not factor"),
    list("alpha_tile(): a negative alpha", function() {
      TarnwickGeometry::alpha_tile(cube, -1, as.double(1:8), FALSE, rep(c(-Inf, Inf), each = 3))
    }, error = "`alpha` must be a single finite number >= 0, not -1"),
    list("write_ply(labels = NA)", function() write_ply(h, f, labels = NA),
         error = "`labels` must be TRUE or FALSE"),
    list("pixel_owners(): an infinite window", function() {
      TarnwickGeometry::pixel_owners(matrix(0, 3, 3), c(-Inf, Inf, 0, 1), c(10, 10))
    }, error = "`window` must be c\\(x0, x1, y0, y1\\), finite"),
    list("pixel_owners(): more pixels than any picture needs", function() {
      TarnwickGeometry::pixel_owners(matrix(0, 3, 3), c(0, 1, 0, 1), c(1e5, 1e5))
    }, error = "at most 100,000,000 pixels"),
    # Labels under the 1e-9 tolerance: said, with the count.
    list("a point 1e-10 from a corner", function() alpha_hull(near, alpha = 100),
         warning = "^3 of 18 corners carry the label of another input point: labels are matched to corners with an absolute tolerance of 1e-9 per coordinate",
         value = function(v) {
           expect_identical(at_origin(v$vertices), 3L)
           expect_identical(v$vertex_labels[colSums(v$vertices == 0) == 3], rep(5, 3))
         }),
    list("the same with labels of one's own", function() {
      alpha_hull(near, alpha = 100, labels = c(10, 20, 30, 40, 50))
    }, warning = "^3 of 18 corners carry the label",
    value = function(v) {
      # what the routine itself gives with those labels
      ref <- fas(t(near), 100, c(10, 20, 30, 40, 50))
      expect_identical(v$vertex_labels, ref$vertex_labels)
    }),
    list("torus_points(4000) * 1e-7 at radius 1e-8", function() alpha_hull(torus, radius = 1e-8),
         warning = sprintf("^%s of %s corners carry the label",
                           format(torus_foreign, big.mark = ","),
                           format(ncol(torus_rows$vertices), big.mark = ","))),
    # Distances squared in double overflowed or underflowed.
    list("point_spacing(diag(3) * 1e200)", function() point_spacing(diag(3) * 1e200),
         value = function(v) expect_equal(unclass(v), rep(sqrt(2) * 1e200, 3), tolerance = 1e-15)),
    list("point_spacing(diag(3) * 1e-200)", function() point_spacing(diag(3) * 1e-200),
         value = function(v) expect_equal(unclass(v), rep(sqrt(2) * 1e-200, 3), tolerance = 1e-15)),
    list("nn_distance() across the whole range", function() {
      TarnwickGeometry::nn_distance(cbind(c(-1e308, 0, 0), c(1e308, 0, 0), c(1e308, 1e300, 0)))
    }, value = function(v) expect_equal(v, c(Inf, 1e300, 1e300))),
    # Inf - Inf made NaN of areas and volumes too large for a double.
    list("surface_area() of a turned cube at 1e155", function() surface_area(scaled(th, 1e155)),
         value = function(v) expect_identical(v, Inf)),
    list("surface_area() of a turned cube at 1e150", function() surface_area(scaled(th, 1e150)),
         value = function(v) expect_equal(v, 6e300, tolerance = 1e-12)),
    list("pieces() of a turned cube at 2^400", function() pieces(scaled(th, 2^400)),
         value = function(v) {
           expect_equal(v$area, 6 * 2^800, tolerance = 1e-12)
           expect_identical(v$volume, Inf)
         }),
    list("pieces() of a turned cube at 2^300", function() pieces(scaled(th, 2^300)),
         value = function(v) expect_equal(c(v$area, v$volume), c(6 * 2^600, 2^900), tolerance = 1e-12)),
    list("summary() of a turned cube at 2^400", function() summary(scaled(th, 2^400)),
         value = function(v) {
           expect_equal(v$area, 6 * 2^800, tolerance = 1e-12)
           expect_identical(v$piece_volumes, Inf)
         }),
    list("hull_volume() of a turned cube at 2^400", function() {
      TarnwickGeometry::hull_volume(t(tilted) * 2^400)
    }, value = function(v) expect_identical(v, Inf)),
    # The corner table filled up; vertex numbers sized the edge pass.
    list("closed_prefix() on distinct corners just under a power of two", function() {
      set.seed(6)
      TarnwickGeometry::closed_prefix(cbind(cube[, c(1, 3, 2, 1, 2, 5, 1, 5, 3, 2, 3, 5)],
                                            matrix(runif(3 * (2^20 - 13)), 3)))
    }, value = function(v) expect_identical(v, 4L)),
    list("closed_prefix() with the largest vertex number", function() {
      TarnwickGeometry::closed_prefix(it = c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L,
                                              1L, 2L, .Machine$integer.max))
    }, value = function(v) expect_identical(v, 4L))
  )
  for (cs in cases) {
    label <- cs[[1]]
    if (!is.null(cs$error)) {
      err <- expect_error(cs[[2]](), cs$error, class = "tarnwick_error_argument", label = label)
      if (!is.null(err)) expect_null(conditionCall(err))
      next
    }
    got <- if (!is.null(cs$warning)) {
      w <- NULL
      v <- withCallingHandlers(cs[[2]](), tarnwick_warning_labels = function(x) {
        w <<- x
        invokeRestart("muffleWarning")
      })
      expect_match(conditionMessage(w), cs$warning, label = label)
      v
    } else {
      expect_silent(v <- cs[[2]]())
      v
    }
    if (!is.null(cs$value)) cs$value(got)
  }
})
