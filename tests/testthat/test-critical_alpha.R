# Critical alphas against hand-worked values and against brute force:
# circumradii of Qhull's Delaunay tetrahedra (r-cran-geometry) for
# "all_points" and "one_piece", and a scan of single alpha_hull() calls
# over the spectrum for "closed".

# Squared circumradius of each tetrahedron (rows of `tet` index rows of p).
circumradius2 <- function(p, tet) {
  vapply(seq_len(nrow(tet)), function(i) {
    q <- p[tet[i, ], ]
    a <- 2 * (q[2:4, ] - matrix(q[1, ], 3, 3, byrow = TRUE))
    b <- rowSums(q[2:4, ]^2) - sum(q[1, ]^2)
    centre <- solve(a, b)
    sum((q[1, ] - centre)^2)
  }, 0)
}

# Smallest radius^2 >= the all-points value at which tetrahedra joined
# through shared triangles form one solid, by a union-find in R.
brute_one_piece <- function(p, tet, r2, from) {
  ord <- order(r2)
  parent <- seq_len(nrow(tet))
  find <- function(i) { while (parent[i] != i) i <- parent[i]; i }
  faces <- list()
  pieces <- 0L
  for (k in seq_along(ord)) {
    t <- ord[k]
    pieces <- pieces + 1L
    v <- sort(tet[t, ])
    for (f in list(v[-1], v[-2], v[-3], v[-4])) {
      key <- paste(f, collapse = ",")
      other <- faces[[key]]
      if (is.null(other)) {
        faces[[key]] <- t
      } else {
        a <- find(t); b <- find(other)
        if (a != b) { parent[a] <- b; pieces <- pieces - 1L }
      }
    }
    last_of_value <- k == length(ord) || r2[ord[k + 1]] > r2[t]
    if (last_of_value && r2[t] >= from && pieces == 1L) return(r2[t])
  }
  NA_real_
}

# What summary() says about a closed surface around a solid: closed,
# oriented, no non-manifold edge, no inward (cavity) piece, and the pieces
# enclose exactly the interior volume (a singular triangle would not).
summary_closed <- function(p, alpha) {
  h <- suppressWarnings(alpha_hull(p, alpha = alpha, volume = TRUE))
  if (!ncol(h$vertices)) return(FALSE)
  s <- summary(h)
  s$closed && s$oriented && s$nonmanifold_edges == 0 && isTRUE(s$cavities == 0) &&
    isTRUE(all.equal(sum(s$piece_volumes), s$volume[["interior"]], tolerance = 1e-9))
}

test_that("hand-worked values: tetrahedron, two separated tetrahedra, cube lattice", {
  tet <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  sp <- alpha_spectrum(tet)
  # The three right-angled faces (radius^2 1/2) enter alone, singular;
  # the tetrahedron's circumradius^2 is 3/4.
  expect_equal(sp$alpha, c(0.5, 0.75))
  expect_equal(sp$singular, c(3L, 0L))
  expect_equal(sp$solids, c(0L, 1L))
  for (crit in c("all_points", "one_piece", "closed")) {
    a <- critical_alpha(tet, crit)
    expect_identical(as.double(a), 0.75)
    expect_identical(attr(a, "radius"), sqrt(0.75))
    expect_identical(attr(a, "criterion"), crit)
  }

  # Two copies far apart: every point is covered and both surfaces close at
  # 3/4, as two pieces; one solid needs the tetrahedra that bridge the gap.
  two <- rbind(tet, tet + matrix(c(10, 0, 0), 4, 3, byrow = TRUE))
  expect_identical(as.double(critical_alpha(two, "all_points")), 0.75)
  expect_identical(as.double(critical_alpha(two, "closed")), 0.75)
  s <- summary(alpha_hull(two, alpha = critical_alpha(two, "closed")))
  expect_true(s$closed)
  expect_identical(s$components, 2L)
  one <- critical_alpha(two, "one_piece")
  expect_gt(one, 20)
  d <- geometry::delaunayn(two)
  expect_equal(as.double(one), brute_one_piece(two, d, circumradius2(two, d), 0.75))

  # A 3 x 3 x 3 lattice: every Delaunay tetrahedron lies in a unit cube,
  # circumradius^2 3/4; at 3/4 the 2 x 2 x 2 cube is solid.
  cube <- as.matrix(expand.grid(x = 0:2, y = 0:2, z = 0:2))
  for (crit in c("all_points", "one_piece", "closed")) {
    expect_identical(as.double(critical_alpha(cube, crit)), 0.75)
  }
  h <- alpha_hull(cube, alpha = critical_alpha(cube, "closed"), volume = TRUE)
  expect_equal(h$volume[["interior"]], 8)
  expect_equal(surface_area(h), 24)
  expect_true(summary(h)$closed)
  sp <- alpha_spectrum(cube)
  expect_false(any(sp$closed[sp$alpha < 0.75]))
})

