# Every function that reports a number, on clouds moved to UTM-like
# coordinates and scaled from metres to millimetres and kilometres: the
# triangles, memberships and closedness are those of the cloud where it
# was, and lengths, areas and volumes scale as they should, to a relative
# 1e-6.
#
# The clouds' coordinates are multiples of 2^-20 no larger than 4, so that
# the move by whole numbers and the scaling by 1000 are exact: the moved
# cloud is the same cloud, and its combinatorics cannot change. Scaling by
# 1e-3 rounds the coordinates; the jittered clouds have no degeneracies
# that rounding could resolve another way, and the lattice stays a
# rectilinear grid, whose cells stay boxes.

on_grid <- function(x) round(x * 2^20) / 2^20

# A solid torus shell around a toroidal cavity: points on the two tori
# (tube radii 0.25 and 0.45 around a circle of radius 1) and between them.
torus_shell <- function(n) {
  set.seed(41)
  u <- stats::runif(n, 0, 2 * pi)
  v <- stats::runif(n, 0, 2 * pi)
  r <- sample(c(0.25, 0.45, NA), n, replace = TRUE, prob = c(0.35, 0.45, 0.2))
  r[is.na(r)] <- stats::runif(sum(is.na(r)), 0.25, 0.45)
  on_grid(cbind((1 + r * cos(v)) * cos(u), (1 + r * cos(v)) * sin(u), r * sin(v)))
}

noisy_sphere <- function(n) {
  set.seed(42)
  d <- matrix(stats::rnorm(3 * n), ncol = 3)
  on_grid(d / sqrt(rowSums(d^2)) * (1 + stats::rnorm(n, sd = 0.01)))
}

two_blobs <- function(n) {
  set.seed(43)
  d <- matrix(stats::rnorm(3 * n), ncol = 3)
  d <- d / sqrt(rowSums(d^2)) * stats::runif(n)^(1 / 3)
  on_grid(rbind(d[seq_len(n / 2), ], d[-seq_len(n / 2), ] * 0.7 + 2.5))
}

invariance_clouds <- list(
  torus_shell = list(points = torus_shell(4000), radius = 0.2, small = 0.07),
  noisy_sphere = list(points = noisy_sphere(1500), radius = 0.3, small = 0.1),
  two_blobs = list(points = two_blobs(1200), radius = 0.4, small = 0.12),
  cube_lattice = list(points = as.matrix(expand.grid(x = 0:4, y = 0:4, z = 0:3)) + 0,
                      radius = 0.9, small = 0.75)
)

# Where a cloud goes: moved by whole numbers, or scaled.
placements <- list(
  utm = list(move = c(512345, 5123456, 310), scale = 1),
  millimetres = list(move = c(0, 0, 0), scale = 1000),
  kilometres = list(move = c(0, 0, 0), scale = 1e-3)
)
placed <- function(p, at) sweep(p * at$scale, 2, at$move, `+`)

