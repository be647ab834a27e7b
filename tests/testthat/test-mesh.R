torus_hull <- function() alpha_hull(torus_points(1500, seed = 4), radius = 0.45, volume = TRUE)

test_that("as.mesh3d of a closed shape: shared vertices, every edge twice, positive volume", {
  h <- torus_hull()
  m <- as.mesh3d(h)
  expect_s3_class(m, c("mesh3d", "shape3d"), exact = TRUE)
  expect_identical(names(m)[1:6], c("vb", "it", "material", "normals", "texcoords", "meshColor"))
  expect_equal(nrow(m$vb), 4L)
  expect_true(all(m$vb[4, ] == 1))
  expect_type(m$it, "integer")
  expect_equal(ncol(m$it), ncol(h$vertices) / 3)
  expect_equal(range(m$it), c(1L, ncol(m$vb)))
  # Distinct vertices, each an input point, each used.
  expect_false(anyDuplicated(t(m$vb[1:3, ])) > 0)
  expect_setequal(as.vector(m$it), seq_len(ncol(m$vb)))
  # The surface is the same set of oriented triangles.
  expect_setequal(oriented_keys(mesh_soup(m)), oriented_keys(h$vertices))
  # Closed and consistently oriented, seen from the index matrix alone.
  expect_true(all(edge_uses(m$it) == 2))
  from <- c(m$it[1, ], m$it[2, ], m$it[3, ]); to <- c(m$it[2, ], m$it[3, ], m$it[1, ])
  expect_false(anyDuplicated(paste(from, to)) > 0)
  vol <- signed_volume(mesh_soup(m))
  expect_gt(vol, 0)
  expect_equal(vol, h$volume[["interior"]], tolerance = 1e-9)
  # Labels are the rows of the vertices.
  p <- torus_points(1500, seed = 4)
  expect_identical(unname(t(p[m$labels, ])), unname(m$vb[1:3, ]))
})

test_that("nothing depends on the order of the triangles or of their corners", {
  h <- torus_hull()
  m <- ncol(h$vertices) / 3
  set.seed(9)
  perm <- sample(m)
  shift <- sample(0:2, m, replace = TRUE)
  # Triangle f of the shuffled soup is triangle perm[f], starting at another corner.
  cols <- as.vector(vapply(seq_len(m), function(f) {
    3 * (perm[f] - 1) + (c(0, 1, 2) + shift[f]) %% 3 + 1
  }, numeric(3)))
  shuffled <- h
  shuffled$vertices <- h$vertices[, cols]
  shuffled$vertex_labels <- h$vertex_labels[cols]
  a <- as.mesh3d(h)
  b <- as.mesh3d(shuffled)
  expect_identical(a$vb, b$vb)
  expect_identical(a$labels, b$labels)
  expect_setequal(oriented_keys(mesh_soup(b)), oriented_keys(mesh_soup(a)))
  expect_equal(surface_area(shuffled), surface_area(h))
  ca <- mesh_check(a); cb <- mesh_check(b)
  expect_identical(ca[c("closed", "oriented", "edges", "components")],
                   cb[c("closed", "oriented", "edges", "components")])
  # Area and the pieces' volumes are sums of rounded terms in list order.
  sums <- c("area", "piece_volumes")
  expect_identical(summary(shuffled)[setdiff(names(summary(h)), sums)],
                   summary(h)[setdiff(names(summary(h)), sums)])
  expect_equal(summary(shuffled)$piece_volumes, summary(h)$piece_volumes)
})

test_that("surface_area matches exact small cases and the convex hull", {
  tet <- make_mesh(unit_tet(), c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4))
  expect_equal(surface_area(tet), 1.5 + sqrt(3) / 2)
  expect_equal(surface_area(alpha_hull(t(unit_tet()), alpha = 10)), 1.5 + sqrt(3) / 2)
  expect_equal(surface_area(alpha_hull(t(unit_cube()) * 3, alpha = 100)), 54)
  skip_if_not_installed("geometry")
  p <- ball_cloud(200, seed = 21)
  expect_equal(surface_area(alpha_hull(p, alpha = 1e6)),
               geometry::convhulln(p, options = "FA")$area, tolerance = 1e-9)
})

