# The split into tiles, one tile's owned share, and the hull volume, against
# facts worked out in R.

in_core <- function(pts, core) {
  colSums(pts >= core[1:3] & pts < core[4:6]) == 3
}

test_that("cores partition space and tiles hold exactly their grown core's points", {
  set.seed(1)
  lattice <- t(as.matrix(expand.grid(x = 1:9, y = 1:9, z = 1:9)))
  cases <- list(
    uniform = list(pts = matrix(runif(3 * 3000), 3), margin = 0.05, tiles = 7L, thick = 0.05),
    # every cut falls on lattice values shared by many points
    lattice = list(pts = lattice + 0, margin = 1, tiles = 6L, thick = 1),
    long_thin = list(pts = rbind(runif(2000) * 10, runif(2000), runif(2000) * 0.1),
                     margin = 0.2, tiles = 5L, thick = 0.2)
  )
  for (nm in names(cases)) {
    k <- cases[[nm]]
    s <- split_tiles(k$pts, k$margin, k$tiles, k$thick)
    owner <- vapply(seq_len(ncol(s$core)), function(t) in_core(k$pts, s$core[, t]),
                    logical(ncol(k$pts)))
    expect_true(all(rowSums(owner) == 1), label = nm)
    expect_identical(s$core_size, as.integer(colSums(owner)), label = nm)
    expect_identical(length(s$index), ncol(s$core))
    for (t in seq_along(s$index)) {
      grown <- which(colSums(k$pts >= s$core[1:3, t] - k$margin &
                               k$pts <= s$core[4:6, t] + k$margin) == 3)
      idx <- s$index[[t]]
      expect_false(is.unsorted(idx, strictly = TRUE))
      # beyond the grown core only the (at most four) spanning points
      expect_true(all(grown %in% idx), label = paste(nm, t))
      expect_lte(length(setdiff(idx, grown)), 4)
      # no core thinner than asked, measured on its points
      own <- k$pts[, owner[, t], drop = FALSE]
      lo <- pmax(s$core[1:3, t], apply(k$pts, 1, min))
      hi <- pmin(s$core[4:6, t], apply(k$pts, 1, max))
      cut_axes <- is.finite(s$core[1:3, t]) | is.finite(s$core[4:6, t])
      expect_true(all((hi - lo)[cut_axes] >= k$thick - 1e-12), label = paste(nm, t))
      expect_gt(ncol(own), 0)
    }
  }
  # the uniform cloud gets the tiles it asked for, about equally filled
  s <- split_tiles(cases$uniform$pts, 0.05, 7L, 0.05)
  expect_length(s$index, 7)
  expect_lt(max(s$core_size) / min(s$core_size), 1.2)
  # a core cannot be thinner than the cloud allows: one tile then
  expect_length(split_tiles(cases$uniform$pts, 0.6, 8L, 0.6)$index, 1)
})

test_that("owned shares of two tiles add up to the whole, without overlap", {
  set.seed(2)
  pts <- matrix(runif(3 * 1500), 3)
  alpha <- 0.1^2
  everything <- c(-Inf, -Inf, -Inf, Inf, Inf, Inf)
  whole <- alpha_tile(pts, alpha, as.double(seq_len(1500)), TRUE, everything)
  key <- function(r) {
    v <- rbind(r$vertices, r$vertex_labels)
    vapply(seq_len(ncol(v) / 3), function(f) {
      paste(sort(apply(v[, 3 * f - 2:0, drop = FALSE], 2, paste, collapse = ",")),
            collapse = "|")
    }, "")
  }
  # Each half computed on all the points: ownership alone splits the result.
  left <- alpha_tile(pts, alpha, as.double(seq_len(1500)), TRUE, c(-Inf, -Inf, -Inf, 0.5, Inf, Inf))
  right <- alpha_tile(pts, alpha, as.double(seq_len(1500)), TRUE, c(0.5, -Inf, -Inf, Inf, Inf, Inf))
  expect_setequal(c(key(left), key(right)), key(whole))
  expect_length(intersect(key(left), key(right)), 0)
  expect_equal(left$interior + right$interior, whole$interior, tolerance = 1e-12)
  # every owned triangle's smallest corner is in its core
  smallest_x <- function(v) {
    vapply(seq_len(ncol(v) / 3), function(f) {
      c3 <- v[, 3 * f - 2:0]
      c3[1, order(c3[1, ], c3[2, ], c3[3, ])[1]]
    }, 0)
  }
  expect_true(all(smallest_x(left$vertices) < 0.5))
  expect_true(all(smallest_x(right$vertices) >= 0.5))
  # the hull points of both halves are the cloud's hull vertices
  expect_setequal(apply(cbind(left$hull, right$hull), 2, paste, collapse = ","),
                  apply(whole$hull, 2, paste, collapse = ","))
})

