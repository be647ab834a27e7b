# Interior and exterior volumes, attached to `vertices` as "volume".

# |det| / 6 of the cell p (columns p0..p3) in the documented operation order,
# for every order of its vertices: R evaluates each operation separately, so
# these are the separately rounded results.
cell_volume_all_orders <- function(p) {
  perms <- as.matrix(expand.grid(1:4, 1:4, 1:4, 1:4))
  perms <- perms[apply(perms, 1, function(r) length(unique(r)) == 4), ]
  apply(perms, 1, function(o) {
    p0 <- p[, o[1]]; a <- p[, o[2]] - p0; b <- p[, o[3]] - p0; c <- p[, o[4]] - p0
    X <- a[1] * b[2] - a[2] * b[1]
    Y <- a[1] * c[2] - a[2] * c[1]
    Z <- b[1] * c[2] - b[2] * c[1]
    abs(((X * c[3] - Y * b[3]) + Z * a[3]) / 6)
  })
}

volume_of <- function(res) attr(res$vertices, "volume")

test_that("volumes are attached only when asked and facets exist", {
  tet <- unit_tet()
  expect_null(volume_of(fas(tet, 1, volume = FALSE)))
  expect_null(volume_of(suppressWarnings(fas(tet, 0.1, volume = TRUE))))
  expect_null(volume_of(suppressWarnings(fas(tet[, 1:3], 1, volume = TRUE))))

  res <- fas(tet, 1, volume = TRUE)
  expect_identical(names(attributes(res$vertices)), c("dim", "volume"))
  expect_identical(dim(res$vertices), c(3L, 12L))
  expect_identical(names(attributes(res)), "names")
  expect_null(attributes(res$vertex_labels))
  vol <- volume_of(res)
  expect_identical(names(attributes(vol)), "names")
  expect_identical(names(vol), c("exterior", "interior"))
})

test_that("exact small cases", {
  # one interior cell of volume exactly 1/6
  expect_identical(volume_of(fas(unit_tet(), 1, volume = TRUE)), c(exterior = 0, interior = 1 / 6))
  # facets exist (SINGULAR) but the only cell is exterior
  expect_identical(volume_of(fas(unit_tet(), 0.6, volume = TRUE)), c(exterior = 1 / 6, interior = 0))
  # the unit cube split into cells that are all interior
  vol <- volume_of(fas(unit_cube(), 1, volume = TRUE))
  expect_identical(vol[["exterior"]], 0)
  expect_lt(abs(vol[["interior"]] - 1), 8 * .Machine$double.eps)
})

test_that("interior plus exterior is the convex hull's volume", {
  set.seed(11)
  # the cube's corners plus points inside: the hull is the unit cube
  pts <- cbind(unit_cube(), matrix(runif(3 * 300), 3))
  for (a in c(0.001, 0.01, 0.05, 1)) {
    vol <- volume_of(fas(pts, a, volume = TRUE))
    expect_true(all(vol >= 0))
    expect_lt(abs(sum(vol) - 1), 1e-9)
  }
  skip_if_not_installed("geometry")
  for (n in c(50, 500, 2000)) {
    pts <- matrix(rnorm(3 * n), 3)
    hv <- hull_volume(pts)
    for (a in c(0.2, 1, 10)) {
      vol <- volume_of(fas(pts, a, volume = TRUE))
      expect_lt(abs(sum(vol) - hv) / hv, 1e-9)
    }
  }
})

test_that("cell volumes are separately rounded (no fused multiply-add)", {
  # With contraction, roughly one random cell in six comes out a few ulps
  # away from every separately rounded ordering.
  set.seed(3)
  for (k in 1:200) {
    p <- matrix(runif(12), 3)
    v <- volume_of(fas(p, 1e300, volume = TRUE))[["interior"]]
    expect_true(v %in% cell_volume_all_orders(p), info = sprintf("%a", p))
  }
})