test_that("mesh_check tells closed, open, non-manifold and flipped meshes apart", {
  tet_xyz <- unit_tet()
  tet_it <- c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4)
  two_tets <- make_mesh(cbind(tet_xyz, tet_xyz + 5), c(tet_it, tet_it + 4))
  fan_xyz <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, -1, 0), c(0, 0, 1))
  cases <- list(
    tetrahedron = list(make_mesh(tet_xyz, tet_it), TRUE, TRUE, 6L, 0L, 0L, 1L),
    one_triangle = list(make_mesh(tet_xyz, c(1, 2, 3)), FALSE, TRUE, 3L, 3L, 0L, 1L),
    two_tetrahedra = list(two_tets, TRUE, TRUE, 12L, 0L, 0L, 2L),
    three_on_an_edge = list(make_mesh(fan_xyz, c(1, 2, 3, 2, 1, 4, 1, 2, 5)),
                            FALSE, FALSE, 7L, 6L, 1L, 1L),
    flipped_face = list(make_mesh(tet_xyz, c(1, 2, 3, 1, 2, 4, 1, 4, 3, 2, 3, 4)),
                        TRUE, FALSE, 6L, 0L, 0L, 1L),
    only_a_corner_shared = list(make_mesh(fan_xyz, c(1, 2, 3, 1, 4, 5)),
                                FALSE, TRUE, 6L, 6L, 0L, 2L)
  )
  for (nm in names(cases)) {
    k <- cases[[nm]]
    chk <- mesh_check(k[[1]])
    got <- chk[c("closed", "oriented", "edges", "boundary_edges", "nonmanifold_edges",
                 "components")]
    expect_identical(unname(got), k[-1], label = nm)
  }
  expect_identical(mesh_check(two_tets)$component, rep(1:2, each = 4))
})

test_that("components are found on long chains and many shuffled pieces", {
  # A strip of 3000 triangles, each sharing an edge with the next: the worst
  # case for label propagation, one component for pointer jumping.
  n <- 1502
  xyz <- rbind(rep(seq_len(n / 2), each = 2), rep(0:1, n / 2), 0)
  it <- rbind(seq_len(n - 2), seq_len(n - 2) + 1, seq_len(n - 2) + 2)
  strip <- make_mesh(xyz, it)
  chk <- mesh_check(strip)
  expect_identical(chk$components, 1L)
  expect_identical(chk$boundary_edges, as.integer(n))

  # 200 separate tetrahedra, vertices and triangles shuffled.
  k <- 200L
  set.seed(13)
  xyz <- do.call(cbind, lapply(seq_len(k), function(i) unit_tet() + 3 * i))
  it <- as.vector(outer(c(1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4), 4 * (seq_len(k) - 1), "+"))
  vperm <- sample(4 * k)
  tri <- matrix(order(vperm)[it], nrow = 3)
  tperm <- sample(4 * k)
  pieces <- make_mesh(xyz[, vperm], tri[, tperm])
  chk <- mesh_check(pieces)
  expect_identical(chk$components, k)
  expect_true(chk$closed)
  # Triangles of one tetrahedron share a component, and only they do.
  owner <- rep(seq_len(k), each = 4)[tperm]
  expect_identical(as.vector(table(paste(owner, chk$component))), rep(4L, k))
})

test_that("the mesh method joins rgl's generic, and other objects go to rgl", {
  skip_without_rgl()
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  expect_identical(rgl::as.mesh3d(h), Tarnwick::as.mesh3d(h))
  tet <- rgl::tetrahedron3d()
  expect_identical(Tarnwick::as.mesh3d(tet), tet)
  expect_s3_class(Tarnwick::as.mesh3d(rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0)),
                                      type = "triangles"), "mesh3d")
})

test_that("helpers refuse objects that are not meshes", {
  expect_error(surface_area(list(1)), "alpha_hull object or a mesh3d", class = "tarnwick_error")
  expect_error(mesh_check(matrix(1:9, 3)), "alpha_hull object or a mesh3d")
  # a hull whose corners are not all finite: the message names the hull
  h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
  for (bad in c(NaN, Inf)) {
    h$vertices[2, 5] <- bad
    expect_error(summary(h), "`object$vertices` has corners that are not finite points, at 1 column: 5",
                 fixed = TRUE, class = "tarnwick_error_non_finite")
    expect_error(mesh_check(h), "`x$vertices` has corners", fixed = TRUE,
                 class = "tarnwick_error_non_finite")
  }
})

test_that("summary() of a hull of more corners than a block is the same in blocks on threads", {
  # (blocks of 2^16 corners; 0: the one pass on R's thread)
  h <- alpha_hull(ball_cloud(12000, seed = 41), radius = 0.05)
  expect_gt(ncol(h$vertices), 2^16)
  at <- function(threads, block = NULL) {
    old <- options(tarnwick.threads = threads, TarnwickGeometry.mesh_block = block)
    on.exit(options(old))
    list(summary(h), mesh_check(h), surface_area(h))
  }
  want <- at(1, 0)
  for (threads in c(1, 2, 4)) expect_identical(at(threads), want, label = paste(threads, "threads"))
})

