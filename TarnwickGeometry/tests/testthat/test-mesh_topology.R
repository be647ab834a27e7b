# Small meshes whose answers can be worked out by hand.
tet_xyz <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
# Outward-wound faces of the tetrahedron.
tet_it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)

topology <- function(...) {
  r <- mesh_topology(...)
  r[c("closed", "oriented", "edges", "boundary_edges", "nonmanifold_edges", "components")]
}

test_that("corners merge into vertices by exact coordinates, numbered in coordinate order", {
  soup <- tet_xyz[, tet_it]
  r <- mesh_topology(soup, topology = FALSE, area = FALSE)
  # the tetrahedron's points sorted by x, then y, then z: (0,0,0), (0,0,1), (0,1,0), (1,0,0)
  expect_identical(r$vertex, c(1L, 4L, 3L, 2L)[as.vector(tet_it)])
  expect_identical(soup[, r$first], tet_xyz[, c(1, 4, 3, 2)])
  # each vertex's first corner
  expect_identical(r$first, c(1L, 6L, 2L, 3L))
  # -0 and 0 are one value; 1e-300 is not 0
  soup <- cbind(c(0, 0, 0), c(-0, 0, -0), c(1e-300, 0, 0))
  expect_identical(mesh_topology(soup, topology = FALSE, area = FALSE)$vertex, c(1L, 1L, 2L))
  # many corners on few vertices, in a shuffled order
  set.seed(1)
  pts <- matrix(sample(0:3, 3 * 50, replace = TRUE) / 7, 3)
  corners <- pts[, sample(50, 3000, replace = TRUE)]
  r <- mesh_topology(corners, topology = FALSE, area = FALSE)
  key <- paste(corners[1, ], corners[2, ], corners[3, ])
  expect_identical(length(r$first), length(unique(key)))
  expect_identical(corners[, r$first][, r$vertex], corners)
  o <- order(corners[1, r$first], corners[2, r$first], corners[3, r$first])
  expect_identical(o, seq_along(r$first))
  # each vertex's first corner is the first corner with its coordinates
  expect_identical(r$first, match(key[r$first], key))
})

test_that("edge uses, orientation and components of hand-made meshes", {
  fan_xyz <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, -1, 0), c(0, 0, 1))
  two_xyz <- cbind(tet_xyz, tet_xyz + 5)
  cases <- list(
    tetrahedron = list(tet_xyz, tet_it, TRUE, TRUE, 6L, 0L, 0L, 1L),
    one_triangle = list(tet_xyz, tet_it[, 1, drop = FALSE], FALSE, TRUE, 3L, 3L, 0L, 1L),
    two_tetrahedra = list(two_xyz, cbind(tet_it, tet_it + 4L), TRUE, TRUE, 12L, 0L, 0L, 2L),
    # three triangles on the edge 1-2: a non-manifold fan
    fan = list(fan_xyz, matrix(c(1L, 2L, 3L, 2L, 1L, 4L, 1L, 2L, 5L), 3),
               FALSE, FALSE, 7L, 6L, 1L, 1L),
    flipped_face = list(tet_xyz, cbind(c(1L, 2L, 3L), tet_it[, -1]), TRUE, FALSE, 6L, 0L, 0L, 1L),
    only_a_corner_shared = list(fan_xyz, matrix(c(1L, 2L, 3L, 1L, 4L, 5L), 3),
                                FALSE, TRUE, 6L, 6L, 0L, 2L),
    empty = list(tet_xyz, matrix(integer(0), 3, 0), FALSE, TRUE, 0L, 0L, 0L, 0L)
  )
  for (nm in names(cases)) {
    k <- cases[[nm]]
    got <- topology(k[[1]], k[[2]], area = FALSE)
    expect_identical(unname(got), k[-(1:2)], label = nm)
    # the same mesh as a soup of corners gives the same answers
    soup <- k[[1]][, as.vector(k[[2]]), drop = FALSE]
    expect_identical(topology(soup, area = FALSE), got, label = paste(nm, "(soup)"))
  }
  r <- mesh_topology(two_xyz, cbind(tet_it, tet_it + 4L)[, c(5, 1, 6, 2, 7, 3, 8, 4)])
  expect_identical(r$component, rep(1:2, 4))
  expect_identical(mesh_topology(tet_xyz, matrix(integer(0), 3, 0))$component, integer(0))
})

