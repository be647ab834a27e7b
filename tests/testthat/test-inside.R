# inside() against facts that do not come from the package: convex-hull
# planes, a solid lattice, a torus, exact points on a tetrahedron, and a
# ray-casting count on the closed boundary.

# Parity of the crossings of the ray q + t d (t > 0) with the triangles of a
# soup (Moller-Trumbore, all triangles at once).
ray_parity_inside <- function(v, q, d = c(0.5773, 0.5774, 0.5775)) {
  i <- seq(1, ncol(v), 3)
  a <- v[, i, drop = FALSE]
  e1 <- v[, i + 1, drop = FALSE] - a
  e2 <- v[, i + 2, drop = FALSE] - a
  cross <- function(x, y) rbind(x[2, ] * y[3, ] - x[3, ] * y[2, ],
                                x[3, ] * y[1, ] - x[1, ] * y[3, ],
                                x[1, ] * y[2, ] - x[2, ] * y[1, ])
  pv <- cross(matrix(d, 3, ncol(e2)), e2)
  det <- colSums(e1 * pv)
  apply(q, 1, function(p) {
    s <- p - a
    u <- colSums(s * pv) / det
    qv <- cross(s, e1)
    w <- colSums(d * qv) / det
    t <- colSums(e2 * qv) / det
    sum(u >= 0 & w >= 0 & u + w <= 1 & t > 0) %% 2 == 1
  })
}

# Distance from each query to the nearest point of any triangle, bounded
# below by the distance to the nearest corner or triangle plane, whichever
# is larger for that triangle (enough to keep queries away from the surface).
near_surface <- function(v, q, eps) {
  i <- seq(1, ncol(v), 3)
  a <- v[, i, drop = FALSE]
  n <- normals(v)
  n <- n / rep(sqrt(colSums(n^2)), each = 3)
  r <- sqrt(pmax(colSums((v[, i + 1] - a)^2), colSums((v[, i + 2] - a)^2)))
  apply(q, 1, function(p) {
    plane <- abs(colSums((p - a) * n))
    centre <- sqrt(colSums((p - a)^2))
    any(plane < eps & centre < r + eps)
  })
}

test_that("at an alpha beyond every circumradius, inside is the convex hull", {
  skip_if_not_installed("geometry")
  p <- ball_cloud(200, seed = 7)
  h <- alpha_hull(p, alpha = 1e6)
  ch <- geometry::convhulln(p, output.options = "n")
  set.seed(11)
  q <- matrix(runif(3 * 2000, -1.1, 1.1), ncol = 3)
  side <- q %*% t(ch$normals[, 1:3]) + rep(ch$normals[, 4], each = nrow(q))
  clear <- apply(abs(side), 1, min) > 1e-9
  expect_gt(sum(clear), 1900)
  expected <- apply(side <= 0, 1, all)
  expect_identical(inside(h, q)[clear], expected[clear])
  # every input point is in the closed hull, corners included
  expect_true(all(inside(h)))
  # the points inside() and inside(h) use are the input, one per column
  expect_identical(h$points, t(p))
})

test_that("a solid cube lattice: inside is the box, its faces, edges and corners included", {
  lattice <- as.matrix(expand.grid(x = 0:4, y = 0:3, z = 0:2))
  h <- alpha_hull(lattice, alpha = 0.75)  # the unit cube's squared circumradius
  set.seed(5)
  q <- matrix(round(runif(3 * 3000, -1, 5), 1), ncol = 3)
  box <- q[, 1] >= 0 & q[, 1] <= 4 & q[, 2] >= 0 & q[, 2] <= 3 & q[, 3] >= 0 & q[, 3] <= 2
  expect_identical(inside(h, q), box)
  on_boundary <- rbind(c(0, 1.5, 1), c(4, 3, 2), c(2, 0, 0), c(4, 1.25, 0.5), c(1, 1, 2))
  expect_true(all(inside(h, on_boundary)))
  just_out <- on_boundary + rbind(c(-1, 0, 0), c(0, 0, 1), c(0, -1, 0), c(1, 0, 0), c(0, 0, 1)) * 1e-12
  expect_false(any(inside(h, just_out)))
})