test_that("as.mesh3d() returns a mesh3d once it is checked, and refuses a broken one", {
  m <- as.mesh3d(alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10))
  expect_identical(as.mesh3d(m), m)
  # whole numbers stored as doubles come back as integers; 3 rows of vb are enough
  d <- m
  d$it <- d$it + 0
  expect_identical(as.mesh3d(d), m)
  three <- m
  three$vb <- m$vb[1:3, ]
  expect_identical(as.mesh3d(three), three)
  broken <- function(f) { x <- m; f(x) }
  cases <- list(
    list(broken(function(x) { x$vb <- rbind(x$vb, 1); x }), "must have 3 rows \\(x, y, z\\) or 4", "tarnwick_error_argument"),
    list(broken(function(x) { x$vb <- x$vb[1:2, ]; x }), "without triangles \\(`it`\\) or vertices", "tarnwick_error_argument"),
    list(broken(function(x) { x$vb <- NULL; x }), "without triangles", "tarnwick_error_argument"),
    list(broken(function(x) { x$vb[2, 3] <- NaN; x }), "not finite points, at 1 vertex: 3", "tarnwick_error_non_finite"),
    list(broken(function(x) { x$vb[4, 1] <- 0; x }), "weights \\(row 4\\) that are not positive", "tarnwick_error_non_finite"),
    list(broken(function(x) { x$it[1] <- 9L; x }), "whole vertex numbers from 1 to 8", "tarnwick_error_argument"),
    list(broken(function(x) { x$it[1] <- NA; x }), "whole vertex numbers from 1 to 8", "tarnwick_error_argument"),
    list(broken(function(x) { x$it <- x$it + 0.5; x }), "whole vertex numbers", "tarnwick_error_argument"),
    list(broken(function(x) { x$it <- t(x$it); x }), "3-row matrix", "tarnwick_error_argument"),
    list(broken(function(x) { x$it <- "a"; x }), "without triangles", "tarnwick_error_argument"),
    list(broken(function(x) { x$labels <- x$labels[-1]; x }), "one number per vertex \\(8\\)", "tarnwick_error_argument")
  )
  for (cs in cases) {
    expect_error(as.mesh3d(cs[[1]]), cs[[2]], class = cs[[3]], label = cs[[2]])
  }
})

test_that("on the scanned bunny a large radius gives a closed solid, a small one a shell", {
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  skip_if_not(file.exists(path), "bunny_5000.xyz not found")
  bunny <- utils::read.table(path, skip = 1, col.names = c("x", "y", "z"))
  solid <- alpha_hull(bunny, radius = 0.05, volume = TRUE)
  s <- summary(solid)
  expect_true(s$closed)
  expect_true(s$oriented)
  expect_identical(s$components, 1L)
  m <- as.mesh3d(solid)
  expect_true(all(edge_uses(m$it) == 2))
  expect_equal(signed_volume(solid$vertices), s$volume[["interior"]], tolerance = 1e-9)
  # Every vertex is a scanned point and says which row it is.
  expect_identical(unname(t(as.matrix(bunny)[m$labels, ])), unname(m$vb[1:3, ]))

  shell <- summary(alpha_hull(bunny, radius = 0.006))
  expect_false(shell$closed)
  expect_gt(shell$nonmanifold_edges, 0)
})

test_that("the native bookkeeping gives the R implementation's answers on random hulls", {
  clouds <- list(
    ball = ball_cloud(400, seed = 31),
    # a lattice: many equal coordinates, ties in every sort
    lattice = as.matrix(expand.grid(x = 0:6, y = 0:6, z = 0:4)) / 3,
    torus = torus_points(1200, seed = 5),
    # two pieces, one of them with -0 and 0 among its coordinates
    two = rbind(ball_cloud(150, seed = 2), ball_cloud(150, seed = 4) + 4,
                c(-0, 0, 0), c(0, -0, 0))
  )
  radii <- c(0.15, 0.3, 0.6, 10)
  for (nm in names(clouds)) {
    for (r in radii) {
      h <- suppressWarnings(alpha_hull(clouds[[nm]], radius = r))
      info <- sprintf("%s at radius %g", nm, r)
      ref <- reference_vertex_index(h$vertices)
      m <- as.mesh3d(h)
      expect_identical(matrix(ref$id, nrow = 3L), m$it, info = info)
      expect_identical(h$vertices[, ref$first, drop = FALSE], m$vb[1:3, , drop = FALSE],
                       info = info)
      expect_identical(mesh_check(h), reference_mesh_check(m$it, ncol(m$vb)), info = info)
      expect_identical(mesh_check(m), mesh_check(h), info = info)
      expect_identical(surface_area(h), reference_area(h$vertices), info = info)
      s <- summary(h)
      expect_identical(s$vertices, length(ref$first), info = info)
      expect_identical(s$area, reference_area(h$vertices), info = info)
      # each piece's volume, against a corner of its own, in component order
      if (s$closed && s$oriented) {
        tp <- reference_triangle_pieces(h)
        expect_identical(s$piece_volumes, tp$volume[tp$number], info = info)
      }
    }
  }
})
