# The argument layer of every exported function (R/checks.R), and the
# routines' own refusal of what it would have refused (src/arguments.h).

cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1))) + 0
dimnames(cube) <- NULL
everything <- rep(c(-Inf, Inf), each = 3)
tet_it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)

test_that("each export refuses bad arguments with a classed error that names them", {
  share <- alpha_tile_indexed(cube, 10, as.double(1:8), FALSE, everything)
  with_na <- cube
  with_na[2, 5] <- NA
  cases <- list(
    list(alpha_events, list("a"), "`xyz` must be a numeric matrix with 3 rows"),
    list(alpha_events, list(with_na), "point 5 \\(column 5 of `xyz`\\) has a non-finite y coordinate \\(NA\\)"),
    list(alpha_events, list(cube, spectrum = NA), "`spectrum` must be TRUE or FALSE, not NA"),
    list(alpha_sweep, list(cube, c(1, -1), as.double(1:8)), "`alphas` must be finite numbers >= 0"),
    list(alpha_sweep, list(cube, 1, as.double(1:7)), "`labels` must have one value per point \\(8\\), not 7"),
    list(alpha_sweep, list(cube, 1, as.double(1:8), reference = 1), "`reference` must be TRUE or FALSE, not 1"),
    list(alpha_tile, list(cube, Inf, as.double(1:8), FALSE, everything), "`alpha` must be a single finite number >= 0, not Inf"),
    list(alpha_tile, list(cube, "1", as.double(1:8), FALSE, everything), "`alpha` must be a single finite number"),
    list(alpha_tile, list(cube, 1, as.character(1:8), FALSE, everything), "`labels` must be a numeric vector, not character.*as.integer\\(factor"),
    list(alpha_tile_indexed, list(cube, 1, as.double(1:8), NA, everything), "`volume` must be TRUE or FALSE, not NA"),
    list(alpha_tile_indexed, list(cube, 1, as.double(1:8), FALSE, c(0, NA, 0, 1, 1, 1)), "`core` must be 6 bounds"),
    list(closed_prefix, list(), "give exactly one of `soup` and `it`"),
    list(closed_prefix, list(it = c(1, 2, NA)), "triangle 1 refers to vertex NA"),
    list(closed_prefix, list(it = c(1, 2, 3, 4)), "three vertex numbers per triangle; 4 is not"),
    list(closed_prefix, list(it = c(1, 2, 3e9)), "triangle 1 refers to vertex 3e\\+09"),
    list(closed_prefix, list(it = factor(1:3)), "must be an integer matrix with 3 rows or a vector"),
    list(closed_prefix, list(cube[, c(1:3, 1:2)]), "three columns per triangle; 5 is not"),
    list(hull_volume, list(cube[1:2, ]), "`points` must be a numeric matrix with 3 rows"),
    list(hull_volume, list(cube * Inf), "non-finite"),
    list(inside_shape, list(cube, -1), "`alpha` must be a single finite number >= 0, not -1"),
    list(inside_shape, list(cube, 1, triangles = with_na[, 1:6]), "corner 5 \\(column 5 of `triangles`\\)"),
    list(inside_shape, list(cube, 1, regions = "yes"), "`regions` must be TRUE or FALSE"),
    list(join_tiles, list(list(1)), "`parts\\[\\[1\\]\\]` must be an alpha_tile_indexed\\(\\) result"),
    list(join_tiles, list(list(within(share, regular <- 0.5))), "`parts\\[\\[1\\]\\]\\$regular` must be a single whole number from 0"),
    list(join_tiles, list(list(within(share, points <- points[1:2, ]))), "`parts\\[\\[1\\]\\]\\$points` must be a numeric matrix with 3 rows"),
    list(mesh_topology, list(cube, tet_it, vertices = NULL), "`vertices` must be TRUE or FALSE, not NULL"),
    list(mesh_topology, list(cube, tet_it + 0.25), "triangle 1 refers to vertex 1.25; the mesh has 8 vertices"),
    list(mesh_topology, list(cube, tet_it * 3L), "triangle 1 refers to vertex 9; the mesh has 8 vertices"),
    list(mesh_topology, list(cube, tet_it, pieces = NA), "`pieces` must be TRUE or FALSE, not NA"),
    list(mesh_topology, list(cube, tet_it, threads = 0), "`threads` must be a single whole number from 1 to 1,024, not 0"),
    list(shape_pieces, list(cube, 1, cube[, 1:6], c(1, 0), c(0, 0)), "`piece` must be one whole number from 1 per triangle \\(2 triangles\\)"),
    list(shape_pieces, list(cube, 1, cube[, 1:6], c(1, 1.5), c(0, 0)), "`piece` must be one whole number"),
    list(shape_pieces, list(cube, 1, cube[, 1:6], 1, c(0, 0)), "`piece` must be one whole number"),
    list(shape_pieces, list(cube, 1, cube[, 1:6], c(1, 2), "0"), "`signed` must be one number per triangle \\(2 triangles\\), not character"),
    list(shape_pieces, list(cube, 1, cube[, 1:5], 1, 0), "`triangles` is a triangle soup"),
    list(nn_distance, list(data.frame(x = 1, y = 2, z = 3)), "`xyz` must be a numeric matrix with 3 rows"),
    list(pixel_owners, list(cube[, 1:6], c(0, 1, 0, NA), c(5, 5)), "`window` must be c\\(x0, x1, y0, y1\\), finite"),
    list(pixel_owners, list(cube[, 1:6], c(0, 1, 0, 1), c(5, 5.5)), "`pixels` must be two whole numbers"),
    list(pixel_owners, list(cube[, 1:5], c(0, 1, 0, 1), c(5, 5)), "`screen` is a triangle soup"),
    list(split_tiles, list(cube, NA, 2, 0), "`margin` must be a single finite number >= 0, not NA"),
    list(split_tiles, list(cube, 0.1, 2.5, 0), "`tiles` must be a single whole number from 1"),
    list(split_tiles, list(cube, 0.1, 2, -0.5), "`min_thickness` must be a single finite number >= 0")
  )
  for (cs in cases) {
    err <- expect_error(do.call(cs[[1]], cs[[2]]), cs[[3]], class = "tarnwick_error_argument",
                        label = cs[[3]])
    if (!is.null(err)) expect_null(conditionCall(err))
  }
})