test_that("exact small cases", {
  cube <- t(as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1))) + 0
  r <- alpha_tile(cube, 1, as.double(1:8), TRUE, c(-Inf, -Inf, -Inf, Inf, Inf, Inf))
  expect_identical(ncol(r$vertices), 36L)
  expect_equal(r$interior, 1, tolerance = 1e-15)
  expect_identical(ncol(r$hull), 8L)
  expect_equal(hull_volume(cube), 1, tolerance = 1e-15)
  tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
  expect_identical(hull_volume(tet), 1 / 6)
  # a core that holds none of the corners owns nothing
  none <- alpha_tile(cube, 1, as.double(1:8), TRUE, c(5, 5, 5, 6, 6, 6))
  expect_identical(dim(none$vertices), c(3L, 0L))
  expect_identical(none$interior, 0)
  # flat input: no triangles, no error, no warning
  flat <- rbind(runif(50), runif(50), 0)
  expect_silent(f <- alpha_tile(flat, 1, as.double(1:50), FALSE, c(-Inf, -Inf, -Inf, Inf, Inf, Inf)))
  expect_identical(ncol(f$vertices), 0L)
  expect_identical(hull_volume(flat), 0)
})

test_that("hull volume agrees with qhull", {
  skip_if_not_installed("geometry")
  set.seed(3)
  p <- matrix(rnorm(3 * 2000), 3)
  expect_equal(hull_volume(p), geometry::convhulln(t(p), options = "FA")$vol, tolerance = 1e-12)
})

test_that("tiles of a flat cloud with one point off it still span 3-D", {
  plate <- rbind(t(as.matrix(expand.grid(x = seq(0, 1, 0.1), y = seq(0, 1, 0.1)))), 0)
  pts <- cbind(plate, c(0.5, 0.5, 4))
  s <- split_tiles(pts, 0.2, 4L, 0.2)
  expect_gt(length(s$index), 1)
  apex <- ncol(pts)
  for (idx in s$index) expect_true(apex %in% idx)
})

test_that("bad arguments are refused", {
  p <- matrix(runif(30), 3)
  expect_error(split_tiles(p[1:2, ], 0.1, 2L, 0.1), "3 rows")
  expect_error(split_tiles(p, -1, 2L, 0.1), "margin")
  expect_error(split_tiles(p, 0.1, 0L, 0.1), "`tiles` must be a single whole number")
  expect_error(alpha_tile(p, 0.1, as.double(1:10), FALSE, c(0, 0, 0)), "6 bounds")
  q <- p
  q[2, 3] <- NA
  expect_error(split_tiles(q, 0.1, 2L, 0.1), "finite")
  expect_error(alpha_tile(q, 0.1, as.double(1:10), FALSE, rep(c(-Inf, Inf), each = 3)),
               "non-finite y coordinate")
})

