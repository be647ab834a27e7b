# Degenerate and hard geometry: each case either gives a surface that agrees
# with independent facts (closed and outward, corners are input points,
# area and enclosed volume of a known solid or of the convex hull) or the
# empty result with its warning, or a clear error.

# Area and enclosed (signed, by the divergence theorem) volume of a triangle
# soup; positive volume means the triangles face outwards.
surface_area <- function(v) sum(sqrt(colSums(normals(v)^2))) / 2
enclosed_volume <- function(v) {
  a <- v[, seq(1, ncol(v), 3), drop = FALSE]
  b <- v[, seq(2, ncol(v), 3), drop = FALSE]
  c <- v[, seq(3, ncol(v), 3), drop = FALSE]
  sum(a[1, ] * (b[2, ] * c[3, ] - b[3, ] * c[2, ]) -
      a[2, ] * (b[1, ] * c[3, ] - b[3, ] * c[1, ]) +
      a[3, ] * (b[1, ] * c[2, ] - b[2, ] * c[1, ])) / 6
}

# Convex hull facts from qhull, or NULL without the geometry package.
hull_facts <- function(p) {
  if (!requireNamespace("geometry", quietly = TRUE)) return(NULL)
  h <- geometry::convhulln(t(p), options = "FA")
  list(area = h$area, volume = h$vol)
}

# 30 integer points on the sphere of radius 3: the sign and order variants
# of (1, 2, 2) and (3, 0, 0). Every Delaunay cell has squared radius 9.
sphere3 <- function() {
  perms <- rbind(c(1, 2, 3), c(1, 3, 2), c(2, 1, 3), c(2, 3, 1), c(3, 1, 2), c(3, 2, 1))
  signs <- as.matrix(expand.grid(c(-1, 1), c(-1, 1), c(-1, 1)))
  p <- unique(do.call(rbind, lapply(seq_len(nrow(perms)), function(i) {
    t(t(signs) * c(1, 2, 2)[perms[i, ]])
  })))
  t(rbind(p, diag(3) * 3, -diag(3) * 3))
}

grid20 <- function() t(as.matrix(expand.grid(x = 0:19, y = 0:19, z = 0:19)))

# Points on the unit sphere (cospherical up to rounding).
on_sphere <- function(n) {
  set.seed(5)
  p <- matrix(rnorm(3 * n), 3)
  sweep(p, 2, sqrt(colSums(p^2)), "/")
}

# Unit square scattered in z by at most 1e-12: a sliver of a solid.
near_flat <- function() {
  set.seed(6)
  p <- matrix(runif(3 * 200), 3)
  p[3, ] <- p[3, ] * 1e-12
  p
}

with_twins <- function() {
  cube <- unit_cube()
  cbind(cube, cube + 1e-12)
}

random_cloud <- function(n, scale = 1) {
  set.seed(7)
  matrix(runif(3 * n), 3) * scale
}

