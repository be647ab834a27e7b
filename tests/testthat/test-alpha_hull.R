cube_df <- function() expand.grid(x = 0:1, y = 0:1, z = 0:1)

test_that("bad arguments are refused in R with a message that says what to do", {
  ok <- as.matrix(cube_df())
  with_na <- ok; with_na[2, 1] <- NA; with_na[5, 3] <- Inf; with_na[7, 2] <- NaN
  many_bad <- rbind(ok, ok); many_bad[1:10, 2] <- NA
  chr_df <- data.frame(x = 1:4, y = 1:4, z = letters[1:4])
  cases <- list(
    list(list(matrix(letters[1:12], 4), alpha = 1), "must be numeric, not a character"),
    list(list(ok[, 1:2], alpha = 1), "at least 3 columns .* not 2"),
    list(list(list(1, 2, 3), alpha = 1), "numeric matrix or a data frame"),
    list(list(1:9, alpha = 1), "matrix\\(points, ncol = 3, byrow = TRUE\\)"),
    list(list(chr_df, alpha = 1), "`z` of `points` must be numeric"),
    list(list(data.frame(a = 1:3, b = 1:3, c = letters[1:3]), alpha = 1),
         "at least 3 numeric columns; it has 2"),
    list(list(with_na, alpha = 1), "in 3 rows: 2, 5, 7\\."),
    list(list(many_bad, alpha = 1), "in 10 rows: 1, 2, 3, 4, 5, \\.\\.\\."),
    list(list(ok), "give `alpha`"),
    list(list(ok, alpha = 1, radius = 1), "only one of `alpha` and `radius`"),
    list(list(ok, alpha = NA_real_), "`alpha` is NA"),
    list(list(ok, alpha = NaN), "`alpha` is NaN"),
    list(list(ok, alpha = -1), "`alpha` must be >= 0"),
    list(list(ok, alpha = numeric(0)), "single number, not double of length 0"),
    list(list(ok, alpha = c(1, NA)), "`alpha` is NA"),
    list(list(ok, radius = "automatic"), "single number, not character"),
    list(list(ok, alpha = "1"), "single number, not character"),
    list(list(ok, alpha = Inf), "finite.*double.xmax"),
    list(list(ok, radius = -0.5), "`radius` must be >= 0"),
    list(list(ok, radius = 1e200), "too large"),
    list(list(ok, alpha = 1, labels = 1:3), "one value per point \\(8\\), not 3"),
    list(list(ok, alpha = 1, labels = letters[1:8]), "numeric vector, not character"),
    list(list(ok, alpha = 1, labels = factor(1:8)), "as.integer\\(factor"),
    list(list(ok, alpha = 1, volume = NA), "`volume` must be TRUE or FALSE"),
    list(list(ok, alpha = 1, volume = "yes"), "`volume` must be TRUE or FALSE")
  )
  for (case in cases) {
    err <- expect_error(do.call(alpha_hull, case[[1]]), case[[2]],
                        class = "tarnwick_error_argument")
    # Raised by the R layer: no internal call is shown.
    expect_null(conditionCall(err))
  }
  expect_error(alpha_hull(with_na, alpha = 1), class = "tarnwick_error_non_finite")
})

test_that("matrix, integer, wider and data-frame inputs give the same surface", {
  p <- ball_cloud(80)
  ref <- alpha_hull(p, alpha = 0.3)
  expect_gt(ncol(ref$vertices), 0)
  df_named <- data.frame(id = letters[seq_len(80) %% 26 + 1], z = p[, 3], y = p[, 2],
                         x = p[, 1])
  # Exactly three numeric columns; with a fourth the choice is left to the
  # caller, in a data frame as in a matrix (test-checks.R).
  df_unnamed <- data.frame(tag = "a", a = p[, 1], b = p[, 2], c = p[, 3])
  variants <- list(
    df_named = df_named,
    df_unnamed = df_unnamed,
    wider_named = cbind(id = 99, `colnames<-`(p, c("x", "y", "z"))),
    named_matrix = `colnames<-`(p, c("x", "y", "z"))
  )
  for (nm in names(variants)) {
    res <- alpha_hull(variants[[nm]], alpha = 0.3)
    # unoriented: a singular triangle's side can differ between calls
    expect_setequal(triangle_keys(res$vertices), triangle_keys(ref$vertices))
    expect_equal(res$vertex_labels, as.double(corner_columns(res$vertices, t(p))))
  }
  grid <- as.matrix(cube_df())
  storage.mode(grid) <- "integer"
  expect_setequal(oriented_keys(alpha_hull(grid, alpha = 10)$vertices),
                  oriented_keys(alpha_hull(cube_df(), alpha = 10)$vertices))
})