test_that("components on a long strip and on many shuffled pieces", {
  # 3000 triangles, each sharing an edge with the next
  n <- 3002
  xyz <- rbind(rep(seq_len(n / 2), each = 2), rep(0:1, n / 2), 0)
  it <- rbind(seq_len(n - 2), seq_len(n - 2) + 1L, seq_len(n - 2) + 2L)
  r <- mesh_topology(xyz, it)
  expect_identical(r$components, 1L)
  expect_identical(r$boundary_edges, as.integer(n))

  k <- 300L
  set.seed(13)
  xyz <- do.call(cbind, lapply(seq_len(k), function(i) tet_xyz + 3 * i))
  it <- as.vector(outer(as.vector(tet_it), 4L * (seq_len(k) - 1L), "+"))
  vperm <- sample(4 * k)
  tri <- matrix(order(vperm)[it], nrow = 3)
  tperm <- sample(4 * k)
  r <- mesh_topology(xyz[, vperm], tri[, tperm])
  expect_identical(r$components, k)
  expect_true(r$closed)
  owner <- rep(seq_len(k), each = 4)[tperm]
  expect_identical(as.vector(table(paste(owner, r$component))), rep(4L, k))
  # numbered in order of their first triangle
  expect_identical(unique(r$component), seq_len(k))
})

test_that("area of exact small cases, from a soup and from an index", {
  expect_equal(mesh_topology(tet_xyz, tet_it)$area, 1.5 + sqrt(3) / 2)
  expect_equal(mesh_topology(tet_xyz[, tet_it], topology = FALSE)$area, 1.5 + sqrt(3) / 2)
  # a degenerate triangle has no area
  expect_identical(mesh_topology(cbind(c(0, 0, 0), c(1, 1, 1), c(2, 2, 2)))$area, 0)
  expect_identical(mesh_topology(matrix(0, 3, 0))$area, 0)
})

test_that("bad arguments are refused with a message", {
  cases <- list(
    list(list(1:9), "numeric matrix with 3 rows"),
    list(list(matrix(0, 2, 3)), "numeric matrix with 3 rows"),
    list(list(matrix("a", 3, 3)), "numeric matrix with 3 rows"),
    list(list(matrix(0, 3, 4)), "4 is not a multiple of 3"),
    list(list(tet_xyz, matrix(1L, 2, 3)), "`it` must be NULL or a matrix with 3 rows"),
    list(list(tet_xyz, "a"), "`it` must be NULL or a matrix with 3 rows"),
    list(list(tet_xyz, matrix(c(1L, 2L, 5L), 3)), "triangle 1 refers to vertex 5; the mesh has 4 vertices"),
    list(list(tet_xyz, matrix(c(1L, 2L, 3L, 1L, 0L, 2L), 3)), "triangle 2 refers to vertex 0"),
    list(list(tet_xyz, matrix(c(1L, NA, 3L), 3)), "triangle 1 refers to vertex NA"),
    list(list(cbind(c(0, 0, 0), c(NaN, 0, 0), c(1, 1, 1))), "corner 2 (column 2 of `xyz`) has a non-finite x coordinate (NaN)"),
    list(list(tet_xyz, tet_it, topology = NA), "must be TRUE or FALSE"),
    list(list(tet_xyz, tet_it, area = "yes"), "must be TRUE or FALSE")
  )
  for (cs in cases) {
    expect_error(do.call(mesh_topology, cs[[1]]), cs[[2]], fixed = TRUE, info = cs[[2]])
  }
})

test_that("areas that overflow the plain formula are Inf only when the area is", {
  set.seed(6)
  soup <- matrix(rnorm(9 * 50), 3)
  unit <- mesh_topology(soup, topology = FALSE)$area
  # Scaling by 2^e is exact and multiplies the area by 4^e, which fits a
  # double up to e = 511 here; the products of coordinates overflow long
  # before (e = 256 and beyond: Inf, and Inf - Inf).
  for (e in c(256, 300, 500, 510)) {
    expect_equal(mesh_topology(soup * 2^e, topology = FALSE)$area, unit * 4^e,
                 tolerance = 1e-14, label = paste("2 ^", e))
  }
  expect_identical(mesh_topology(soup * 2^600, topology = FALSE)$area, Inf)
  # Coordinates near the largest double, differences beyond it.
  big <- .Machine$double.xmax
  tri <- cbind(c(-big, 0, 0), c(big, 0, 0), c(0, big, 0))
  expect_identical(mesh_topology(tri, topology = FALSE)$area, Inf)
  expect_equal(mesh_topology(tri / 2^600, topology = FALSE)$area, (big / 2^600)^2,
               tolerance = 1e-14)
  # through an index too
  expect_identical(mesh_topology(soup * 2^600, matrix(1:150, 3), topology = FALSE)$area, Inf)
})

