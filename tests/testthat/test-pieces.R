# pieces(), split() and [ against how the clouds were made: separate blobs,
# crowns over a ground sheet, a hollow ball, hand-made fins.

# n points uniform in the ball of radius r around `centre` (rows).
blob <- function(n, centre, r = 1, seed = 1) {
  set.seed(seed)
  p <- matrix(rnorm(3 * n), ncol = 3)
  p <- p / sqrt(rowSums(p^2)) * r * runif(n)^(1 / 3)
  p + rep(centre, each = n)
}

test_that("three separated blobs: three pieces, every point in its blob's piece", {
  skip_if_not_installed("geometry")
  centres <- rbind(c(0, 0, 0), c(100, 0, 0), c(0, 110, 10))
  sizes <- c(250, 150, 200)
  radii <- c(1.5, 1, 1.2)
  clouds <- lapply(1:3, function(b) blob(sizes[b], centres[b, ], radii[b], seed = b))
  p <- do.call(rbind, clouds)
  from <- rep(1:3, sizes)
  # far larger than the blobs, far smaller than their distances: each blob's
  # shape is its convex hull
  h <- alpha_hull(p, radius = 20, volume = TRUE)
  pc <- pieces(h)
  expect_identical(nrow(pc), 3L)
  expect_identical(pc$piece, 1:3)
  expect_true(all(pc$closed))
  expect_identical(pc$singular, c(0L, 0L, 0L))
  # by decreasing area: the biggest blob first, then the third, then the second
  expect_true(all(diff(pc$area) < 0))
  pt <- attr(pc, "point")
  expect_false(anyNA(pt))
  expect_identical(as.vector(table(from, pt)[cbind(1:3, c(1, 3, 2))]), as.integer(sizes))
  # most points are not on the surface: the solid that holds them places them
  on_surface <- !is.na(corner_columns(t(p), h$vertices))
  expect_lt(mean(on_surface), 0.5)
  # each blob's volume from its cells, computed alone
  alone <- vapply(clouds, function(cl) alpha_hull(cl, radius = 20, volume = TRUE)$volume[["interior"]], 0)
  expect_equal(pc$volume, alone[c(1, 3, 2)], tolerance = 1e-9)
  # and close to its convex hull (a few sliver tetrahedra at the rim have
  # larger circumspheres)
  hull_vol <- vapply(clouds, function(cl) hull_volume(t(cl)), 0)
  expect_equal(pc$volume, hull_vol[c(1, 3, 2)], tolerance = 0.01)
  # closed, disjoint pieces: their volumes add up to the interior volume
  expect_equal(sum(pc$volume), h$volume[["interior"]], tolerance = 1e-9)
  # the piece of each triangle is the component mesh_check() finds
  tri <- attr(pc, "triangle")
  comp <- mesh_check(h)$component
  expect_identical(length(tri), ncol(h$vertices) %/% 3L)
  expect_identical(nrow(unique(cbind(tri, comp))), 3L)
  expect_identical(tabulate(tri), pc$triangles)
  expect_equal(pc$area, vapply(split(h), surface_area, 0, USE.NAMES = FALSE))
})

test_that("crowns over a ground sheet: the ground is a piece of its own", {
  set.seed(8)
  ground <- cbind(runif(1500, 0, 12), runif(1500, 0, 12), runif(1500, 0, 0.3))
  crown_at <- rbind(c(3, 3, 5), c(9, 4, 5.5), c(6, 9, 6))
  crowns <- lapply(1:3, function(b) blob(150, crown_at[b, ], 1.3, seed = 10 + b))
  p <- rbind(ground, do.call(rbind, crowns))
  what <- rep(0:3, c(1500, 150, 150, 150))
  h <- alpha_hull(p, radius = 1.2, volume = TRUE)
  # the rough edges of the sheet leave a few singular triangles: it is open
  # until they are dropped
  pc_all <- pieces(h)
  expect_false(pc_all$closed[1])
  expect_true(is.na(pc_all$volume[1]))
  pc <- pieces(drop_singular(h))
  expect_true(all(pc$closed))
  pt <- attr(pc, "point")
  g <- unique(pt[what == 0])
  expect_length(g, 1L)
  expect_false(is.na(g))
  crown_piece <- vapply(1:3, function(b) {
    cb <- unique(pt[what == b])
    expect_length(cb, 1L)
    cb
  }, 0L)
  expect_setequal(c(g, crown_piece), 1:4)
  # each crown's volume is that of the crown's cloud alone (far from the
  # rest, the shape there is the same), and with the ground's they add up to
  # the interior volume
  alone <- vapply(crowns, function(cl) alpha_hull(cl, radius = 1.2, volume = TRUE)$volume[["interior"]], 0)
  expect_equal(pc$volume[crown_piece], alone, tolerance = 1e-9)
  expect_equal(sum(pc$volume), h$volume[["interior"]], tolerance = 1e-9)
  expect_equal(pc$volume[g], h$volume[["interior"]] - sum(alone), tolerance = 1e-9)
  expect_gt(pc$volume[g], 0.4 * 12 * 12 * 0.3)
  expect_lt(pc$volume[g], 12 * 12 * 0.3)
})