test_that("labels default to the row index and user labels pass through", {
  p <- ball_cloud(60, seed = 11)
  h <- alpha_hull(p, radius = 0.6)
  # Every corner is the input row its label names, bit for bit.
  expect_identical(t(p[h$vertex_labels, ]), h$vertices)
  expect_true(all(h$vertex_labels %in% seq_len(60)))

  lab <- 1000 + 2 * seq_len(60)
  lab[c(3, 9)] <- NA
  u <- alpha_hull(p, radius = 0.6, labels = lab)
  rows <- corner_columns(u$vertices, t(p))
  expect_identical(u$vertex_labels, lab[rows])
})

test_that("radius is the square root of alpha", {
  p <- ball_cloud(70, seed = 5)
  a <- alpha_hull(p, alpha = 0.25)
  r <- alpha_hull(p, radius = 0.5)
  expect_identical(r$alpha, 0.25)
  expect_setequal(triangle_keys(r$vertices), triangle_keys(a$vertices))
})

test_that("the result keeps triangles, labels, volumes, alpha and the point count", {
  h <- alpha_hull(cube_df(), alpha = 10, volume = TRUE)
  expect_s3_class(h, "alpha_hull")
  expect_equal(dim(h$vertices), c(3L, 36L))
  expect_length(h$vertex_labels, 36L)
  expect_equal(h$volume, c(exterior = 0, interior = 1))
  expect_identical(h$alpha, 10)
  expect_identical(h$n_points, 8L)
  expect_null(alpha_hull(cube_df(), alpha = 10)$volume)

  skip_if_not_installed("geometry")
  p <- ball_cloud(150, seed = 8)
  big <- alpha_hull(p, alpha = 1e6, volume = TRUE)
  expect_equal(big$volume[["interior"]], hull_volume(t(p)), tolerance = 1e-9)
})

test_that("a flat cloud gives the routine's warning and an empty result", {
  flat <- cbind(x = c(0, 1, 0, 1, 0.5), y = c(0, 0, 1, 1, 0.5), z = 0)
  expect_warning(h <- alpha_hull(flat, alpha = 1), "No facets found in alpha shape")
  expect_equal(dim(h$vertices), c(3L, 0L))
  s <- summary(h)
  expect_identical(s$triangles, 0L)
  expect_identical(s$vertices, 0L)
  expect_false(s$closed)
  expect_identical(s$components, 0L)
  expect_identical(s$area, 0)
  expect_output(print(h), "0 triangles from 5 points")
})

test_that("summary of known shapes: one cube, two separate cubes", {
  s <- summary(alpha_hull(cube_df(), alpha = 10, volume = TRUE))
  expect_identical(s$triangles, 12L)
  expect_identical(s$vertices, 8L)
  expect_equal(s$area, 6)
  expect_true(s$closed)
  expect_true(s$oriented)
  expect_identical(s$components, 1L)
  expect_identical(s$nonmanifold_edges, 0L)
  expect_identical(s$boundary_edges, 0L)
  expect_equal(s$volume[["interior"]], 1)
  out <- capture.output(print(s))
  expect_match(out, "^  triangles +12$", all = FALSE)
  expect_match(out, "^  closed +yes$", all = FALSE)
  expect_match(out, "^  interior volume +1$", all = FALSE)

  two <- rbind(cube_df(), cube_df() + 10)
  s2 <- summary(alpha_hull(two, alpha = 3, volume = TRUE))
  expect_identical(s2$triangles, 24L)
  expect_identical(s2$components, 2L)
  expect_equal(s2$area, 12)
  expect_equal(s2$volume[["interior"]], 2)
  expect_true(s2$closed)
})

test_that("print is one short paragraph with the counts", {
  h <- alpha_hull(cube_df(), radius = 2, volume = TRUE)
  out <- capture.output(print(h))
  expect_lte(length(out), 4)
  expect_match(out[1], "12 triangles from 8 points at alpha = 4 \\(radius 2\\)")
  expect_match(out, "interior 1, exterior 0", all = FALSE)
  capture.output(shown <- withVisible(print(h)))
  expect_false(shown$visible)
  expect_identical(shown$value, h)
})

