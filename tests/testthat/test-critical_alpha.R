# Critical alphas against hand-worked values and against brute force:
# circumradii of Qhull's Delaunay tetrahedra (r-cran-geometry) for
# "all_points" and "one_piece", a scan of single alpha_hull() calls over
# the spectrum for "closed", the fixed-alpha shape's own state at every
# value of the spectrum, exact scalings by powers of two, and coordinates
# whose squared distances do not fit a double.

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

# Solid pieces and cavities at each of the increasing `alphas`, by brute
# force over Qhull's tetrahedra: union-finds in R over the tetrahedra with
# r^2 <= alpha (joined through shared triangles), and over the others with
# the outside (beyond the hull's triangles) as one more node; cavities are
# the pieces of the latter less one.
brute_pieces <- function(p, alphas) {
  tet <- geometry::delaunayn(p)
  r2 <- circumradius2(p, tet)
  m <- nrow(tet)
  faces <- do.call(rbind, lapply(1:4, function(k) cbind(t(apply(tet[, -k, drop = FALSE], 1, sort)), seq_len(m))))
  key <- paste(faces[, 1], faces[, 2], faces[, 3])
  across <- split(faces[, 4], key)
  pairs <- do.call(rbind, lapply(across, function(t) if (length(t) == 2) t else c(t, m + 1L)))
  count_at <- function(order_in, joined) {
    parent <- seq_len(m + 1L)
    find <- function(i) { while (parent[i] != i) i <- parent[i]; i }
    inside <- rep(FALSE, m + 1L)
    inside[m + 1L] <- !joined  # the outside joins the complement only
    pieces <- if (joined) 0L else 1L
    out <- integer(length(alphas))
    k <- 1L
    for (a in order_in$at) {
      while (k <= length(order_in$tets) && order_in$ok(r2[order_in$tets[k]], a)) {
        t <- order_in$tets[k]
        inside[t] <- TRUE
        pieces <- pieces + 1L
        for (q in which(pairs[, 1] == t | pairs[, 2] == t)) {
          o <- if (pairs[q, 1] == t) pairs[q, 2] else pairs[q, 1]
          if (inside[o]) {
            x <- find(t); y <- find(o)
            if (x != y) { parent[x] <- y; pieces <- pieces - 1L }
          }
        }
        k <- k + 1L
      }
      out[match(a, alphas)] <- pieces
    }
    out
  }
  solids <- count_at(list(tets = order(r2), at = alphas, ok = function(r, a) r <= a), TRUE)
  # The complement at alpha: the tetrahedra with r^2 > alpha, added from
  # the largest down as alpha decreases.
  rest <- count_at(list(tets = order(r2, decreasing = TRUE), at = rev(alphas),
                        ok = function(r, a) r > a), FALSE)
  data.frame(solids = solids, cavities = rest - 1L)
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

# 800 points on the unit sphere with 5% radial noise: it closes first as
# nested shells.
noisy_sphere <- function() {
  set.seed(4)
  n <- 800
  u <- matrix(rnorm(3 * n), ncol = 3)
  u / sqrt(rowSums(u^2)) * (1 + rnorm(n, sd = 0.05))
}

# The double just below a positive double.
previous_double <- function(a) {
  if (a <= 2^-1022) return(a - 2^-1074)
  e <- floor(log2(a))
  if (2^e > a) e <- e - 1
  if (2^(e + 1) <= a) e <- e + 1
  a - 2^(e - if (a == 2^e) 53 else 52)
}

# The state of the fixed-alpha shape at `alpha` (points one per row), from
# single calls and the shape's own classification of its facets: singular
# triangles, solid pieces (the interior regions behind the regular
# triangles), edges used by a number of regular triangles other than 0 or
# 2, and whether every point lies in the closed solid.
shape_state <- function(p, alpha) {
  pts <- t(p)
  counts <- TarnwickGeometry::inside_shape(pts, alpha)
  solids <- 0L
  pinched_edges <- 0L
  if (counts$regular > 0) {
    h <- suppressWarnings(alpha_hull(p, alpha = alpha))
    regular <- h$vertices[, seq_len(3 * counts$regular), drop = FALSE]
    r <- TarnwickGeometry::inside_shape(pts, alpha, triangles = regular, regions = TRUE)
    solids <- length(unique(r$triangle_region))
    topo <- TarnwickGeometry::mesh_topology(regular, area = FALSE)
    pinched_edges <- topo$boundary_edges + topo$nonmanifold_edges
  }
  data.frame(singular = as.integer(counts$singular), solids = as.integer(solids),
             pinched_edges = as.integer(pinched_edges),
             all_points = all(TarnwickGeometry::inside_shape(pts, alpha, query = pts)$inside))
}

# Whether the shape at `alpha` meets a criterion, by the single calls.
meets <- function(p, alpha, criterion) {
  s <- shape_state(p, alpha)
  switch(criterion,
         all_points = s$all_points,
         one_piece = s$all_points && s$solids == 1L,
         closed = s$all_points && summary_closed(p, alpha))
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

test_that("two separated tetrahedra: one_piece is brute force's over Qhull's tetrahedra", {
  skip_if_not_installed("geometry")
  tet <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  two <- rbind(tet, tet + matrix(c(10, 0, 0), 4, 3, byrow = TRUE))
  d <- geometry::delaunayn(two)
  expect_equal(as.double(critical_alpha(two, "one_piece")),
               brute_one_piece(two, d, circumradius2(two, d), 0.75))
})

test_that("all_points and one_piece equal brute force over Qhull's tetrahedra", {
  skip_if_not_installed("geometry")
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

test_that("points on one sphere: every value at its squared radius", {
  # Integer points with x^2 + y^2 + z^2 = 50: every Delaunay tetrahedron
  # has that sphere as circumsphere, so all turn interior at 50 at once and
  # the shape is the convex hull; below, only triangles stand alone.
  g <- as.matrix(expand.grid(x = -7:7, y = -7:7, z = -7:7))
  sphere <- g[rowSums(g^2) == 50, ]
  sp <- alpha_spectrum(sphere)
  expect_identical(sp$alpha[nrow(sp)], 50)
  expect_identical(sp$solids, c(rep(0L, nrow(sp) - 1L), 1L))
  for (crit in c("all_points", "one_piece", "closed")) {
    expect_identical(as.double(critical_alpha(sphere, crit)), 50)
  }
})

test_that("at every value of the spectrum the state is the fixed-alpha shape's", {
  set.seed(11)
  u <- matrix(runif(3 * 40), ncol = 3)
  clouds <- list(
    uniform = u,
    # 0.1 is no double: the cells' radii differ in their last bits, and
    # distinct values can round up to the same double
    lattice = as.matrix(expand.grid(0:5, 0:5, 0:5)) * 0.1,
    near_duplicates = rbind(u[1:25, ], u[1:8, ] + 1e-12),
    two_tetrahedra = t(cbind(unit_tet(), unit_tet() + c(4, 0, 0))))
  for (name in names(clouds)) {
    p <- clouds[[name]]
    sp <- alpha_spectrum(p)
    # A value equal to the next one is reached only together with it.
    reached <- which(c(diff(sp$alpha) > 0, TRUE))
    states <- do.call(rbind, lapply(sp$alpha[reached], function(a) shape_state(p, a)))
    expect_identical(states, data.frame(sp[reached, c("singular", "solids", "pinched_edges",
                                                       "all_points")], row.names = NULL),
                     label = name)
  }
})

test_that("solids and cavities at every value equal brute force over Qhull's tetrahedra", {
  skip_if_not_installed("geometry")
  set.seed(13)
  clouds <- list(shell = noisy_sphere()[1:120, ], uniform = matrix(runif(3 * 60), ncol = 3))
  for (name in names(clouds)) {
    p <- clouds[[name]]
    sp <- alpha_spectrum(p)
    # Brute force rounds its radii: it is asked halfway to the next value,
    # where the gap is wider than its rounding.
    mid <- c((sp$alpha[-1] + sp$alpha[-nrow(sp)]) / 2, 2 * sp$alpha[nrow(sp)])
    clear <- which(c(diff(sp$alpha) > 1e-9 * sp$alpha[-1], TRUE))
    expect_gt(length(clear), 0.9 * nrow(sp))
    expect_identical(brute_pieces(p, mid[clear]),
                     data.frame(sp[clear, c("solids", "cavities")], row.names = NULL), label = name)
    if (name == "shell") expect_gt(max(sp$cavities), 0)  # the check has cavities to count
  }
})

test_that("single calls meet each criterion at its critical alpha and not a double below", {
  set.seed(12)
  centres <- matrix(runif(9), ncol = 3)
  clouds <- list(
    torus = torus_points(250),
    sphere = noisy_sphere()[1:300, ],
    clustered = centres[rep(1:3, each = 60), ] + matrix(rnorm(540, sd = 0.03), ncol = 3),
    duplicates = rbind(torus_points(120), torus_points(120)[1:30, ]),
    five = rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1), c(0.9, 0.9, 0.9)))
  for (name in names(clouds)) {
    p <- clouds[[name]]
    for (crit in c("all_points", "one_piece", "closed")) {
      a <- as.double(critical_alpha(p, crit))
      expect_true(meets(p, a, crit), label = paste(name, crit, "at its alpha"))
      expect_false(meets(p, previous_double(a), crit), label = paste(name, crit, "a double below"))
    }
  }
})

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
  k <- which(sp$all_points & sp$singular == 0 & sp$pinched_edges == 0 & sp$cavities > 0)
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

# Coordinates whose squared distances leave the range of doubles, all in a
# child process (a failure there is the session dying): an exact scaling by
# a power of two scales every critical alpha exactly; squared radii below
# the smallest double all round up to it, where the shape is the convex
# hull; and where the squared radii a criterion needs exceed the largest
# double, no alpha meets it, which critical_alpha() and radius = "auto" say
# with a classed error and alpha_events() with NA.
test_that("huge and tiny coordinates: exact scalings, the smallest double, or no alpha", {
  skip_if_not_installed("callr")
  cases <- list(
    list(name = "torus times 2^500", points = quote(torus_points(120) * 2^500), scale = 2^1000),
    list(name = "torus times 2^-500", points = quote(torus_points(120) * 2^-500), scale = 2^-1000),
    list(name = "torus times 1e-300", points = quote(torus_points(120) * 1e-300), smallest = TRUE),
    list(name = "torus times 1e160", points = quote(torus_points(120) * 1e160)),
    list(name = "torus times 1e300", points = quote(torus_points(120) * 1e300)),
    list(name = "a unit cloud and one point at 1e200",
         points = quote({ set.seed(1); rbind(matrix(runif(90), ncol = 3), c(1e200, 0, 0)) })),
    list(name = "coordinates near the largest double",
         points = quote({ set.seed(2); matrix(runif(60, -1, 1), ncol = 3) * .Machine$double.xmax })),
    list(name = "one cloud 1e-200 across, one 1e200 across",
         points = quote({ set.seed(3); rbind(matrix(runif(60), ncol = 3) * 1e-200,
                                             matrix(runif(60), ncol = 3) * 1e200) })),
    list(name = "torus times 1e155", points = quote(torus_points(120) * 1e155)),
    list(name = "subnormal coordinates",
         points = quote({ set.seed(4); matrix(runif(60), ncol = 3) * 1e-310 }), smallest = TRUE),
    # Once a SIGFPE in the spectrum (the fuzzer's): four points in z = 0
    # and one a subnormal above them, so every tetrahedron's squared
    # circumradius overflows.
    list(name = "four coplanar points and one a subnormal above",
         points = quote(t(structure(c(
           5.37231330061331e-08, 8.88220202643424e-08, 4.94065645841247e-324,
           5.92485584085807e-08, 2.46411853004247e-09, 0, 4.43002937361598e-08,
           1.11079449299723e-08, 0, 2.0858432748355e-08, 2.25001755170524e-08, 0,
           6.66905330028385e-08, 6.7735758330673e-08, 0), dim = c(3L, 5L))))))
  crits <- c("all_points", "one_piece", "closed")
  progress <- tempfile()
  on.exit(unlink(progress))
  out <- tryCatch(callr::r(function(lib, cases, crits, progress) {
    .libPaths(lib)
    library(Tarnwick)
    lapply(cases, function(case) {
      cat(case$name, file = progress)
      p <- eval(case$points)
      critical <- lapply(crits, function(k) tryCatch(as.double(critical_alpha(p, k)),
                                                   error = function(e) class(e)))
      events <- TarnwickGeometry::alpha_events(t(p), spectrum = FALSE)
      full <- TarnwickGeometry::alpha_events(t(p))
      spectrum <- alpha_spectrum(p)
      auto <- tryCatch(suppressMessages(alpha_hull(p, radius = "auto"))$alpha,
                       error = function(e) class(e))
      fixed <- suppressMessages(suppressWarnings(alpha_hull(p, alpha = 1)))
      hull_closed <- if (isTRUE(case$smallest)) summary(alpha_hull(p, alpha = 2^-1074))$closed
      list(critical = critical, events = vapply(crits, function(k) as.double(events[[k]]), 0),
           auto = auto, fixed = class(fixed), hull_closed = hull_closed,
           full = vapply(crits, function(k) as.double(full[[k]]), 0),
           spectrum_closed = c(spectrum$alpha[spectrum$closed & spectrum$alpha < Inf], NA)[1])
    })
  }, args = list(lib = .libPaths(), cases = cases, crits = crits, progress = progress)),
  error = function(e) {
    fail(sprintf("the child process died at \"%s\": %s", paste(readLines(progress), collapse = ""),
                 conditionMessage(e)))
    NULL
  })
  if (is.null(out)) return(invisible())
  no_alpha <- c("tarnwick_error_no_alpha", "tarnwick_error", "error", "condition")
  torus <- vapply(crits, function(k) as.double(critical_alpha(torus_points(120), k)), 0)
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    got <- out[[i]]
    expect_identical(got$fixed, "alpha_hull", label = case$name)
    # The full spectrum ends where the critical values alone do.
    expect_identical(got$full, got$events, label = case$name)
    expect_identical(got$spectrum_closed, got$full[["closed"]], label = case$name)
    if (!is.null(case$scale)) {
      expect_identical(unlist(got$critical), unname(torus * case$scale), label = case$name)
      expect_identical(got$auto, torus[["closed"]] * case$scale, label = case$name)
    } else if (isTRUE(case$smallest)) {
      expect_identical(unlist(got$critical), rep(2^-1074, 3), label = case$name)
      expect_true(got$hull_closed, label = case$name)
    } else {
      for (k in seq_along(crits)) expect_identical(got$critical[[k]], no_alpha, label = case$name)
      expect_identical(unname(got$events), rep(NA_real_, 3), label = case$name)
      expect_identical(got$auto, no_alpha, label = case$name)
    }
  }
  # The message says why and what to do.
  expect_error(critical_alpha(torus_points(50) * 1e200, "closed"),
               "exceed the largest double.*rescale the points", class = "tarnwick_error_no_alpha")
  # So does the hint of a shape without triangles.
  expect_warning(alpha_hull(torus_points(50) * 1e200, alpha = 1),
                 "no alpha covers every point.*rescale the points \\(e.g. points / 1e200\\)")
})

test_that("bad criteria and flat clouds are refused with classed errors", {
  expect_error(critical_alpha(torus_points(50), "solid"), class = "tarnwick_error_argument")
  flat <- cbind(runif(20), runif(20), 0)
  expect_error(critical_alpha(flat), class = "tarnwick_error_flat")
  expect_identical(nrow(alpha_spectrum(flat)), 0L)
})

# One name, one meaning: alpha_spectrum()'s `pinched_edges` are edges where
# more than two triangles of the solids' boundary meet (singular triangles
# left out); summary()'s "open edges" (`boundary_edges`) are edges of one
# triangle only, singular ones included. The unit tetrahedron at alpha 0.5
# has its three right-angled faces as singular triangles (squared radius
# exactly 0.5) and no solid: 0 pinched edges, 3 open edges (the
# hypotenuses), 0 non-manifold ones.
test_that("pinched edges of the spectrum and open edges of a hull: the unit tetrahedron", {
  tet <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  sp <- alpha_spectrum(tet)
  expect_false("open_edges" %in% names(sp))
  expect_identical(sp$alpha, c(0.5, 0.75))
  expect_identical(sp$singular, c(3L, 0L))
  expect_identical(sp$solids, c(0L, 1L))
  expect_identical(sp$pinched_edges, c(0L, 0L))
  s <- summary(alpha_hull(tet, alpha = 0.5))
  expect_identical(s$triangles, 3L)
  expect_identical(s$boundary_edges, 3L)
  expect_identical(s$nonmanifold_edges, 0L)
  expect_output(print(s), "open edges +3\n")
  s <- summary(alpha_hull(tet, alpha = 0.75))
  expect_identical(c(s$boundary_edges, s$nonmanifold_edges), c(0L, 0L))
  # Two solids on one edge: one pinched edge; the hull's non-manifold
  # edges count the singular triangles' too.
  bowtie <- rbind(c(0, 0, -1), c(0, 0, 1), c(1, 0.1, 0), c(1, -0.1, 0), c(-1, 0.1, 0),
                  c(-1, -0.1, 0))
  sp <- alpha_spectrum(bowtie)
  k <- which(sp$solids == 2L)
  expect_identical(sp$pinched_edges[k], 1L)
  expect_identical(sp$singular[k], 4L)
  expect_identical(summary(alpha_hull(bowtie, alpha = sp$alpha[k]))$nonmanifold_edges, 9L)
})

# Small clouds with and without an outer state before the closed one: a
# noisy spherical shell (a shell around its inside first), a torus, two
# tetrahedra apart (one solid only once the gap is bridged) and a lattice
# whose distinct values lie within a few units in the last place.
outer_clouds <- function() {
  list(sphere = noisy_sphere()[1:300, ], torus = torus_points(250),
       two_tetrahedra = t(cbind(unit_tet(), unit_tet() + c(4, 0, 0))),
       lattice = as.matrix(expand.grid(0:5, 0:5, 0:5)) * 0.1)
}

# The double just above a positive double.
next_double <- function(a) {
  e <- floor(log2(a))
  if (2^e > a) e <- e - 1
  if (2^(e + 1) <= a) e <- e + 1
  a + 2^(e - 52)
}

test_that("outer is the first state of the spectrum with one solid, no singular triangles and no pinched edges", {
  for (name in names(outer_clouds())) {
    p <- outer_clouds()[[name]]
    sp <- alpha_spectrum(p)
    k <- match(TRUE, sp$all_points & sp$solids == 1L & sp$singular == 0L & sp$pinched_edges == 0L)
    expect_identical(match(TRUE, sp$outer), k, label = name)
    a <- critical_alpha(p, "outer")
    upper <- attr(a, "upper")
    expect_true(a >= sp$alpha[k] && a <= upper, label = name)
    if (k < nrow(sp)) expect_lt(upper, sp$alpha[k + 1])
    # The shape's own state, from single calls: outer at the value and at
    # the upper end, not at the double below the state's first.
    outer_state <- function(s) s$all_points && s$solids == 1L && s$singular == 0L &&
      s$pinched_edges == 0L
    expect_true(outer_state(shape_state(p, as.double(a))), label = name)
    expect_true(outer_state(shape_state(p, upper)), label = name)
    expect_false(outer_state(shape_state(p, previous_double(sp$alpha[k]))), label = name)
  }
  # The shell is a shell around its inside there, before it closes; the
  # two tetrahedra must be bridged.
  sp <- alpha_spectrum(outer_clouds()$sphere)
  expect_gt(sp$cavities[match(TRUE, sp$outer)], 0L)
  expect_lt(critical_alpha(outer_clouds()$sphere, "outer"),
            critical_alpha(outer_clouds()$sphere, "closed"))
  two <- outer_clouds()$two_tetrahedra
  expect_gt(critical_alpha(two, "outer"), critical_alpha(two, "closed"))
})

test_that("a printed critical alpha, typed back in, gives the same shape; so does the printed radius", {
  for (name in names(outer_clouds())) {
    p <- outer_clouds()[[name]]
    for (crit in c("all_points", "closed", "outer")) {
      label <- paste(name, crit)
      a <- critical_alpha(p, crit)
      expect_s3_class(a, "critical_alpha")
      shape <- alpha_hull(p, alpha = a)$vertices
      out <- capture.output(print(a))
      typed <- as.numeric(sub("^\\[1\\] ", "", out[1]))
      expect_identical(alpha_hull(p, alpha = typed)$vertices, shape, label = label)
      digits <- nchar(sub("^0+", "", gsub("[^0-9]", "", sub("e.*$", "", sub("^\\[1\\] ", "", out[1])))))
      # More digits than R's 7 only when 7 would not do, and then it says so.
      if (digits > 7L) {
        expect_match(out[2], sprintf("printed with %d digits", digits), fixed = TRUE, label = label)
        short <- as.numeric(format(as.double(a), digits = 7))
        expect_false(identical(suppressWarnings(alpha_hull(p, alpha = short))$vertices, shape),
                     label = label)
      }
      if (!grepl("no printed radius", out[2], fixed = TRUE)) {
        r <- as.numeric(sub("^radius ([^ ;]+);.*$", "\\1", out[2]))
        expect_identical(alpha_hull(p, radius = r)$vertices, shape, label = label)
      }
      # The same shape up to `upper` and not beyond it.
      upper <- attr(a, "upper")
      expect_identical(alpha_hull(p, alpha = upper)$vertices, shape, label = label)
      if (upper < .Machine$double.xmax) {
        expect_false(identical(alpha_hull(p, alpha = next_double(upper))$vertices, shape),
                     label = label)
      }
    }
  }
  # "outer" is a number of 7 digits when one gives its state: it prints so
  # by default anywhere, in a data frame or a message too.
  a <- critical_alpha(outer_clouds()$sphere, "outer")
  expect_identical(as.double(a), as.numeric(format(as.double(a), digits = 7)))
  expect_identical(as.double(critical_alpha(unit_tet() |> t(), "outer")), 0.75)
  # Arithmetic gives plain numbers, not a critical alpha whose notes no
  # longer hold.
  expect_identical(sqrt(a), sqrt(as.double(a)))
  expect_identical(2 * a, 2 * as.double(a))
  expect_identical(-a, -as.double(a))
})

test_that("radius = \"outer\" reports and uses the outer alpha of one cloud, in memory or from a file", {
  p <- outer_clouds()$sphere
  a <- critical_alpha(p, "outer")
  expect_message(h <- alpha_hull(p, radius = "outer"), "radius = \"outer\": radius")
  expect_identical(h$alpha, as.double(a))
  expect_identical(suppressMessages(alpha_hull(p, radius = "Outer")), h)
  expect_error(alpha_hull(p, radius = "outer", by = rep(1:2, 150)), "outer surface of one scan",
               class = "tarnwick_error_unsupported")
  f <- tempfile(fileext = ".csv")
  on.exit(unlink(f))
  writeLines(c("x,y,z", sprintf("%.17g,%.17g,%.17g", p[, 1], p[, 2], p[, 3])), f)
  from_file <- suppressMessages(alpha_hull(f, radius = "outer"))
  expect_identical(from_file$alpha, h$alpha)
  expect_identical(from_file$vertices, h$vertices)
  expect_identical(from_file$vertex_labels, h$vertex_labels)
  expect_error(alpha_hull(f, radius = "outer", tiles = 2), "needs all its points at once",
               class = "tarnwick_error_unsupported")
  expect_error(critical_alpha(p, "outermost"), class = "tarnwick_error_argument")
})