# What each function reports, and how it scales: `same` parts must be
# identical, `length`, `area` and `volume` parts equal after dividing by
# the scale to the power 1, 2 and 3. Each takes the points, the radius and
# the small radius, in the cloud's own units, and the scale.
invariance_functions <- list(
  alpha_hull = function(p, r, small, s) {
    h <- alpha_hull(p, radius = r, volume = TRUE)
    list(same = h$vertex_labels, volume = h$volume)
  },
  summary = function(p, r, small, s) {
    s <- summary(alpha_hull(p, radius = r, volume = TRUE))
    list(same = s[c("triangles", "vertices", "closed", "oriented", "boundary_edges",
                    "nonmanifold_edges", "components", "cavities")],
         area = s$area, volume = c(s$volume, s$piece_volumes))
  },
  surface_area = function(p, r, small, s) list(area = surface_area(alpha_hull(p, radius = small))),
  mesh_check = function(p, r, small, s) list(same = mesh_check(alpha_hull(p, radius = small))),
  as.mesh3d = function(p, r, small, s) {
    m <- as.mesh3d(alpha_hull(p, radius = small))
    list(same = list(m$it, m$labels))
  },
  pieces = function(p, r, small, s) {
    out <- list()
    for (rad in c(r, small)) {
      pc <- pieces(alpha_hull(p, radius = rad))
      out <- c(out, list(same = list(pc[c("piece", "triangles", "singular", "closed")],
                                     attr(pc, "triangle"), attr(pc, "point")),
                         area = pc$area, volume = pc$volume))
    }
    out
  },
  inside = function(p, r, small, s) {
    h <- alpha_hull(p, radius = r)
    # queries beside the points, off the lattice's faces and edges
    q <- rbind(sweep(p, 2, c(0.25, 0.125, 0.375) * s, `+`), sweep(p, 2, c(0.5, 0.25, 0.125) * s))
    list(same = list(inside(h), inside(h, q), inside(h[seq_len(ncol(h$vertices) %/% 6)], q)))
  },
  singular_triangles = function(p, r, small, s) {
    h <- alpha_hull(p, radius = small)
    list(same = list(singular_triangles(h), drop_singular(h)$vertex_labels))
  },
  point_spacing = function(p, r, small, s) list(length = unclass(point_spacing(p))),
  critical_alpha = function(p, r, small, s) {
    list(area = c(critical_alpha(p, "all_points"), critical_alpha(p, "closed")))
  },
  alpha_spectrum = function(p, r, small, s) {
    s <- alpha_spectrum(p)
    list(same = s[setdiff(names(s), c("alpha", "radius"))], area = s$alpha, length = s$radius)
  },
  sweep = function(p, r, small, s) {
    s <- summary(alpha_hull(p, radius = c(small, r), volume = TRUE))
    list(same = s[c("triangles", "closed", "pieces", "cavities")], length = s$radius,
         area = s$area, volume = s$volume)
  },
  groups = function(p, r, small, s) {
    s <- summary(alpha_hull(p, radius = r, volume = TRUE, by = p[, 1] > stats::median(p[, 1])))
    list(same = s[c("group", "points", "triangles", "closed", "pieces")], length = s$radius,
         area = s$area, volume = s$volume)
  },
  tiles = function(p, r, small, s) {
    skip_if_not_installed("future.apply")
    h <- alpha_hull(p, radius = r, volume = TRUE, tiles = 2)
    # as a set: the tiles' order follows their split of the cloud
    key <- apply(matrix(h$vertex_labels, nrow = 3), 2, function(k) paste(sort(k), collapse = " "))
    list(same = sort(key), volume = h$volume)
  },
  same_surface = function(p, r, small, s) {
    h <- alpha_hull(p, radius = small)
    m <- ncol(h$vertices) %/% 3L
    list(same = c(same_surface(h, h[rev(seq_len(m))]), same_surface(h, h[-1])))
  },
  hull_volume = function(p, r, small, s) list(volume = TarnwickGeometry::hull_volume(t(p)))
)

expect_invariant <- function(base, moved, at, info) {
  scaled <- function(v, k) if (is.null(v)) v else v / at$scale^k
  for (part in names(base)) {
    a <- base[[part]]
    b <- moved[[part]]
    if (part == "same") {
      expect_identical(b, a, info = info)
    } else {
      k <- c(length = 1, area = 2, volume = 3)[[part]]
      expect_equal(scaled(b, k), a, tolerance = 1e-6, info = paste(info, part))
    }
  }
}

test_that("every function that reports a number gives the same answers wherever the cloud sits, in any units", {
  for (cloud in names(invariance_clouds)) {
    cl <- invariance_clouds[[cloud]]
    for (fn in names(invariance_functions)) {
      f <- invariance_functions[[fn]]
      base <- suppressMessages(suppressWarnings(f(cl$points, cl$radius, cl$small, 1)))
      for (where in names(placements)) {
        at <- placements[[where]]
        moved <- suppressMessages(suppressWarnings(
          f(placed(cl$points, at), cl$radius * at$scale, cl$small * at$scale, at$scale)))
        expect_invariant(base, moved, at, paste(fn, "of", cloud, "in", where))
      }
    }
  }
})

test_that("a torus shell far from the origin encloses what it encloses at the origin", {
  # a shell of solid around a cavity: the outer skin encloses the solid and
  # the cavity, the inner one the cavity, negatively
  cl <- invariance_clouds$torus_shell
  s <- summary(alpha_hull(placed(cl$points, placements$utm), radius = cl$radius, volume = TRUE))
  expect_true(s$closed && s$oriented)
  expect_identical(s$cavities, 1L)
  # the volumes of the solid tori of tube radii 0.45 and 0.25, to within
  # the facets' chords
  expect_equal(sort(s$piece_volumes, decreasing = TRUE),
               c(2 * pi^2 * 0.45^2, -2 * pi^2 * 0.25^2), tolerance = 0.05)
  expect_equal(sum(s$piece_volumes), s$volume[["interior"]], tolerance = 1e-9)
})