cases <- list(
  list(name = "cube corners (cospherical, all on the hull)", points = unit_cube,
       alpha = 1, area = 6, volume = 1, interior = 1),
  list(name = "20 x 20 x 20 lattice, alpha above the cells' 3/4", points = grid20,
       alpha = 1, area = 6 * 19^2, volume = 19^3, interior = 19^3),
  list(name = "20 x 20 x 20 lattice at a huge alpha", points = grid20,
       alpha = .Machine$double.xmax, area = 6 * 19^2, volume = 19^3),
  list(name = "30 exactly cospherical integer points", points = sphere3,
       alpha = 10, area = "hull", volume = "hull"),
  # No cell is in the shape, but facets are (singular): no closed surface.
  list(name = "30 cospherical points, alpha just below their radius", points = sphere3,
       alpha = 8.999, closed = FALSE, interior = 0, exterior = "hull", stable = TRUE),
  list(name = "unit tetrahedron with three singular facets", points = unit_tet,
       alpha = 0.6, closed = FALSE, triangles = 3, interior = 0, exterior = 1 / 6,
       stable = TRUE),
  # valgrind = FALSE: valgrind computes in round-to-nearest whatever the
  # rounding mode, so CGAL's interval filters are not safe under it (nearly
  # degenerate or underflowing predicates), and on these cases it loops,
  # throws or misclassifies. Natively and under ASan they pass.
  list(name = "500 points on the unit sphere", points = function() on_sphere(500),
       alpha = 2, area = "hull", volume = "hull", all_corners = TRUE, valgrind = FALSE),
  list(name = "near-coplanar sliver (z within 1e-12)", points = near_flat,
       alpha = .Machine$double.xmax,
       area = function(p) {
         h <- grDevices::chull(p[1, ], p[2, ])
         x <- p[1, h]; y <- p[2, h]
         2 * abs(sum(x * c(y[-1], y[1]) - c(x[-1], x[1]) * y)) / 2
       }, area_tol = 1e-6, volume = 0, volume_tol = 1e-12),
  list(name = "one sliver tetrahedron", alpha = .Machine$double.xmax,
       points = function() cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(1, 1, 1e-15)),
       volume = 1e-15 / 6, volume_tol = 1e-20, triangles = 4),
  list(name = "exactly coplanar points", alpha = 1, empty = TRUE,
       points = function() rbind(random_cloud(100)[1:2, ], 0)),
  list(name = "1e5 copies of four points", alpha = 1,
       points = function() unit_tet()[, rep(1:4, 25000)],
       area = 1.5 + sqrt(3) / 2, volume = 1 / 6, interior = 1 / 6, triangles = 4),
  # Labels of points closer than the label map's 1e-9 tolerance may come
  # from either twin.
  list(name = "cube corners with twins 1e-12 away", points = with_twins,
       alpha = .Machine$double.xmax, valgrind = FALSE,
       area = 6, area_tol = 1e-9, volume = 1, volume_tol = 1e-9, label_tol = 1e-9),
  # Squared radii around 1e300: the exact fallback decides. The cells'
  # volumes (about 1e450) do not fit a double: the interior volume is Inf.
  list(name = "cube corners scaled by 1e150", points = function() unit_cube() * 1e150,
       alpha = 1e300, scale = 1e-150, area = 6, volume = 1, interior = Inf),
  # The determinant (L^3) overflows, the volume L^3 / 6 still fits.
  list(name = "unit tetrahedron scaled by 1.01e103", points = function() unit_tet() * 1.01e103,
       alpha = .Machine$double.xmax, scale = 1e-103, volume = 1.01^3 / 6, triangles = 4,
       interior = 1.01e103 * (1.01e103 * (1.01e103 / 6))),
  list(name = "cube corners scaled by 1e150, alpha below their radius",
       points = function() unit_cube() * 1e150, alpha = 1e299, empty = TRUE),
  list(name = "random cloud scaled by 1e150", points = function() random_cloud(300, 1e150),
       alpha = .Machine$double.xmax, scale = 1e-150, area = "hull", volume = "hull",
       interior = Inf),
  # The label map's tolerance is absolute (1e-9): at this scale all points
  # are one key, so only the geometry is checked.
  list(name = "cube corners scaled by 1e-150", points = function() unit_cube() * 1e-150,
       alpha = 1e-300, valgrind = FALSE, scale = 1e150, area = 6, volume = 1, interior = 0,
       label_tol = Inf),
  list(name = "random cloud scaled by 1e-150", points = function() random_cloud(300, 1e-150),
       alpha = 1, valgrind = FALSE, scale = 1e150, area = "hull", volume = "hull", label_tol = Inf),
  list(name = "labels much longer than the points", points = unit_cube, alpha = 1,
       labels = function(p) rev(seq_len(1e6)), area = 6, volume = 1),
  list(name = "a non-finite coordinate in the last of 1000 columns",
       points = function() { p <- random_cloud(1000); p[3, 1000] <- NaN; p },
       alpha = 1, error = "point 1000 .* non-finite z coordinate \\(NaN\\)"),
  list(name = "a missing label turned into an error by options(warn = 2)",
       points = function() random_cloud(1000), alpha = 0.01,
       labels = function(p) seq_len(999), warn = 2,
       error = "subscript out of bounds \\(index 999 >= vector size 999\\)"),
  # The large, flat facets of the hull of a random cloud can be singular
  # (their inner cells are slivers with huge radii): no closedness here.
  list(name = "a few million points", optin = "TARNWICK_TEST_MILLIONS",
       points = function() random_cloud(2e6), alpha = 0.01, closed = FALSE,
       volume_sum = "hull")
)