test_that("a hollow ball: the cavity's skin encloses negative volume, the wall goes to the outer skin", {
  set.seed(21)
  n <- 1500
  d <- matrix(rnorm(3 * n), ncol = 3)
  d <- d / sqrt(rowSums(d^2))
  shell <- d * c(rep(2, 500), rep(1, 500), runif(500, 1.2, 1.8))
  h <- alpha_hull(shell, radius = 0.6, volume = TRUE)
  pc <- pieces(h)
  expect_identical(nrow(pc), 2L)
  expect_true(all(pc$closed))
  expect_gt(pc$volume[1], 0)
  expect_lt(pc$volume[2], 0)
  expect_equal(sum(pc$volume), h$volume[["interior"]], tolerance = 1e-9)
  pt <- attr(pc, "point")
  expect_true(all(pt[1:500] == 1L))       # on the outer sphere
  expect_true(all(pt[501:1000] == 2L))    # on the cavity's skin
  wall <- pt[1001:1500]                   # within the wall: on a skin or inside it
  inner <- !(1000 + seq_len(500)) %in% corner_columns(h$vertices, t(shell))
  expect_gt(sum(inner), 0)
  expect_true(all(wall[inner] == 1L))
})

test_that("a piece with a fin is open; without its singular triangles it is closed", {
  # the unit tetrahedron (squared circumradius 3/4) and a flat fin on its
  # base edge, out to (1.2, 1.2, 0)
  p <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(1.2, 1.2, 0))
  h <- alpha_hull(p, alpha = 0.76)
  pc <- pieces(h)
  expect_identical(pc$triangles, 5L)
  expect_identical(pc$singular, 1L)
  expect_false(pc$closed)
  expect_identical(pc$volume, NA_real_)
  expect_identical(attr(pc, "point"), rep(1L, 5))
  pd <- pieces(drop_singular(h))
  expect_identical(pd$triangles, 4L)
  expect_true(pd$closed)
  expect_equal(pd$volume, 1 / 6)
  expect_identical(attr(pd, "point"), c(1L, 1L, 1L, 1L, NA))
})

test_that("split() gives one alpha_hull per piece, in the pieces' order", {
  cube <- as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1))
  pts <- rbind(cube, cube * 2 + 5, cube + rep(c(0, 0, 10), each = 8))
  h <- alpha_hull(pts, alpha = 3.1, labels = seq_len(24) * 10, volume = TRUE)
  parts <- split(h)
  expect_identical(names(parts), c("1", "2", "3"))
  for (x in parts) {
    expect_s3_class(x, "alpha_hull")
    expect_identical(summary(x)$components, 1L)
    expect_true(summary(x)$closed)
    expect_null(x$volume)
  }
  # the big cube first
  expect_equal(surface_area(parts[[1]]), 24)
  expect_equal(vapply(parts, function(x) pieces(x)$volume, 0), c(`1` = 8, `2` = 1, `3` = 1))
  expect_setequal(unlist(lapply(parts, function(x) triangle_keys(x$vertices))),
                  triangle_keys(h$vertices))
  # labels travel with their corners
  big <- parts[[1]]
  expect_equal(big$vertex_labels, 10 * corner_columns(big$vertices, t(pts)))
  # a grouping of one's own
  by_side <- split(h, colMeans(matrix(h$vertices[3, ], 3)) > 8)
  expect_identical(names(by_side), c("FALSE", "TRUE"))
  expect_identical(ncol(by_side[["TRUE"]]$vertices), 36L)
  expect_error(split(h, 1:3), "one value per triangle \\(36\\), not 3",
               class = "tarnwick_error_argument")
})

