# The outer boundary of lattice shells, where every unit cube's tetrahedra
# have circumradius^2 3/4: at that alpha the solid is the shell of unit
# cubes, and its outer boundary is the big cube's surface; the tetrahedra
# across the hollow are larger.

# The points of the lattice [0, k]^3 within 1 of its sides: a shell of
# unit cubes around the hollow [1, k - 1]^3.
shell_points <- function(k) {
  g <- t(as.matrix(expand.grid(0:k, 0:k, 0:k)))
  g[, colSums(g <= 1 | g >= k - 1) > 0, drop = FALSE]
}

# The regular facets of a shape, from the single call's reference, and
# its interior volume.
regular_soup <- function(points, alpha) {
  r <- fixed_alpha_reference(points, alpha, as.double(seq_len(ncol(points))), TRUE)
  structure(r$vertices[, seq_len(3 * closed_prefix(r$vertices)), drop = FALSE],
            interior = attr(r$vertices, "volume")[["interior"]])
}

# The signed volume a soup of outward triangles encloses.
enclosed <- function(soup) {
  a <- soup[, c(TRUE, FALSE, FALSE), drop = FALSE]
  b <- soup[, c(FALSE, TRUE, FALSE), drop = FALSE]
  c <- soup[, c(FALSE, FALSE, TRUE), drop = FALSE]
  sum(a[1, ] * (b[2, ] * c[3, ] - b[3, ] * c[2, ]) - a[2, ] * (b[1, ] * c[3, ] - b[3, ] * c[1, ]) +
        a[3, ] * (b[1, ] * c[2, ] - b[2, ] * c[1, ])) / 6
}

# Checks the outer triangles of a lattice shell [0, k]^3: closed, the big
# cube's surface (every corner on one of its sides), enclosing k^3; the
# others wall off what is inside, so that both together enclose the
# interior tetrahedra's volume.
expect_outer_cube <- function(p, k) {
  soup <- regular_soup(p, 0.75)
  outer <- outer_triangles(p, 0.75, soup)
  expect_false(anyNA(outer))
  out <- soup[, rep(outer, each = 3), drop = FALSE]
  rest <- soup[, rep(!outer, each = 3), drop = FALSE]
  topo <- mesh_topology(out)
  expect_true(topo$closed && topo$oriented)
  expect_equal(topo$area, 6 * k^2)
  expect_true(all(colSums(out == 0 | out == k) > 0))
  expect_equal(enclosed(out), k^3)
  expect_gt(ncol(rest), 0)
  expect_true(mesh_topology(rest)$closed)
  expect_equal(enclosed(out) + enclosed(rest), attr(soup, "interior"))
  rest
}

test_that("a hollow cube: the outer walls face the outside, the cavity's walls do not", {
  rest <- expect_outer_cube(shell_points(4), 4)  # a hollow around (2, 2, 2)
  # What the others enclose is a cavity: negative.
  expect_lt(enclosed(rest), 0)
})

test_that("a solid inside another's cavity is inside too", {
  # A shell around the hollow [1, 6]^3 and a unit cube [3, 4]^3 within it,
  # 2 from the shell: too far for a tetrahedron of circumradius^2 3/4.
  island <- t(as.matrix(expand.grid(3:4, 3:4, 3:4)))
  rest <- expect_outer_cube(cbind(shell_points(7), island), 7)
  # The island's skin is among the others.
  corner_on <- colSums(rest >= 3 & rest <= 4) == 3
  on_island <- colSums(matrix(corner_on, 3)) == 3
  expect_equal(mesh_topology(rest[, rep(on_island, each = 3), drop = FALSE])$area, 6)
})

test_that("triangles that are no facet answer NA; flat clouds and bad arguments", {
  p <- shell_points(4)
  tri <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0),   # a facet of the outer wall
               c(0, 0, 0), c(4, 0, 0), c(0, 4, 0),   # corners of the shape, not a facet
               c(0, 0, 0), c(0.5, 0, 0), c(0, 1, 0)) # a corner that is no vertex
  expect_identical(outer_triangles(p, 0.75, tri), c(TRUE, NA, NA))
  # Below the cells' value there is no solid, so nothing faces out from it.
  expect_identical(outer_triangles(p, 0.7, tri[, 1:3]), FALSE)
  flat <- rbind(runif(10), runif(10), 0)
  expect_identical(outer_triangles(flat, 1, tri[, 1:3]), NA)
  expect_error(outer_triangles(p, -1, tri), class = "tarnwick_error_argument")
  expect_error(outer_triangles(p, 0.75, tri[, 1:2]), "multiple of 3", class = "tarnwick_error_argument")
  expect_error(outer_triangles(t(p), 0.75, tri), class = "tarnwick_error_argument")
})