test_that("indexed shares hold the written triangles, and join regular before singular", {
  set.seed(4)
  shell <- matrix(rnorm(3 * 2000), 3)
  shell <- sweep(shell, 2, sqrt(colSums(shell^2)), `/`) * (1 + rnorm(2000, sd = 0.02))
  lat <- t(as.matrix(expand.grid(x = 1:7, y = 1:7, z = 1:7))) + 0
  cases <- list(
    # singular triangles mixed with regular ones
    cube_small = list(pts = matrix(runif(3 * 2000), 3), alpha = 0.06^2, cut = 0.5),
    shell = list(pts = shell, alpha = 0.15^2, cut = 0),
    # ties everywhere; duplicates and missing labels share vertices
    lattice = list(pts = cbind(lat, lat[, 1:40]), alpha = 1, cut = 4,
                   labels = c(seq_len(ncol(lat)), rep(NA, 40)))
  )
  # A triangle as its corners (coordinates and label), from its smallest
  # corner on (keeping the orientation) or sorted.
  key <- function(v, l, oriented) {
    if (!length(l)) return(character(0))
    corner <- paste(v[1, ], v[2, ], v[3, ], l)
    vapply(seq_len(length(l) / 3), function(f) {
      c3 <- corner[3 * f - 2:0]
      first <- which.min(rank(c3, ties.method = "first"))
      paste(if (oriented) c3[(first + 0:2 - 1) %% 3 + 1] else sort(c3), collapse = "|")
    }, "")
  }
  # The regular triangles, then the singular ones; within each block the
  # order follows the triangulation's memory layout, which differs from
  # call to call, and so does the side a singular triangle faces.
  blocks <- function(v, l, regular) {
    r <- seq_len(3 * regular)
    list(regular = sort(key(v[, r, drop = FALSE], l[r], TRUE)),
         singular = sort(key(v[, -r, drop = FALSE], l[-r], FALSE)))
  }
  for (nm in names(cases)) {
    k <- cases[[nm]]
    labels <- if (is.null(k$labels)) as.double(seq_len(ncol(k$pts))) else as.double(k$labels)
    cores <- list(c(-Inf, -Inf, -Inf, k$cut, Inf, Inf), c(k$cut, -Inf, -Inf, Inf, Inf, Inf))
    written <- lapply(cores, function(cb) alpha_tile(k$pts, k$alpha, labels, TRUE, cb))
    shares <- lapply(cores, function(cb) alpha_tile_indexed(k$pts, k$alpha, labels, TRUE, cb))
    for (t in 1:2) {
      s <- shares[[t]]
      w <- written[[t]]
      # each vertex once and every one used
      expect_false(anyDuplicated(t(s$points)) > 0, label = nm)
      expect_setequal(s$corners, seq_len(ncol(s$points)) - 1L)
      expect_identical(blocks(s$points[, s$corners + 1L, drop = FALSE], s$labels[s$corners + 1L],
                              s$regular),
                       blocks(w$vertices, w$vertex_labels, w$regular), label = nm)
      expect_identical(s[c("regular", "interior")], w[c("regular", "interior")])
      expect_setequal(paste(s$hull[1, ], s$hull[2, ], s$hull[3, ]),
                      paste(w$hull[1, ], w$hull[2, ], w$hull[3, ]))
    }
    if (nm == "cube_small") {
      expect_gt(sum(vapply(shares, function(s) length(s$corners) / 3 - s$regular, 0)), 0,
                label = "singular triangles in the small cube")
    }
    # The join: both tiles' regular corners, then both tiles' singular ones.
    part <- function(s, regular) {
      r <- seq_len(3 * s$regular)
      i <- if (regular) s$corners[r] + 1L else s$corners[-r] + 1L
      list(v = s$points[, i, drop = FALSE], l = s$labels[i])
    }
    pieces <- c(lapply(shares, part, TRUE), lapply(shares, part, FALSE))
    joined <- join_tiles(shares)
    expect_identical(joined$vertices, do.call(cbind, lapply(pieces, `[[`, "v")), label = nm)
    expect_identical(joined$vertex_labels, unlist(lapply(pieces, `[[`, "l")), label = nm)
  }
  empty <- join_tiles(list())
  expect_identical(dim(empty$vertices), c(3L, 0L))
  expect_length(empty$vertex_labels, 0)
})