test_that("pieces: each component's area, lowest corner, closedness and volume, wherever it sits", {
  # the unit tetrahedron (volume 1/6), a tetrahedron twice as large turned
  # inside out (-8/6), and an open fan of two triangles
  big_xyz <- 2 * tet_xyz + 5
  fan_xyz <- cbind(c(-3, 0, 0), c(-2, 0, 0), c(-3, 1, 0), c(-3, 0, 1))
  xyz <- cbind(tet_xyz, big_xyz, fan_xyz)
  it <- cbind(tet_it, tet_it[c(1, 3, 2), ] + 4L, matrix(c(9L, 10L, 11L, 9L, 12L, 10L), 3))
  r <- mesh_topology(xyz, it, pieces = TRUE)
  expect_identical(r$components, 3L)
  expect_identical(r$piece_closed, c(TRUE, TRUE, FALSE))
  expect_equal(r$piece_volume[1:2], c(1, -8) / 6, tolerance = 1e-15)
  expect_equal(r$piece_area, c(1.5 + sqrt(3) / 2, 4 * (1.5 + sqrt(3) / 2), 1), tolerance = 1e-15)
  # the lowest corner by x, then y, then z: (0,0,0), (5,5,5), (-3,0,0)
  expect_identical(r$piece_lowest, c(1L, 5L, 9L))
  expect_equal(tapply(r$signed, r$component, sum), r$piece_volume, ignore_attr = TRUE,
               tolerance = 1e-15)
  # the same from a soup: columns of corners
  s <- mesh_topology(xyz[, it], vertices = FALSE, pieces = TRUE)
  expect_identical(s[c("piece_area", "piece_closed", "piece_volume", "signed", "component")],
                   r[c("piece_area", "piece_closed", "piece_volume", "signed", "component")])
  expect_identical(xyz[, it][, s$piece_lowest], xyz[, r$piece_lowest])
  expect_identical(s$n_vertices, 12L)
  expect_null(s$vertex)
  # far away, in UTM-like coordinates (exactly: small integers moved by
  # integers), the volumes are those of the solids, not of cones to the origin
  far <- mesh_topology(xyz + c(512345, 5123456, 310), it, pieces = TRUE)
  expect_identical(far[c("piece_area", "piece_closed", "piece_volume", "signed")],
                   r[c("piece_area", "piece_closed", "piece_volume", "signed")])
  # an edge crossed twice the same way leaves its component open; a
  # degenerate triangle (two corners on one point) closes nothing and
  # opens nothing
  flipped <- mesh_topology(tet_xyz, cbind(tet_it[c(1, 3, 2), 1], tet_it[, -1]), pieces = TRUE)
  expect_false(flipped$piece_closed)
  degenerate <- mesh_topology(tet_xyz, cbind(tet_it, c(1L, 1L, 2L)), pieces = TRUE)
  expect_identical(degenerate$piece_closed, TRUE)
  soup <- cbind(tet_xyz[, tet_it], c(0, 0, 0), c(-0, 0, 0), c(1, 0, 0))
  expect_identical(mesh_topology(soup, pieces = TRUE)$piece_closed, TRUE)
  empty <- mesh_topology(matrix(0, 3, 0), pieces = TRUE)
  expect_identical(empty[c("components", "piece_area", "piece_lowest", "piece_closed", "piece_volume", "signed")],
                   list(components = 0L, piece_area = numeric(0), piece_lowest = integer(0),
                        piece_closed = logical(0), piece_volume = numeric(0), signed = numeric(0)))
})

test_that("volumes that overflow are measured again on scaled coordinates", {
  xyz <- cbind(tet_xyz, 2 * tet_xyz + 5)
  it <- cbind(tet_it, tet_it + 4L)
  unit <- mesh_topology(xyz, it, pieces = TRUE)$piece_volume
  # products of coordinates overflow from about 2^340 on; the volumes
  # themselves fit up to 2^341 or so
  for (e in c(300, 340)) {
    expect_equal(mesh_topology(xyz * 2^e, it, pieces = TRUE)$piece_volume, unit * 8^e,
                 tolerance = 1e-14, label = paste("2 ^", e))
  }
  expect_identical(mesh_topology(xyz * 2^400, it, pieces = TRUE)$piece_volume, c(Inf, Inf))
})

