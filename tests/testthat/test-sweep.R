# A sweep builds one triangulation for all values: each hull must hold the
# same triangles (with the same labels) and volumes as a single call.
test_that("a sweep's hulls equal single calls, as triangle sets", {
  set.seed(11)
  p <- matrix(runif(3 * 400), ncol = 3)
  radii <- c(0.12, 0.05, 0.3, 10)
  sw <- alpha_hull(p, radius = radii, volume = TRUE)
  expect_s3_class(sw, "alpha_hull_sweep")
  expect_length(sw, length(radii))
  labelled <- function(h) {
    sort(paste(triangle_keys(h$vertices),
               vapply(split(h$vertex_labels, rep(seq_len(length(h$vertex_labels) / 3), each = 3)),
                      function(l) paste(sort(l), collapse = ","), "")))
  }
  for (k in seq_along(radii)) {
    one <- alpha_hull(p, radius = radii[k], volume = TRUE)
    expect_identical(sw[[k]]$alpha, one$alpha)
    expect_identical(labelled(sw[[k]]), labelled(one))
    expect_equal(sw[[k]]$volume, one$volume)
  }
  tab <- summary(sw)
  expect_s3_class(tab, "summary.alpha_hull_sweep")
  expect_identical(tab$radius, sqrt(radii^2))
  expect_identical(tab$triangles, vapply(sw, function(h) ncol(h$vertices) %/% 3L, 0L))
  expect_identical(tab$closed[4], TRUE)  # the convex hull
  expect_output(print(sw), "4 hulls")
  expect_output(print(tab), "pieces")
  expect_s3_class(sw[2:3], "alpha_hull_sweep")
  # Each hull of a sweep answers inside() and pieces() as a single call does.
  q <- rbind(c(0.5, 0.5, 0.5), c(0.1, 0.9, 0.2), c(3, 3, 3))
  expect_identical(inside(sw[[3]], q), inside(alpha_hull(p, radius = radii[3]), q))
  expect_identical(pieces(sw[[3]])$triangles, pieces(alpha_hull(p, radius = radii[3]))$triangles)
})

test_that("sweep arguments: alpha vectors, bad values, empty shapes", {
  p <- torus_points(300)
  sw <- alpha_hull(p, alpha = c(0.1, 0.2))
  expect_identical(vapply(sw, `[[`, 0, "alpha"), c(0.1, 0.2))
  expect_error(alpha_hull(p, radius = c(0.1, NA)), class = "tarnwick_error_argument")
  expect_error(alpha_hull(p, alpha = c(0.1, -1)), class = "tarnwick_error_argument")
  expect_warning(sw <- alpha_hull(p, alpha = c(0, 0.2)), "No facets found in alpha shape")
  expect_identical(ncol(sw[[1]]$vertices), 0L)
})

# A sweep classifies the one triangulation itself: each cell and facet is
# ranked once against the sorted values. CGAL's fixed-alpha shape at each
# value, built the way the single call once built it, must give the very
# same results: the triangles in the same order, each with the same corner
# order, the same labels and the same volumes. So must separate single
# calls, whose triangulations fill alike and list their facets alike, and
# the warnings.
test_that("a sweep gives what the single call's shape gives, bit for bit", {
  set.seed(5)
  cube <- matrix(runif(3 * 300), ncol = 3)
  shell <- matrix(rnorm(3 * 400), ncol = 3)
  shell <- shell / sqrt(rowSums(shell^2)) * (1 + rnorm(400, sd = 0.02))
  # Cospherical cells everywhere, with squared radii 0.25, 0.5 and 0.75
  # exactly on the values.
  lattice <- as.matrix(expand.grid(0:3, 0:3, 0:3))
  # Repeated points, and points closer than the labels' tolerance.
  doubled <- rbind(cube[1:120, ], cube[1:30, ], cube[31:40, ] + 1e-12)
  cases <- list(
    list(name = "uniform cube", p = cube, alpha = c(0.2, 0.05, 0.1, 0.05, 0.12, 3)^2),
    list(name = "noisy shell", p = shell, alpha = c(0.3, 0.15, 0.2, 0.5, 0.15, 0.25)^2),
    list(name = "lattice", p = lattice,
         alpha = c(0.75, 0.5, 0.25, 0.75, 0.75 - 1e-12, 0.5 + 1e-12, 0.3, 30)),
    list(name = "duplicates", p = doubled, alpha = c(0.15, 0.3, 0.1)^2),
    list(name = "flat", p = cbind(cube[, 1:2], 0), alpha = c(0.1, 1)),
    list(name = "three points", p = cube[1:3, ], alpha = c(1, 2)),
    list(name = "tetrahedron", p = rbind(diag(3), 0), alpha = c(1, 0.3, 0.6)),  # one solid, none, singular
    list(name = "no facets", p = cube, alpha = c(1e-8, 0, 0.2^2))
  )
  for (case in cases) {
    labels <- as.double(rev(seq_len(nrow(case$p))))
    ran <- with_warnings(
      TarnwickGeometry::alpha_sweep(t(case$p), case$alpha, labels, TRUE, reference = TRUE))
    sw <- ran$value
    ref <- attr(sw, "reference")
    attributes(sw) <- NULL
    expect_identical(sw, ref, info = case$name)

    hulls <- with_warnings(alpha_hull(case$p, alpha = case$alpha, labels = labels,
                                      volume = TRUE))
    singles <- lapply(case$alpha, function(a) {
      with_warnings(suppressMessages(alpha_hull(case$p, alpha = a, labels = labels,
                                                volume = TRUE)))
    })
    # The same warnings; those about labels (a check of alpha_hull()'s)
    # come after the sweep's own.
    expect_identical(sort(hulls$warnings), sort(unlist(lapply(singles, `[[`, "warnings"))),
                     info = case$name)
    # The routine's warnings, each "No facets" one with its hint.
    expect_identical(ran$warnings,
                     sub("\n.*", "", grep("carry the label of another", hulls$warnings,
                                          value = TRUE, invert = TRUE)), info = case$name)
    for (k in seq_along(case$alpha)) {
      one <- singles[[k]]$value
      h <- hulls$value[[k]]
      info <- paste(case$name, "at alpha", case$alpha[k])
      expect_identical(unclass(h), unclass(one), info = info)
    }
  }
})