test_that("join_tiles() refuses malformed shares", {
  good <- alpha_tile_indexed(matrix(runif(300), 3), 0.3^2, as.double(1:100), FALSE,
                             rep(c(-Inf, Inf), each = 3))
  bad <- list(
    out_of_range = within(good, corners[1] <- ncol(points)),
    negative = within(good, corners[2] <- -1L),
    not_triples = within(good, corners <- corners[-1]),
    too_many_regular = within(good, regular <- length(corners) %/% 3L + 1L),
    short_labels = within(good, labels <- labels[-1])
  )
  for (nm in names(bad)) {
    expect_error(join_tiles(list(good, bad[[nm]])), "`parts\\[\\[2\\]\\]",
                 class = "tarnwick_error_argument", label = nm)
    # The routine itself refuses them too, naming the tile.
    expect_error(.Call(TarnwickGeometry:::`_TarnwickGeometry_join_tiles`, list(good, bad[[nm]])),
                 "tile 2", label = nm)
  }
  expect_error(join_tiles("no"), "list")
})

# ---- tiles on threads ----------------------------------------------------------

# The margin Tarnwick gives a tile (R/tiles.R: 2r, the label map's
# tolerance and the rounding).
tile_margin <- function(alpha, pts) {
  2 * sqrt(alpha) * (1 + 1e-9) + 2e-9 + 8 * .Machine$double.eps * max(abs(range(pts)))
}

# A cloud with its split, and the tiles as the store gives them: every
# tile's share read from a store, joined.
tiled_case <- function(pts, alpha, tiles, labels = as.double(seq_len(ncol(pts))),
                       sample = NULL) {
  margin <- tile_margin(alpha, pts)
  scan <- scan_points(pts, labels, 1e4)
  tree <- tile_tree(if (is.null(sample)) scan$sample else sample, margin, tiles, margin)
  store <- write_tile_store(pts, labels, tree, scan$lower, scan$upper, margin, tempfile())
  on.exit(unlink(store$path))
  shares <- lapply(seq_len(ncol(tree$core)), function(t) {
    alpha_tile_store(store, tile_runs(store, tree, t, margin), tree$core[, t], margin,
                     scan$span, alpha, TRUE)
  })
  joined <- join_tiles(shares)
  interior <- vapply(shares, `[[`, 0, "interior")
  hull <- do.call(cbind, lapply(shares, `[[`, "hull"))
  # The volumes ride on the vertices, as in the single call's result.
  if (length(joined$vertex_labels)) attr(joined$vertices, "volume") <- tile_volumes(interior, hull)
  list(pts = pts, labels = labels, alpha = alpha, tree = tree, margin = margin, scan = scan,
       store = c(joined, list(interior = interior, hull = hull)))
}

threaded <- function(case, threads, ...) {
  alpha_tiles(case$pts, case$labels, case$alpha, TRUE, case$tree, case$margin, case$scan$span,
              threads = threads, ...)
}