# The passes in blocks on threads, held to the one pass on R's thread
# (blocks of 0 corners): small blocks split small meshes into many jobs.
in_blocks <- function(block, ...) {
  old <- options(TarnwickGeometry.mesh_block = block)
  on.exit(options(old))
  mesh_topology(...)
}

# A closed convex surface: the hull of points on a sphere.
sphere_hull <- function(n, seed) {
  set.seed(seed)
  p <- matrix(rnorm(3 * n), 3)
  p <- sweep(p, 2, sqrt(colSums(p^2)), "/")
  list(xyz = p, it = t(geometry::convhulln(t(p))))
}

test_that("a hull's bookkeeping is that of a closed surface, in blocks too", {
  skip_if_not_installed("geometry")
  h <- sphere_hull(3000, 21)
  m <- ncol(h$it)
  for (block in c(0, 7)) {
    r <- in_blocks(block, h$xyz, h$it, pieces = TRUE, threads = 2L)
    expect_true(r$closed)
    expect_identical(r$components, 1L)
    # every edge used by two triangles, and Euler's formula for a sphere
    expect_identical(r$edges, as.integer(3 * m / 2))
    expect_identical(c(r$boundary_edges, r$nonmanifold_edges), c(0L, 0L))
    expect_identical(3000L - r$edges + m, 2L)
  }
})

test_that("in blocks on 1, 2 and 4 threads, every result is the one pass's", {
  skip_if_not_installed("geometry")
  hull <- sphere_hull(3000, 22)
  open <- list(xyz = hull$xyz, it = hull$it[, -(1:40)])
  # a triangle repeated: its edges used three times; and one flipped
  nonmanifold <- list(xyz = hull$xyz, it = cbind(hull$it, hull$it[, 5], hull$it[3:1, 9]))
  # 300 tetrahedra, vertices and triangles shuffled: components across blocks
  set.seed(23)
  k <- 300L
  tets <- do.call(cbind, lapply(seq_len(k), function(i) tet_xyz + 3 * i))
  tri <- as.vector(outer(as.vector(tet_it), 4L * (seq_len(k) - 1L), "+"))
  vperm <- sample(4 * k)
  tets <- list(xyz = tets[, vperm], it = matrix(order(vperm)[tri], 3)[, sample(4 * k)])
  # a strip: each triangle joined to the next, one component through all blocks
  n <- 2002
  strip <- list(xyz = rbind(rep(seq_len(n / 2), each = 2), rep(0:1, n / 2), 0),
                it = rbind(seq_len(n - 2), seq_len(n - 2) + 1L, seq_len(n - 2) + 2L))
  # corners on few points: degenerate triangles, vertices of hundreds of edges
  pts <- matrix(sample(0:3, 3 * 30, replace = TRUE) / 7, 3)
  crowd <- list(xyz = pts, it = matrix(sample(30L, 3 * 2000, replace = TRUE), 3))
  # pieces whose lowest point is reached first in a later triangle, at two
  # of its corners (two columns of one point): the first of them is the
  # piece's lowest corner
  one <- cbind(c(0, 0, 0), c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(1, 1, 1), c(0, 0, 1))
  ties <- list(xyz = do.call(cbind, lapply(1:200, function(i) one + c(3 * i, 0, 0))),
               it = matrix(as.vector(outer(c(3L, 4L, 5L, 1L, 2L, 6L, 4L, 6L, 1L, 3L, 4L, 6L),
                                           6L * (0:199), "+")), 3))
  # zeros of both signs: one vertex each in a soup
  signed0 <- hull
  signed0$xyz[, 1:1500] <- round(signed0$xyz[, 1:1500])
  meshes <- list(
    hull = hull, open = open, nonmanifold = nonmanifold, tetrahedra = tets, strip = strip,
    crowd = crowd, ties = ties, signed0 = signed0,
    huge = list(xyz = hull$xyz * 1e150, it = hull$it),
    # volumes whose terms overflow, measured again on scaled coordinates
    overflow = list(xyz = tets$xyz * 2^342, it = tets$it),
    tiny = list(xyz = hull$xyz * 1e-150, it = hull$it),
    one = list(xyz = tet_xyz, it = tet_it[, 1, drop = FALSE]),
    empty = list(xyz = tet_xyz, it = matrix(integer(0), 3, 0))
  )
  asks <- list(all = list(pieces = TRUE),
               topology = list(vertices = FALSE),
               vertices = list(topology = FALSE))
  for (nm in names(meshes)) {
    x <- meshes[[nm]]
    soup <- x$xyz[, as.vector(x$it), drop = FALSE]
    if (nm == "signed0") soup[soup == 0 & seq_along(soup) %% 2 == 0] <- -0
    forms <- list(indexed = list(x$xyz, x$it), soup = list(soup))
    for (form in names(forms)) {
      for (ask in names(asks)) {
        if (form == "indexed" && ask == "vertices") next  # (nothing to merge)
        args <- c(forms[[form]], asks[[ask]])
        want <- do.call(in_blocks, c(list(0), args))
        for (block in c(3, 7, 64)) {
          for (threads in c(1L, 2L, 4L)) {
            got <- do.call(in_blocks, c(list(block), args, threads = threads))
            expect_identical(got, want, label = sprintf("%s (%s, %s), blocks of %d on %d threads",
                                                        nm, form, ask, block, threads))
          }
        }
      }
    }
  }
  r <- in_blocks(7, ties$xyz, ties$it, pieces = TRUE, threads = 2L)
  expect_identical(r$piece_lowest, 1L + 6L * (0:199))
  # what the huge and tiny meshes measure is the unit one's, scaled
  huge <- in_blocks(7, meshes$huge$xyz, meshes$huge$it, pieces = TRUE, threads = 2L)
  tiny <- in_blocks(7, meshes$tiny$xyz, meshes$tiny$it, pieces = TRUE, threads = 2L)
  unit <- mesh_topology(hull$xyz, hull$it, pieces = TRUE)
  expect_equal(huge$area, unit$area * 1e300, tolerance = 1e-12)
  expect_equal(tiny$area, unit$area * 1e-300, tolerance = 1e-12)
  expect_equal(tiny$piece_area, unit$piece_area * 1e-300, tolerance = 1e-12)
  big <- in_blocks(7, meshes$overflow$xyz, meshes$overflow$it, pieces = TRUE, threads = 2L)
  expect_equal(big$piece_volume, rep(8 / 6 * 2^1023, 300), tolerance = 1e-12)
  expect_lt(max(abs(big$signed)), 1)  # (in units of a power of two cubed)
  # -0 and 0 merged: as many vertices as distinct points (-0 + 0 is 0)
  soup <- signed0$xyz[, signed0$it]
  soup[soup == 0 & seq_along(soup) %% 2 == 0] <- -0
  expect_true(any(1 / soup == -Inf))
  s <- in_blocks(7, soup, topology = FALSE, area = FALSE)
  expect_identical(s$n_vertices, nrow(unique(t(soup + 0))))
})