test_that("what the checks accept reaches the routines converted, not rejected", {
  integer_cube <- cube
  storage.mode(integer_cube) <- "integer"
  expect_identical(nn_distance(integer_cube), nn_distance(cube))
  expect_identical(hull_volume(integer_cube), hull_volume(cube))
  expect_identical(closed_prefix(it = as.double(tet_it)), 4L)
  expect_identical(mesh_topology(cube, tet_it + 0)$edges, 6L)
  expect_identical(split_tiles(cube, 0, 2L, 0), split_tiles(cube, 0, 2, 0))
  expect_identical(alpha_tile(cube, 10L, 1:8, FALSE, everything),
                   alpha_tile(cube, 10, as.double(1:8), FALSE, everything))
  # labels may be NA; queries may be non-finite (they answer NA)
  expect_length(alpha_sweep(cube, 10, rep(NA_real_, 8))[[1]]$vertex_labels, 36)
  expect_identical(inside_shape(cube, 10, query = cbind(c(NA, 0, 0)))$inside, NA)
})

test_that("the routines refuse what the checks would have, instead of converting it", {
  call <- function(routine, ...) .Call(getNativeSymbolInfo(routine, "TarnwickGeometry"), ...)
  cases <- list(
    list("_TarnwickGeometry_mesh_topology", list(cube, NULL, NA, TRUE, TRUE, FALSE, 0, 1L, c(0L, 0L)), "`vertices` must be TRUE or FALSE"),
    list("_TarnwickGeometry_mesh_topology", list(cube, NULL, TRUE, TRUE, TRUE, 1, 0, 1L, c(0L, 0L)), "`pieces` must be TRUE or FALSE"),
    list("_TarnwickGeometry_mesh_topology", list(cube, tet_it + 0.5, TRUE, TRUE, TRUE, FALSE, 0, 1L, c(0L, 0L)), "`it` must be NULL or an integer matrix"),
    list("_TarnwickGeometry_mesh_topology", list(unname(cube) > 0, NULL, TRUE, TRUE, TRUE, FALSE, 0, 1L, c(0L, 0L)), "`xyz` must be a double matrix with 3 rows"),
    list("_TarnwickGeometry_mesh_topology", list(cube, NULL, TRUE, TRUE, TRUE, FALSE, -1, 1L, c(0L, 0L)), "`block` must be a single whole number"),
    list("_TarnwickGeometry_mesh_topology", list(cube, NULL, TRUE, TRUE, TRUE, FALSE, 0, 0L, c(0L, 0L)), "`threads` must be a single whole number"),
    list("_TarnwickGeometry_closed_prefix", list(NULL, c(1.5, 2, 3)), "`it` must be an integer vector"),
    list("_TarnwickGeometry_point_spacing", list(1:9), "`xyz` must be a double matrix with 3 rows"),
    list("_TarnwickGeometry_alpha_spectrum", list(cube, 1), "`spectrum` must be TRUE or FALSE"),
    list("_TarnwickGeometry_alpha_spectrum", list(unname(cube) > 0, TRUE), "`xyz` must be a double matrix with 3 rows"),
    list("_TarnwickGeometry_alpha_sweep", list(cube, 1, as.double(1:8), "TRUE", FALSE), "`volume` must be TRUE or FALSE"),
    list("_TarnwickGeometry_alpha_sweep", list(cube, 1L, as.double(1:8), TRUE, FALSE), "`alphas` must be a double vector"),
    list("_TarnwickGeometry_pixel_owners", list(cube[, 1:6], c(0, 1, 0, 1), c(5.5, 5)), "`pixels` must be an integer vector"),
    list("_TarnwickGeometry_inside_shape", list(cube, TRUE, NULL, NULL, FALSE), "`alpha` must be a single number"),
    list("_TarnwickGeometry_shape_pieces", list(cube, 1, cube[, 1:3], 1, 0), "`piece` must be an integer vector"),
    list("_TarnwickGeometry_shape_pieces", list(cube, 1, cube[, 1:3], 1L, 0L), "`signed` must be a double vector"),
    list("_TarnwickGeometry_shape_pieces", list(cube, 1, cube[, 1:3], 2:3, 0), "one value per triangle"),
    list("_TarnwickGeometry_shape_pieces", list(cube, 1, cube[, 1:3], 0L, 0), "pieces are numbered from 1"),
    list("_TarnwickGeometry_alpha_tile", list(cube, 1, factor(1:8), FALSE, everything), "`labels` must be a double vector"),
    list("_TarnwickGeometry_split_tiles", list(cube, 0.1, 2.5, 0), "`tiles` must be a single whole number"),
    list("_TarnwickGeometry_split_tiles", list(cube, 0.1, 1e10, 0), "`tiles` must be a single whole number"),
    list("_TarnwickGeometry_hull_volume", list(matrix(1:9, 3)), "`points` must be a double matrix"),
    list("_TarnwickGeometry_join_tiles", list(list(list(points = cube, labels = as.double(1:8), corners = c(0, 1, 2), regular = 1L))),
         "the share of tile 1 has no `corners`, an integer vector"),
    list("_TarnwickGeometry_join_tiles", list(list(list(points = cube, labels = as.double(1:8), corners = 0:2, regular = 1.5))),
         "the share of tile 1 has no `regular`"),
    list("_TarnwickGeometry_join_tiles", list(list(list(points = cube * NA, labels = as.double(1:8), corners = 0:2, regular = 1L))),
         "the share of tile 1 has a point with a non-finite coordinate")
  )
  for (cs in cases) {
    expect_error(do.call(call, c(list(cs[[1]]), cs[[2]])), cs[[3]], label = cs[[3]])
  }
})
