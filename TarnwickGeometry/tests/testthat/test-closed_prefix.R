# Outward-wound faces of a tetrahedron on vertices 1-4, and of a second one
# on vertices 5-8.
tet <- c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L)
tet2 <- tet + 4L

test_that("the closed prefix of hand-made triangle lists", {
  cases <- list(
    list("closed tetrahedron", tet, 4L),
    list("a fin after it", c(tet, 1L, 2L, 5L), 4L),
    list("two tetrahedra, one after the other", c(tet, tet2), 8L),
    list("two tetrahedra interleaved", as.vector(rbind(matrix(tet, 3), matrix(tet2, 3))), 8L),
    list("interleaved, a fin in between", c(tet[1:6], 1L, 2L, 5L, tet[7:12]), 0L),
    list("one face flipped", c(tet[1:9], tet[c(10, 12, 11)]), 0L),
    list("a face twice, opposite ways, after the tetrahedron", c(tet, 5L, 6L, 7L, 7L, 6L, 5L), 6L),
    list("open fan", c(1L, 2L, 3L, 1L, 3L, 4L), 0L),
    list("no triangles", integer(0), 0L)
  )
  for (cs in cases) expect_identical(closed_prefix(it = cs[[2]]), cs[[3]], info = cs[[1]])
  expect_identical(closed_prefix(it = matrix(c(tet, tet2), 3)), 8L)
  expect_identical(closed_prefix(it = as.double(tet)), 4L)
})

test_that("a closed convex hull stays closed however its faces are ordered, not when one is flipped", {
  skip_if_not_installed("geometry")
  set.seed(3)
  p <- matrix(rnorm(3 * 200), ncol = 3)
  hull <- t(geometry::convhulln(p))
  # wind every face outwards (the centroid is inside)
  ctr <- colMeans(p)
  for (f in seq_len(ncol(hull))) {
    a <- p[hull[1, f], ]; b <- p[hull[2, f], ]; c <- p[hull[3, f], ]
    n <- c((b - a)[2] * (c - a)[3] - (b - a)[3] * (c - a)[2],
           (b - a)[3] * (c - a)[1] - (b - a)[1] * (c - a)[3],
           (b - a)[1] * (c - a)[2] - (b - a)[2] * (c - a)[1])
    if (sum(n * (a - ctr)) < 0) hull[2:3, f] <- hull[3:2, f]
  }
  m <- ncol(hull)
  shuffled <- hull[, sample.int(m)]
  expect_identical(closed_prefix(it = shuffled), m)
  # a dangling triangle after the hull
  fin <- c(hull[1, 1], hull[2, 1], 201L)
  expect_identical(closed_prefix(it = c(shuffled, fin)), m)
  flipped <- shuffled
  flipped[2:3, 7] <- flipped[3:2, 7]
  expect_identical(closed_prefix(it = flipped), 0L)
})

test_that("bad vertex numbers are refused", {
  expect_error(closed_prefix(it = 1:4), "multiple of 3")
  expect_error(closed_prefix(it = c(1L, NA, 2L)), "triangle 1 refers to vertex NA")
  expect_error(closed_prefix(it = c(1L, 2L, 3L, 0L, 1L, 2L)), "triangle 2 refers to vertex 0")
  expect_error(closed_prefix(it = matrix(1:4, 2)), "3 rows")
  expect_error(closed_prefix(it = "a"), "integer matrix")
  expect_error(closed_prefix(), "exactly one")
  expect_error(closed_prefix(matrix(0, 3, 3), it = 1:3), "exactly one")
  expect_error(closed_prefix(matrix(0, 3, 4)), "three columns per triangle")
  expect_error(closed_prefix(cbind(c(0, 0, NaN), 1, 2)), "corner 1 .* non-finite z coordinate")
})

# Straight from the definition: the largest k whose first k triangles
# traverse every edge equally often in both directions.
balanced_reference <- function(it) {
  tri <- matrix(it, 3)
  best <- 0L
  for (k in seq_len(ncol(tri))) {
    t <- tri[, seq_len(k), drop = FALSE]
    from <- c(t[1, ], t[2, ], t[3, ])
    to <- c(t[2, ], t[3, ], t[1, ])
    keep <- from != to
    key <- paste(pmin(from, to), pmax(from, to))[keep]
    dir <- ifelse(from < to, 1, -1)[keep]
    if (all(tapply(dir, key, sum) == 0)) best <- k
  }
  best
}

test_that("random lists of closed pieces and stray triangles agree with the definition", {
  set.seed(5)
  for (r in 1:40) {
    pieces <- replicate(sample(1:4, 1), {
      if (runif(1) < 0.6) {
        matrix(sample.int(6, 4)[tet], 3)                  # a tetrahedron on random vertices
      } else {
        matrix(sample.int(6, 3), 3)                       # a stray triangle
      }
    }, simplify = FALSE)
    tri <- do.call(cbind, pieces)
    tri <- tri[, sample.int(ncol(tri)), drop = FALSE]
    expect_identical(closed_prefix(it = tri), balanced_reference(tri), info = paste("list", r))
  }
})

test_that("a soup gives what its vertex numbers give", {
  set.seed(8)
  xyz <- matrix(sample(c(-1, 0, 1, 2), 3 * 6, replace = TRUE) + 0.5, 3)
  xyz[, 6] <- xyz[, 5]                       # two vertex numbers on one point: one vertex
  tri <- c(tet, 1L, 2L, 5L, 6L, 2L, 1L)      # the fin and its reverse through that point
  expect_identical(closed_prefix(xyz[, tri]), 6L)
  expect_identical(closed_prefix(it = tri), 4L)
  zero <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  soup <- zero[, tet]
  soup[1, 1] <- -0                           # -0 and 0 are one vertex
  expect_identical(closed_prefix(soup), 4L)
  expect_identical(closed_prefix(matrix(numeric(0), 3, 0)), 0L)
})