test_that("in blocks, a bad vertex number is the first one, as in one pass", {
  call <- function(block, it) {
    .Call(getNativeSymbolInfo("_TarnwickGeometry_mesh_topology", "TarnwickGeometry"),
          tet_xyz, it, TRUE, TRUE, TRUE, FALSE, block, 4L, c(0L, 0L))
  }
  it <- matrix(rep(tet_it, 50), 3)
  it[2, 77] <- 9L
  it[1, 150] <- 0L
  for (block in c(0, 3, 64)) {
    expect_error(call(block, it), "triangle 77 refers to vertex 9; the mesh has 4 vertices",
                 fixed = TRUE)
  }
})

test_that("Ctrl-C during the passes in blocks: R gets control back, no job is left running", {
  skip_if_not_installed("geometry")
  h <- sphere_hull(2000, 24)
  soup <- h$xyz[, h$it]
  run <- function() mesh_topology(soup, pieces = TRUE, threads = 2L)
  interrupted <- function(phase) {
    old <- options(TarnwickGeometry.interrupt_hook = c(phase, 0L),
                   TarnwickGeometry.mesh_block = 64)
    on.exit(options(old))
    tryCatch(run(), interrupt = function(i) "interrupted")
  }
  want <- in_blocks(64, soup, pieces = TRUE, threads = 2L)
  # Runs: 6 merge the corners, 6 go over the edges, 1 measures the triangles.
  for (phase in 1:13) {
    expect_identical(interrupted(phase), "interrupted", info = sprintf("run %d", phase))
    expect_identical(TarnwickGeometry:::threads_running(), 0L)
  }
  # past the last run: no interrupt, the same result
  expect_identical(interrupted(14L), want)
})