test_that("the centre of the torus hole is outside, the centre of its tube inside", {
  h <- alpha_hull(torus_points(2000), radius = 0.5)
  q <- rbind(hole = c(0, 0, 0), above_hole = c(0, 0, 0.2),
             tube = c(1, 0, 0), tube2 = c(0, -1, 0), tube3 = c(-sqrt(0.5), sqrt(0.5), 0),
             far = c(3, 0, 0))
  expect_identical(inside(h, q), c(FALSE, FALSE, TRUE, TRUE, TRUE, FALSE))
})

test_that("queries exactly on vertices, edges and triangles are inside, exactly", {
  tet <- 4 * cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  h <- alpha_hull(t(tet), alpha = 100)
  tiny <- 2^-50
  cases <- list(
    vertex = list(c(4, 0, 0), TRUE),
    edge = list(c(2, 2, 0), TRUE),
    slanted_face = list(c(1, 1, 2), TRUE),
    axis_face = list(c(1, 0, 1), TRUE),
    inner = list(c(1, 1, 1), TRUE),
    beyond_slanted_face = list(c(1, 1, 2 + 2 * tiny), FALSE),
    within_slanted_face = list(c(1, 1, 2 - 2 * tiny), TRUE),
    beyond_axis_face = list(c(1, -tiny, 1), FALSE),
    beyond_vertex = list(c(4 + 4 * tiny, 0, 0), FALSE),
    beyond_edge = list(c(2 + 2 * tiny, 2, 0), FALSE)
  )
  q <- do.call(rbind, lapply(cases, `[[`, 1))
  expect_identical(inside(h, unname(q)), unname(vapply(cases, `[[`, NA, 2)))
  # every corner of every triangle is an input point on the surface
  v <- h$vertices
  expect_true(all(inside(h, t(v))))
  # the smallest steps off a face, and coordinates near the largest double
  tiniest <- .Machine$double.xmin
  extreme <- rbind(c(1, 1, tiniest), c(1, 1, -tiniest), c(1e308, 0, 0), c(-1e308, 1e308, 5))
  expect_identical(inside(h, extreme), c(TRUE, FALSE, FALSE, FALSE))
})

test_that("inside agrees with a ray-casting count on the closed boundary", {
  p <- ball_cloud(300, seed = 2)
  h <- drop_singular(alpha_hull(p, alpha = 0.5))
  expect_true(mesh_check(h)$closed)
  set.seed(3)
  q <- matrix(runif(3 * 400, -1.05, 1.05), ncol = 3)
  keep <- !near_surface(h$vertices, q, 1e-6)
  expect_gt(sum(keep), 350)
  parity <- ray_parity_inside(h$vertices, q[keep, , drop = FALSE])
  expect_gt(sum(parity), 20)
  expect_identical(inside(h, q[keep, , drop = FALSE]), parity)
})

test_that("queries: any form alpha_hull() takes, NA for non-finite rows, answers in query order", {
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  q <- rbind(c(0.5, 0.5, 0.5), c(NA, 0, 0), c(2, 2, 2), c(Inf, 0.5, 0.5), c(0.2, 0.9, 0.1),
             c(NaN, NaN, NaN))
  expected <- c(TRUE, NA, FALSE, NA, TRUE, NA)
  expect_identical(inside(h, q), expected)
  expect_identical(inside(h, as.data.frame(`colnames<-`(q, c("x", "y", "z")))), expected)
  expect_error(inside(h, cbind(q, 7)), "`query` has no columns named x, y, z.*query\\[, c\\(2",
               class = "tarnwick_error_argument")
  storage.mode(q) <- "double"
  expect_identical(inside(h, q[6:1, ]), rev(expected))
  expect_identical(inside(h, q[0, , drop = FALSE]), logical(0))
  expect_identical(inside(h, matrix(c(1L, 1L, 1L), 1)), TRUE)
  # many queries, shuffled: the same answers in the new order
  set.seed(9)
  many <- matrix(runif(3 * 5000, -0.5, 1.5), ncol = 3)
  a <- inside(h, many)
  o <- sample(5000)
  expect_identical(inside(h, many[o, ]), a[o])
  expect_identical(a, apply(many >= 0 & many <= 1, 1, all))
})

