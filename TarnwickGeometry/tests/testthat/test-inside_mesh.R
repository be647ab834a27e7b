# Point-in-surface queries against exact small solids: a tetrahedron (on
# its faces, edges and corners, and along rays through its corners and
# edges, which the ray cast must replace), the unit cube against its own
# inequalities, two solids touching at a corner, and nested shells (the
# parity: a cavity is outside).

tet_mesh <- function() {
  list(xyz = cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1)),
       it = matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3))
}

cube_mesh <- function(lo = 0, hi = 1) {
  xyz <- t(as.matrix(expand.grid(x = c(lo, hi), y = c(lo, hi), z = c(lo, hi))))
  # Two triangles per face, outwards; corner k is bit 0 for x, 1 for y, 2 for z.
  quads <- list(c(1, 3, 4, 2), c(5, 6, 8, 7), c(1, 2, 6, 5), c(3, 7, 8, 4), c(1, 5, 7, 3),
                c(2, 4, 8, 6))
  it <- do.call(cbind, lapply(quads, function(q) cbind(q[c(1, 2, 3)], q[c(1, 3, 4)])))
  storage.mode(it) <- "integer"
  list(xyz = xyz, it = it)
}

test_that("a tetrahedron: inside, outside, and every feature of the surface counts as inside", {
  m <- tet_mesh()
  cases <- rbind(
    interior = c(0.1, 0.1, 0.1, TRUE),
    centroid = c(0.25, 0.25, 0.25, TRUE),
    face = c(0.2, 0.2, 0, TRUE),            # on the face z = 0
    slanted_face = c(1, 1, 1, NA) / 3,      # on the face x + y + z = 1
    edge = c(0, 0, 0.5, TRUE),
    corner = c(0, 0, 1, TRUE),
    below_corner = c(0, 0, -1, FALSE),      # its vertical ray runs along an edge
    below_edge = c(0.5, 0, -1, FALSE),      # and here through an edge
    beside = c(0.6, 0.6, 0.1, FALSE),
    far = c(5, 5, 5, FALSE))
  cases["slanted_face", 4] <- TRUE
  q <- t(cases[, 1:3])
  expected <- as.logical(cases[, 4])
  expect_identical(inside_mesh(m$xyz, m$it, q), expected)
  # The same triangles as a soup.
  expect_identical(inside_mesh(m$xyz[, m$it], NULL, q), expected)
  # Orientation does not matter to a parity.
  expect_identical(inside_mesh(m$xyz, m$it[3:1, ], q), expected)
  expect_identical(inside_mesh(m$xyz, m$it, cbind(c(NA, 0, 0), c(0.1, 0.1, 0.1))), c(NA, TRUE))
})

test_that("the unit cube answers as its inequalities, on a grid that hits faces, edges and corners", {
  m <- cube_mesh()
  g <- t(as.matrix(expand.grid(x = seq(-0.5, 1.5, by = 0.25), y = seq(-0.5, 1.5, by = 0.25),
                               z = seq(-0.5, 1.5, by = 0.5))))
  truth <- colSums(g >= 0 & g <= 1) == 3
  expect_identical(inside_mesh(m$xyz, m$it, g), truth)
  set.seed(3)
  r <- matrix(runif(3 * 500, -0.2, 1.2), 3)
  expect_identical(inside_mesh(m$xyz, m$it, r), colSums(r >= 0 & r <= 1) == 3)
})

test_that("closed surfaces that are not manifold, and nested shells", {
  # Two cubes touching at the corner (1, 1, 1): a soup with a pinched vertex.
  a <- cube_mesh(0, 1)
  b <- cube_mesh(1, 2)
  soup <- cbind(a$xyz[, a$it], b$xyz[, b$it])
  q <- cbind(c(0.5, 0.5, 0.5), c(1.5, 1.5, 1.5), c(1, 1, 1), c(1.5, 0.5, 0.5))
  expect_identical(inside_mesh(soup, NULL, q), c(TRUE, TRUE, TRUE, FALSE))
  # A cube inside a cube: the space between the shells is inside, the
  # inner cube (a cavity) is not.
  outer <- cube_mesh(-1, 2)
  nested <- cbind(outer$xyz[, outer$it], a$xyz[, a$it[3:1, ]])
  q <- cbind(c(-0.5, 0.5, 0.5), c(0.5, 0.5, 0.5), c(3, 0, 0), c(1, 0.5, 0.5))
  expect_identical(inside_mesh(nested, NULL, q), c(TRUE, FALSE, FALSE, TRUE))
  # No triangles: nothing is inside.
  expect_identical(inside_mesh(matrix(0, 3, 0), NULL, q), rep(FALSE, 4))
})

test_that("bad surfaces and queries are refused with classed errors", {
  m <- tet_mesh()
  q <- cbind(c(0.1, 0.1, 0.1))
  expect_error(inside_mesh(m$xyz, m$it + 4L, q), class = "tarnwick_error_argument")
  expect_error(inside_mesh(m$xyz, m$it[1:2, ], q), class = "tarnwick_error_argument")
  expect_error(inside_mesh(m$xyz[, 1:2], NULL, q), "multiple of 3", class = "tarnwick_error_argument")
  bad <- m$xyz
  bad[1, 2] <- NaN
  expect_error(inside_mesh(bad, m$it, q), class = "tarnwick_error_non_finite")
  flat <- cbind(c(0, 0, 0), c(1, 0, 0), c(2, 0, 0))
  expect_error(inside_mesh(flat, NULL, q), "without area", class = "tarnwick_error_argument")
  expect_error(inside_mesh(m$xyz, m$it, "a"), class = "tarnwick_error_argument")
})
