# The blob's attached truth against independent measures: the volume and
# area of a fine parametric mesh of its surface; its probes against the
# radius of the surface in their direction; its sampling.

# The surface as a mesh over a grid of polar and azimuthal angles, and the
# volume it encloses and its area.
blob_mesh_measures <- function(k = 300) {
  theta <- seq(0, pi, length.out = k + 1)
  phi <- seq(0, 2 * pi, length.out = 2 * k + 1)[-(2 * k + 1)]
  g <- expand.grid(phi = phi, theta = theta)
  u <- cbind(sin(g$theta) * cos(g$phi), sin(g$theta) * sin(g$phi), cos(g$theta))
  xyz <- u * Tarnwick:::blob_radius(u)
  id <- function(i, j) (j - 1) * (2 * k) + ((i - 1) %% (2 * k)) + 1
  ij <- expand.grid(i = seq_len(2 * k), j = seq_len(k))
  a <- id(ij$i, ij$j); b <- id(ij$i + 1, ij$j); c <- id(ij$i + 1, ij$j + 1); d <- id(ij$i, ij$j + 1)
  tri <- rbind(cbind(a, b, c), cbind(a, c, d))
  p <- xyz[tri[, 1], ]; q <- xyz[tri[, 2], ]; r <- xyz[tri[, 3], ]
  n <- cbind(q[, 2] * r[, 3] - q[, 3] * r[, 2], q[, 3] * r[, 1] - q[, 1] * r[, 3],
             q[, 1] * r[, 2] - q[, 2] * r[, 1])
  e <- cbind((q - p)[, 2] * (r - p)[, 3] - (q - p)[, 3] * (r - p)[, 2],
             (q - p)[, 3] * (r - p)[, 1] - (q - p)[, 1] * (r - p)[, 3],
             (q - p)[, 1] * (r - p)[, 2] - (q - p)[, 2] * (r - p)[, 1])
  c(volume = abs(sum(p * n)) / 6, area = sum(sqrt(rowSums(e^2))) / 2)
}

test_that("the attached volume and area are those of the surface", {
  b <- blob_points(10)
  m <- blob_mesh_measures()
  # A mesh's chords fall short by a relative 1e-4 or so at this size.
  expect_equal(attr(b, "volume"), m[["volume"]], tolerance = 2e-4)
  expect_equal(attr(b, "area"), m[["area"]], tolerance = 2e-4)
})

test_that("the probes lie where they say, and points without noise on the surface", {
  b <- blob_points(500, noise = 0)
  r <- sqrt(rowSums(b^2))
  expect_equal(r, Tarnwick:::blob_radius(b / r), tolerance = 1e-12)
  pr <- attr(b, "probes")
  expect_identical(rownames(pr), c("centre", "dent", "ears"))
  d <- sqrt(rowSums(pr^2))
  radius <- Tarnwick:::blob_radius(pr[-1, ] / d[-1])
  expect_true(all(d[-1] > radius))  # outside the blob
  # ... but inside its convex hull: beyond them lie points of the blob.
  skip_if_not_installed("geometry")
  dense <- blob_points(20000, noise = 0)
  hull <- geometry::convhulln(dense)
  expect_true(all(geometry::inhulln(hull, pr)))
})

test_that("the same blob for the same seed, the caller's random numbers untouched, density along x", {
  set.seed(7)
  before <- .Random.seed
  a <- blob_points(300, seed = 3)
  expect_identical(.Random.seed, before)
  expect_identical(blob_points(300, seed = 3), a)
  expect_false(identical(blob_points(300, seed = 4), a))
  expect_identical(dim(a), c(300L, 3L))
  expect_identical(colnames(a), c("x", "y", "z"))
  even <- blob_points(4000, noise = 0)
  uneven <- blob_points(4000, noise = 0, density = 4)
  ratio <- function(p) mean(p[, "x"] > 0.5) / mean(p[, "x"] < -0.5)
  expect_gt(ratio(uneven), 2 * ratio(even))
  expect_identical(dim(blob_points(0)), c(0L, 3L))
})

test_that("bad arguments are refused", {
  for (bad in list(-1, 1.5, NA, "a")) expect_error(blob_points(bad), class = "tarnwick_error_argument")
  expect_error(blob_points(10, noise = -1), class = "tarnwick_error_argument")
  expect_error(blob_points(10, density = 0.5), class = "tarnwick_error_argument")
})