test_that("all_points and one_piece equal brute force over Qhull's tetrahedra", {
  for (seed in 1:3) {
    set.seed(seed)
    p <- matrix(runif(3 * 150), ncol = 3)
    d <- geometry::delaunayn(p)
    r2 <- circumradius2(p, d)
    vertex_min <- vapply(seq_len(nrow(p)), function(i) min(r2[rowSums(d == i) > 0]), 0)
    all_bf <- max(vertex_min)
    all <- critical_alpha(p, "all_points")
    expect_equal(as.double(all), all_bf, tolerance = 1e-12)
    expect_equal(as.double(critical_alpha(p, "one_piece")),
                 brute_one_piece(p, d, r2, all_bf * (1 - 1e-12)), tolerance = 1e-12)
  }
})

test_that("closed is the first value of the spectrum where summary() says closed", {
  for (seed in 1:2) {
    set.seed(seed)
    p <- matrix(runif(3 * 120), ncol = 3)
    sp <- alpha_spectrum(p)
    a <- critical_alpha(p, "closed")
    k <- match(TRUE, sp$all_points)
    first <- NA_integer_
    while (k <= nrow(sp)) {
      if (summary_closed(p, sp$alpha[k])) { first <- k; break }
      k <- k + 1L
    }
    expect_identical(as.double(a), sp$alpha[first])
    expect_true(sp$closed[first])
    expect_false(summary_closed(p, sp$alpha[first - 1L]))
  }
})

# 800 points on the unit sphere with 5% radial noise: it closes first as
# nested shells.
noisy_sphere <- function() {
  set.seed(4)
  n <- 800
  u <- matrix(rnorm(3 * n), ncol = 3)
  u / sqrt(rowSums(u^2)) * (1 + rnorm(n, sd = 0.05))
}

test_that("torus and noisy sphere: closed at the critical alpha, not just below", {
  sphere <- noisy_sphere()
  for (p in list(torus_points(600), sphere)) {
    a <- critical_alpha(p, "closed")
    sp <- alpha_spectrum(p)
    k <- match(as.double(a), sp$alpha)
    expect_false(is.na(k))
    expect_true(summary_closed(p, a))
    s <- summary(alpha_hull(p, alpha = a))
    expect_true(s$closed && s$oriented)
    expect_false(summary_closed(p, sp$alpha[k - 1L]))
  }
})

test_that("nested shells: summary() notes them, critical_alpha() skips them", {
  sphere <- noisy_sphere()
  sp <- alpha_spectrum(sphere)
  k <- which(sp$all_points & sp$singular == 0 & sp$open_edges == 0 & sp$cavities > 0)
  expect_gt(length(k), 0)
  h <- alpha_hull(sphere, alpha = sp$alpha[k[1]], volume = TRUE)
  s <- summary(h)
  expect_true(s$closed && s$oriented)
  expect_gt(s$cavities, 0)
  expect_lt(min(s$piece_volumes), 0)
  expect_output(print(s), "nested shells")
  expect_gt(critical_alpha(sphere, "closed"), sp$alpha[k[1]])
  expect_false(any(grepl("nested shells", capture.output(print(summary(
    alpha_hull(sphere, alpha = critical_alpha(sphere, "closed"))))))))
})

test_that("radius = \"auto\" reports and uses the closed radius", {
  p <- torus_points(400)
  a <- critical_alpha(p, "closed")
  expect_message(h <- alpha_hull(p, radius = "auto"), "radius = \"auto\": radius")
  expect_identical(h$alpha, as.double(a))
  # In any case, as people type it.
  expect_identical(suppressMessages(alpha_hull(p, radius = "Auto")), h)
})

test_that("no facets: one warning, with a hint that gives the spacing and the all_points radius", {
  p <- torus_points(300)
  all <- critical_alpha(p, "all_points")
  got <- with_warnings(expect_silent(suppressWarnings(alpha_hull(p, alpha = 0))))
  expect_length(got$warnings, 0L)
  got <- with_warnings(alpha_hull(p, alpha = 0))
  expect_length(got$warnings, 1L)
  expect_match(got$warnings, "^No facets found in alpha shape\n")
  expect_match(got$warnings, "median nearest-neighbour spacing")
  expect_match(got$warnings, format(sqrt(as.double(all)), digits = 4), fixed = TRUE)
  # The warning is the call's own, not an internal function's.
  w <- tryCatch(alpha_hull(p, alpha = 0), warning = identity)
  expect_identical(deparse(conditionCall(w)), "alpha_hull(p, alpha = 0)")
})

test_that("bad criteria and flat clouds are refused with classed errors", {
  expect_error(critical_alpha(torus_points(50), "solid"), class = "tarnwick_error_argument")
  flat <- cbind(runif(20), runif(20), 0)
  expect_error(critical_alpha(flat), class = "tarnwick_error_flat")
  expect_identical(nrow(alpha_spectrum(flat)), 0L)
})