test_that("bad queries and hulls are refused with a message naming them", {
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  old <- h
  old$points <- NULL
  cases <- list(
    list(list(h, matrix(letters[1:6], 2)), "`query` must be numeric"),
    list(list(h, matrix(1, 2, 2)), "`query` must have at least 3 columns"),
    list(list(h, 1:5), "`query` must be a numeric matrix or a data frame"),
    list(list(h, data.frame(x = 1, y = 2, z = "a")), "`z` of `query` must be numeric"),
    list(list(unclass(h), matrix(1, 1, 3)), "`hull` must be an alpha_hull object"),
    list(list(old, matrix(1, 1, 3)), "holds no input points.*older version")
  )
  for (case in cases) {
    err <- expect_error(do.call(inside, case[[1]]), case[[2]], class = "tarnwick_error_argument")
    expect_null(conditionCall(err))
  }
})

test_that("a part of a hull holds only the solid its triangles bound", {
  cube <- as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1))
  h <- alpha_hull(rbind(cube, cube + 3), alpha = 1)
  q <- rbind(c(0.5, 0.5, 0.5), c(3.5, 3.5, 3.5), c(2, 2, 2), c(NA, 1, 1))
  expect_identical(inside(h, q), c(TRUE, TRUE, FALSE, NA))
  near <- h[colMeans(matrix(h$vertices[1, ], 3)) < 2]
  far <- h[colMeans(matrix(h$vertices[1, ], 3)) > 2]
  expect_identical(inside(near, q), c(TRUE, FALSE, FALSE, NA))
  expect_identical(inside(far, q), c(FALSE, TRUE, FALSE, NA))
  expect_identical(inside(near), rep(c(TRUE, FALSE), each = 8))
})

test_that("a shape without a solid has nothing inside", {
  flat <- cbind(as.matrix(expand.grid(x = 0:3, y = 0:3)), z = 0)
  h <- suppressWarnings(alpha_hull(flat, alpha = 10))
  expect_identical(inside(h, rbind(c(1, 1, 0), c(1.5, 1.5, 0))), c(FALSE, FALSE))
  # a slightly rough sheet of equilateral triangles (squared circumradius
  # 1/3), whose flat tetrahedra have far larger circumspheres: singular
  # triangles only
  set.seed(4)
  g <- expand.grid(i = 0:5, j = 0:5)
  sheet <- cbind(g$i + (g$j %% 2) / 2, g$j * sqrt(3) / 2, runif(36, 0, 0.01))
  h <- alpha_hull(sheet, alpha = 0.4)
  expect_gt(ncol(h$vertices), 0)
  expect_true(all(singular_triangles(h)))
  expect_false(any(inside(h)))
})

test_that("one point may be given as a vector c(x, y, z)", {
  h <- alpha_hull(torus_points(2000), radius = 0.5)
  # The centre of the tube is inside, the centre of the hole is not.
  expect_identical(inside(h, c(1, 0, 0)), TRUE)
  expect_identical(inside(h, c(0, 0, 0)), FALSE)
  expect_identical(inside(h, c(z = 0, x = 1, y = 0)), TRUE)
  expect_identical(inside(h, c(1, 0, NA)), NA)
  expect_error(inside(h, c(1, 0)), class = "tarnwick_error_argument")
})