test_that("degenerate and hard inputs give a correct surface or a clear error", {
  for (case in cases) {
    # [[ ]], not $: $ would match a missing field to a longer name.
    field <- function(name, default = NULL) if (is.null(case[[name]])) default else case[[name]]
    if (!is.null(field("optin")) && !nzchar(Sys.getenv(field("optin")))) next
    if (isFALSE(field("valgrind")) && nzchar(Sys.getenv("TARNWICK_UNDER_VALGRIND"))) next
    info <- field("name")
    p <- field("points")()
    labels <- if (is.null(field("labels"))) seq_len(ncol(p)) else field("labels")(p)
    call <- function() fas(p, field("alpha"), labels, volume = TRUE)
    # A calling handler would keep options(warn = 2) from turning the
    # routine's warning into an error, so those cases run without one.
    old <- options(warn = field("warn", 0))
    out <- tryCatch(if (is.null(field("warn"))) with_warnings(call()) else call(),
                    error = function(e) e)
    options(old)

    if (!is.null(field("error"))) {
      expect_s3_class(out, "error")
      expect_match(conditionMessage(out), field("error"), info = info)
      # R is fine afterwards and the next call works.
      expect_length(fas(unit_tet(), 1)$vertex_labels, 12)
      next
    }
    if (inherits(out, "error")) {
      fail(sprintf("%s: unexpected error: %s", info, conditionMessage(out)))
      next
    }
    res <- out$value
    v <- res$vertices
    if (isTRUE(field("empty"))) {
      expect_identical(out$warnings, "No facets found in alpha shape", info = info)
      expect_identical(dim(v), c(3L, 0L), info = info)
      expect_identical(res$vertex_labels, numeric(0), info = info)
      next
    }
    expect_identical(out$warnings, character(), info = info)
    if (ncol(v) == 0) {
      fail(sprintf("%s: no triangles", info))
      next
    }

    # Corners are input points; each carries the label of an input point at
    # its place (within the label map's tolerance where the case says so).
    cols <- corner_columns(v, p)
    expect_false(anyNA(cols), info = info)
    expect_length(res$vertex_labels, ncol(v))
    tol <- field("label_tol", 0)
    if (tol == 0) {
      key <- function(m, l) {
        paste(sprintf("%a", m[1, ]), sprintf("%a", m[2, ]), sprintf("%a", m[3, ]),
              sprintf("%a", as.double(l)))
      }
      expect_true(all(key(v, res$vertex_labels) %in% key(p, labels)), info = info)
    } else if (is.finite(tol)) {
      ok <- vapply(seq_len(ncol(v)), function(k) {
        near <- colSums(abs(p[1:3, , drop = FALSE] - v[, k])) <= 3 * tol
        res$vertex_labels[k] %in% labels[near]
      }, TRUE)
      expect_true(all(ok), info = info)
    }
    if (isTRUE(field("all_corners"))) expect_setequal(unique(cols), seq_len(ncol(p)))
    if (!is.null(field("triangles"))) expect_equal(ncol(v) / 3, field("triangles"), info = info)

    if (isTRUE(field("stable"))) {
      # Singular triangles face whichever side CGAL reports them from, but
      # the set of triangles is the same in every call.
      again <- call()
      expect_setequal(triangle_keys(again$vertices), triangle_keys(v))
    }
    if (!isFALSE(field("closed"))) {
      e <- edge_table(v)
      expect_true(all(table(paste(e$lo, e$hi)) == 2), info = info)
      expect_false(anyDuplicated(paste(e$from, e$to)) > 0, info = info)
    }

    # Area and enclosed volume, on coordinates brought back to about 1.
    s <- field("scale", 1)
    vs <- v * s
    wants_hull <- "hull" %in% c(field("area"), field("volume"), field("exterior"), field("volume_sum"))
    hull <- if (wants_hull) hull_facts(p * s)
    area <- field("area")
    if (is.function(area)) area <- area(p)
    if (identical(area, "hull")) area <- hull$area
    volume <- field("volume")
    if (identical(volume, "hull")) volume <- hull$volume
    if (!is.null(area)) {
      expect_equal(surface_area(vs), area, tolerance = field("area_tol", 1e-9), info = info)
    }
    if (!is.null(volume)) {
      expect_lt(abs(enclosed_volume(vs) - volume), field("volume_tol", 1e-9 * max(1, volume)))
    }

    vol <- attr(v, "volume")
    expect_false(anyNA(vol), info = info)
    expect_true(all(vol >= 0), info = info)
    if (!is.null(field("interior"))) {
      expect_equal(vol[["interior"]], field("interior"), tolerance = 1e-9, info = info)
    }
    if (identical(field("exterior"), "hull") && !is.null(hull)) {
      expect_equal(vol[["exterior"]], hull$volume / s^3, tolerance = 1e-9, info = info)
    }
    if (identical(field("volume_sum"), "hull") && !is.null(hull)) {
      expect_equal(sum(vol), hull$volume / s^3, tolerance = 1e-9, info = info)
    }
  }
})