test_that("torus_points is reproducible, on the torus and leaves the RNG alone", {
  set.seed(42); before <- runif(3)
  set.seed(42); p <- torus_points(300, seed = 7); after <- runif(3)
  expect_identical(before, after)
  expect_identical(p, torus_points(300, seed = 7))
  expect_false(identical(p, torus_points(300, seed = 8)))
  expect_equal(dim(p), c(300L, 3L))
  expect_identical(colnames(p), c("x", "y", "z"))

  exact <- torus_points(500, seed = 2, R = 2, r = 0.5, noise = 0)
  tube_dist <- sqrt((sqrt(exact[, 1]^2 + exact[, 2]^2) - 2)^2 + exact[, 3]^2)
  expect_equal(tube_dist, rep(0.5, 500), tolerance = 1e-12)
  # Even by area: the outer half (x^2 + y^2 > R^2) carries more points than
  # the inner half in the ratio of their areas, (pi R + 2 r) / (pi R - 2 r).
  big <- torus_points(20000, seed = 3, R = 1, r = 0.5, noise = 0)
  outer <- mean(rowSums(big[, 1:2]^2) > 1)
  expect_equal(outer, (pi + 1) / (2 * pi), tolerance = 0.03)

  expect_error(torus_points(10, R = 1, r = 2), "smaller than `R`", class = "tarnwick_error")
  expect_error(torus_points(-1), "`n`", class = "tarnwick_error")
})

test_that("a positional second argument is alpha, and print shows both alpha and radius", {
  p <- ball_cloud(60, seed = 9)
  pos <- alpha_hull(p, 0.25)
  expect_identical(pos$alpha, 0.25)
  expect_setequal(triangle_keys(pos$vertices),
                  triangle_keys(alpha_hull(p, radius = 0.5)$vertices))
  expect_match(capture.output(print(pos))[1], "at alpha = 0.25 \\(radius 0.5\\)")
  expect_match(capture.output(print(summary(pos)))[1], "at alpha = 0.25 \\(radius 0.5\\)")
})

# The routine ranks the Delaunay triangulation's cells and facets at alpha
# instead of building CGAL's fixed-alpha shape. The shape, kept in the
# companion as a reference, must give the very same result: the same
# triangles in the same order, each with the same corner order (so the
# same facing), the same labels, the same volumes bit for bit, and the same
# warnings.
test_that("the routine gives exactly what CGAL's fixed-alpha shape gives", {
  set.seed(31)
  uniform <- matrix(runif(3 * 2000), 3)
  clustered <- do.call(cbind, lapply(1:5, function(k) {
    matrix(rnorm(3 * 300, mean = runif(3), sd = 0.03), 3)
  }))
  lattice <- t(as.matrix(expand.grid(0:5, 0:5, 0:5))) * 1
  # Every integer point at squared distance 101 from the origin: exactly
  # cospherical, and every cell of the hull has the same circumsphere.
  g <- as.matrix(expand.grid(-10:10, -10:10, -10:10))
  sphere <- t(g[rowSums(g^2) == 101, ]) * 1
  duplicates <- cbind(uniform[, 1:300], uniform[, 1:60], uniform[, 61:80] + 1e-12)
  flat <- rbind(uniform[1:2, 1:200], 0)
  line <- rbind(1:50, 2 * (1:50), 3) * 1
  clouds <- list(uniform = uniform, clustered = clustered, lattice = lattice,
                 sphere = sphere, duplicates = duplicates, flat = flat, line = line)
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  if (file.exists(path)) clouds$bunny <- t(as.matrix(utils::read.table(path, skip = 1)))
  for (name in names(clouds)) {
    p <- clouds[[name]]
    spacing <- stats::median(TarnwickGeometry::nn_distance(p))
    # Values where cells and facets enter, exactly as the spectrum rounds
    # them, and between them: alpha 0, tiny, huge, and a few spacings.
    spectrum <- suppressWarnings(alpha_spectrum(t(p))$alpha)
    at <- if (length(spectrum)) {
      spectrum[unique(round(seq(1, length(spectrum), length.out = 6)))]
    }
    alphas <- c(0, 1e-300, .Machine$double.xmax, (c(1, 2, 3, 6) * spacing)^2, at)
    labels <- rev(as.double(seq_len(ncol(p))))
    for (a in alphas) {
      new <- with_warnings(fas(p, a, labels, TRUE))
      old <- with_warnings(TarnwickGeometry:::fixed_alpha_reference(p, a, labels, TRUE))
      expect_identical(new, old, info = paste(name, "at alpha", format(a, digits = 17)))
    }
  }
  # Without volumes, and with labels missing at the end.
  expect_identical(with_warnings(fas(uniform, 0.01, 1:1990)),
                   with_warnings(TarnwickGeometry:::fixed_alpha_reference(uniform, 0.01, 1:1990)))
})

# The triangulation's containers fill alike in every call, and the facets
# are listed by the cells' places in them, not by where the allocator put
# them: two calls give the same list, whatever ran in between.
test_that("two identical calls list the same triangles in the same order", {
  set.seed(32)
  p <- matrix(runif(3 * 3000), 3)
  first <- fas(p, 0.004, volume = TRUE)
  junk <- lapply(1:20, function(k) fas(matrix(runif(3 * 500 * k), 3), 0.01))
  expect_identical(fas(p, 0.004, volume = TRUE), first)
})