threaded_clouds <- function() {
  set.seed(41)
  lat <- t(as.matrix(expand.grid(x = 1:8, y = 1:8, z = 1:8))) + 0
  blobs <- cbind(matrix(rnorm(3 * 800, sd = 0.3), 3), matrix(rnorm(3 * 800, sd = 0.2), 3) + 3,
                 matrix(rnorm(3 * 400, sd = 0.5), 3) - 2)
  near <- lat[, seq(2, ncol(lat), by = 7)]
  near[1, ] <- near[1, ] - 5e-10
  dups <- cbind(lat, lat[, seq(1, ncol(lat), by = 3)], near)
  plate <- rbind(t(as.matrix(expand.grid(x = seq(0, 1, 0.04), y = seq(0, 1, 0.04)))), 0)
  u <- matrix(runif(3 * 3000), 3)
  list(
    uniform = list(pts = u, alpha = 0.06^2, tiles = 5),
    uniform_closed = list(pts = u, alpha = 0.2^2, tiles = 3),
    clustered = list(pts = blobs, alpha = 0.25^2, tiles = 6),
    lattice = list(pts = lat, alpha = 1, tiles = 4),
    # ties, exact duplicates and near-duplicates (labels matched within
    # 1e-9), some labels missing
    duplicates = list(pts = dups, alpha = 0.9^2, tiles = 4,
                      labels = replace(as.double(seq_len(ncol(dups))) * 3, c(5, 600), NA)),
    # tiles whose own points are flat: the apex spans them
    flat_tiles = list(pts = cbind(plate, c(0.5, 0.5, 2)), alpha = 0.05^2, tiles = 4),
    # a split made for a larger region: some tiles hold none of the points
    empty_tiles = list(pts = u * 0.5, alpha = 0.05^2, tiles = 6, sample = u * 2)
  )
}

test_that("tiles on threads are the store's tiles joined, bit for bit, with any threads", {
  cases <- threaded_clouds()
  for (nm in names(cases)) {
    k <- cases[[nm]]
    case <- tiled_case(k$pts, k$alpha, k$tiles,
                       if (is.null(k$labels)) as.double(seq_len(ncol(k$pts))) else k$labels,
                       k$sample)
    for (threads in c(1L, 3L)) {
      r <- threaded(case, threads)
      expect_identical(r, case$store, label = sprintf("%s, %d threads", nm, threads))
    }
    if (nm == "empty_tiles") {
      # Cores that hold none of the points own nothing.
      held <- vapply(seq_len(ncol(case$tree$core)), function(t) {
        core <- case$tree$core[, t]
        any(colSums(case$pts >= core[1:3] & case$pts < core[4:6]) == 3)
      }, NA)
      expect_true(any(!held))
    }
  }
  # An independent fact: the union of the tiles' triangles is the whole
  # cloud's boundary.
  k <- cases$uniform
  case <- tiled_case(k$pts, k$alpha, k$tiles)
  whole <- alpha_tile(k$pts, k$alpha, case$labels, TRUE, rep(c(-Inf, Inf), each = 3))
  key <- function(v) sort(vapply(seq_len(ncol(v) / 3), function(f) {
    paste(sort(apply(v[, 3 * f - 2:0, drop = FALSE], 2, paste, collapse = ",")), collapse = "|")
  }, ""))
  r <- threaded(case, 2L)
  expect_identical(key(r$vertices), key(whole$vertices))
  expect_equal(sum(r$interior), whole$interior, tolerance = 1e-12)
})

test_that("tiles on threads write the store's part files", {
  k <- threaded_clouds()$clustered
  case <- tiled_case(k$pts, k$alpha, k$tiles)
  n <- ncol(case$tree$core)
  dir <- scratch_dir()
  store <- write_tile_store(case$pts, case$labels, case$tree, case$scan$lower, case$scan$upper,
                            case$margin, file.path(dir, "store"))
  want <- lapply(seq_len(n), function(t) {
    alpha_tile_store(store, tile_runs(store, case$tree, t, case$margin), case$tree$core[, t],
                     case$margin, case$scan$span, case$alpha, TRUE,
                     part = file.path(dir, sprintf("store-%d", t)))
  })
  got <- threaded(case, 3L, parts = file.path(dir, sprintf("threads-%d", seq_len(n))))
  bytes <- function(f) readBin(f, "raw", file.size(f))
  for (t in seq_len(n)) {
    expect_identical(got[[t]][names(got[[t]]) != "part"], want[[t]][names(want[[t]]) != "part"])
    expect_identical(bytes(got[[t]]$part), bytes(want[[t]]$part))
  }
  joined <- threaded(case, 2L)
  attr(joined$vertices, "volume") <- NULL
  expect_identical(join_parts(vapply(got, `[[`, "", "part")), joined[c("vertices", "vertex_labels")])
})