test_that("[ keeps the triangles asked for and stays an alpha_hull", {
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10, volume = TRUE)
  tri <- function(x) triangle_keys(x$vertices)
  all_keys <- tri(h)
  cases <- list(
    positive = list(c(3, 1), all_keys[c(3, 1)]),
    negative = list(-(1:10), all_keys[11:12]),
    logical = list(rep(c(TRUE, FALSE), 6), all_keys[seq(1, 12, 2)]),
    none = list(integer(0), character(0)),
    all = list(TRUE, all_keys)
  )
  for (case in cases) {
    x <- h[case[[1]]]
    expect_s3_class(x, "alpha_hull")
    expect_identical(tri(x), case[[2]])
    expect_identical(length(x$vertex_labels), ncol(x$vertices))
    expect_identical(x$points, h$points)
  }
  expect_identical(h[], h)
  expect_output(print(h[1:2]), "2 triangles from 8 points")
  bad <- list(list(13, "between 1 and 12"), list(NA_integer_, "not NA"),
              list("vertices", "use `\\$`"), list(rep(TRUE, 13), "13 values for 12 triangles"))
  for (case in bad) {
    expect_error(h[case[[1]]], case[[2]], class = "tarnwick_error_argument")
  }
})

test_that("pieces of an empty hull and errors", {
  flat <- cbind(as.matrix(expand.grid(x = 0:3, y = 0:3)), z = 0)
  h <- suppressWarnings(alpha_hull(flat, alpha = 10))
  pc <- pieces(h)
  expect_identical(nrow(pc), 0L)
  expect_identical(attr(pc, "point"), rep(NA_integer_, 16))
  expect_identical(split(h), setNames(list(), character(0)))
  expect_error(pieces(list()), "must be an alpha_hull object", class = "tarnwick_error_argument")
})

test_that("pieces of equal area are numbered by their lowest vertex, whatever the triangle order", {
  cube <- as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1))
  h <- alpha_hull(rbind(cube + 3, cube), alpha = 1)
  set.seed(12)
  for (x in list(h, h[24:1], h[sample(24)])) {
    pc <- pieces(x)
    tri <- attr(pc, "triangle")
    low_x <- colMeans(matrix(x$vertices[1, ], 3)) < 2
    expect_identical(tri, ifelse(low_x, 1L, 2L))
    expect_identical(attr(pc, "point"), rep(c(2L, 1L), each = 8))
  }
})

test_that("pieces() gives the R implementation's answers, on whole hulls and on parts in any order", {
  set.seed(23)
  d <- matrix(rnorm(3 * 1200), ncol = 3)
  d <- d / sqrt(rowSums(d^2))
  hollow <- d * c(rep(2, 400), rep(1, 400), runif(400, 1.2, 1.8))
  ground <- cbind(runif(600, 0, 6), runif(600, 0, 6), runif(600, 0, 0.3))
  cases <- list(
    list(hollow, 0.6), list(hollow, 0.35),
    list(rbind(blob(200, c(0, 0, 0)), blob(150, c(5, 0, 0), seed = 2)), 0.5),
    list(rbind(ground, blob(150, c(3, 3, 3), 1.3, seed = 3)), 1.2),
    list(rbind(ground, blob(150, c(3, 3, 3), 1.3, seed = 3)), 0.4),
    list(as.matrix(expand.grid(0:4, 0:4, 0:3)), 0.9),
    list(torus_points(1500, seed = 2), 0.2)
  )
  for (cs in cases) {
    h <- suppressWarnings(alpha_hull(cs[[1]], radius = cs[[2]]))
    info <- sprintf("%d points at radius %g", nrow(cs[[1]]), cs[[2]])
    expect_identical(pieces(h), reference_pieces(h), info = info)
    expect_identical(pieces(drop_singular(h)), reference_pieces(drop_singular(h)), info = info)
    # the same triangles in another order, some from another corner: a
    # part of the hull, whose triangles are found one by one
    m <- ncol(h$vertices) %/% 3L
    perm <- sample(m)
    shuffled <- h[perm]
    turn <- sample(m, m %/% 3L)
    cols <- as.vector(rbind(3L * turn - 1L, 3L * turn, 3L * turn - 2L))
    shuffled$vertices[, 3L * rep(turn, each = 3L) - 2:0] <- shuffled$vertices[, cols]
    shuffled$vertex_labels[3L * rep(turn, each = 3L) - 2:0] <- shuffled$vertex_labels[cols]
    got <- pieces(shuffled)
    expect_identical(got, reference_pieces(shuffled), info = info)
    # the pieces are the same, numbered alike; their sums differ in rounding
    whole <- pieces(h)
    expect_identical(attr(got, "point"), attr(whole, "point"), info = info)
    expect_identical(attr(got, "triangle"), attr(whole, "triangle")[perm], info = info)
    expect_identical(got[c("piece", "triangles", "singular", "closed")],
                     whole[c("piece", "triangles", "singular", "closed")], info = info)
    expect_equal(got[c("area", "volume")], whole[c("area", "volume")], tolerance = 1e-12,
                 info = info)
  }
})