test_that("tiles on threads report each tile done and refuse bad arguments", {
  k <- threaded_clouds()$uniform
  case <- tiled_case(k$pts, k$alpha, k$tiles)
  n <- ncol(case$tree$core)
  done <- 0
  threaded(case, 2L, progress = function(amount) done <<- done + amount)
  expect_identical(done, as.double(n))
  run <- function(...) {
    a <- list(points = case$pts, labels = case$labels, alpha = case$alpha, volume = TRUE,
              tree = case$tree, margin = case$margin, span = case$scan$span, threads = 2L)
    b <- list(...)
    a[names(b)] <- b
    do.call(alpha_tiles, a)
  }
  span <- case$scan$span
  moved <- span
  moved[1, 1] <- moved[1, 1] + 1
  bad <- list(
    list(list(threads = 0), "`threads` must be a single whole number from 1"),
    list(list(threads = 2.5), "`threads`"),
    list(list(threads = NA), "`threads`"),
    list(list(parts = c("a", "b")), sprintf("one part file per tile \\(%d\\), not 2", n)),
    list(list(parts = rep(NA_character_, n)), "`parts`"),
    list(list(span = span[1:3, , drop = FALSE]), "`span` must be the `span`"),
    list(list(span = moved), "the spanning points are not columns of the points"),
    list(list(labels = case$labels[-1]), "one value per point"),
    list(list(margin = -1), "`margin`"),
    list(list(alpha = Inf), "`alpha`"),
    list(list(tree = list(nodes = 1)), "`tree` must be a tile_tree\\(\\) result"),
    list(list(progress = "yes"), "`progress` must be NULL or a function")
  )
  for (b in bad) {
    expect_error(do.call(run, b[[1]]), b[[2]], class = "tarnwick_error_argument", info = b[[2]])
  }
  p <- case$pts
  p[3, 17] <- NaN
  expect_error(run(points = p), "point 17 .* non-finite z", class = "tarnwick_error_argument")
})

test_that("the first failing tile is the call's error, whatever the threads", {
  k <- threaded_clouds()$uniform
  case <- tiled_case(k$pts, k$alpha, k$tiles)
  n <- ncol(case$tree$core)
  dir <- scratch_dir()
  # Tiles 2 and the last cannot write their parts.
  parts <- file.path(dir, sprintf("p-%d", seq_len(n)))
  parts[c(2, n)] <- file.path(dir, "no", c("a", "b"))
  for (threads in c(1L, 4L)) {
    expect_error(threaded(case, threads, parts = parts), "^tile 2: cannot write .*no/a",
                 class = "tarnwick_error_file")
  }
  expect_identical(TarnwickGeometry:::threads_running(), 0L)
})

test_that("the joined tiles' volumes: the interiors summed, the hull's volume less them", {
  # A cube of side 2 (volume 8) as the tiles' hull points.
  cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1))) * 2
  expect_equal(tile_volumes(c(1, 2), cube), c(exterior = 5, interior = 3), tolerance = 1e-12)
  # Summed as sum() sums them.
  x <- c(0.1, 0.2, 0.3, 1e-17, 5)
  expect_identical(tile_volumes(x, cube)[["interior"]], sum(x))
  # Rounding never makes the exterior negative; overflow to Inf of both
  # leaves it unknown, of the hull alone infinite.
  expect_identical(tile_volumes(8 + 1e-12, cube)[["exterior"]], 0)
  big <- cube * 5e102
  expect_identical(tile_volumes(1, big), c(exterior = Inf, interior = 1))
  expect_identical(tile_volumes(Inf, big), c(exterior = NA_real_, interior = Inf))
  expect_identical(tile_volumes(numeric(0), matrix(0, 3, 0)), c(exterior = 0, interior = 0))
  expect_error(tile_volumes(-1, cube), "`interior`", class = "tarnwick_error_argument")
  expect_error(tile_volumes(1, cube[1:2, ]), "`hull`", class = "tarnwick_error_argument")
})
