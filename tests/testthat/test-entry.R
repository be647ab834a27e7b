test_that("the routine is registered alone, with four arguments", {
  routines <- getDLLRegisteredRoutines("Tarnwick")
  expect_equal(names(routines$.Call), "_Tarnwick_FAS_cpp_with_labels")
  expect_equal(routines$.Call[[1]]$numParameters, 4L)
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
})

test_that("bad arguments fail with the converter's class and message", {
  tet <- unit_tet()
  nc <- "Rcpp::not_compatible"
  cases <- list(
    list(tet, 1, 1:4, c(TRUE, TRUE), nc, "Expecting a single value: [extent=2]."),
    list(tet, 1, 1:4, logical(0), nc, "Expecting a single value: [extent=0]."),
    list(tet, 1, 1:4, NULL, nc, "Expecting a single value: [extent=0]."),
    list(tet, 1, 1:4, "yes", nc, "Not compatible with requested type: [type=character; target=logical]."),
    list(tet, 1, 1:4, list(TRUE), nc, "Not compatible with requested type: [type=list; target=logical]."),
    list(tet, 1, NULL, TRUE, nc, "Not compatible with requested type: [type=NULL; target=double]."),
    list(tet, 1, letters[1:4], TRUE, nc, "Not compatible with requested type: [type=character; target=double]."),
    list(tet, 1, as.list(1:4), TRUE, nc, "Not compatible with requested type: [type=list; target=double]."),
    list(tet, numeric(0), 1:4, TRUE, nc, "Expecting a single value: [extent=0]."),
    list(tet, c(1, 2), 1:4, TRUE, nc, "Expecting a single value: [extent=2]."),
    list(tet, "1", 1:4, TRUE, nc, "Not compatible with requested type: [type=character; target=double]."),
    list(tet, sum, 1:4, TRUE, nc, "Not compatible with requested type: [type=builtin; target=double]."),
    list(c(tet), 1, 1:4, TRUE, "Rcpp::not_a_matrix", "Not a matrix."),
    list(array(c(tet, tet), c(3, 4, 2)), 1, 1:4, TRUE, "Rcpp::not_a_matrix", "Not a matrix."),
    list(matrix("0", 3, 4), 1, 1:4, TRUE, nc, "Not compatible with requested type: [type=character; target=double]."),
    list(NULL, 1, 1:4, TRUE, nc, "Not compatible with requested type: [type=NULL; target=double]."),
    list(tet[1:2, ], 1, 1:4, TRUE, "Rcpp::index_out_of_bounds", "Index out of bounds: [index=2; extent=2]."),
    list(tet[0, ], 1, 1:4, TRUE, "Rcpp::index_out_of_bounds", "Index out of bounds: [index=2; extent=0]."),
    # several bad arguments: the last argument is converted first
    list(c(tet), "a", NULL, c(TRUE, FALSE), nc, "Expecting a single value: [extent=2]."),
    list(c(tet), "a", NULL, TRUE, nc, "Not compatible with requested type: [type=NULL; target=double]."),
    list(c(tet), "a", 1:4, TRUE, nc, "Not compatible with requested type: [type=character; target=double].")
  )
  for (k in seq_along(cases)) {
    cs <- cases[[k]]
    err <- tryCatch(.Call(Tarnwick:::`_Tarnwick_FAS_cpp_with_labels`, cs[[1]], cs[[2]], cs[[3]], cs[[4]]),
                    error = identity)
    expect_s3_class(err, "error")
    expect_identical(class(err), c(cs[[5]], "C++Error", "error", "condition"), info = paste("case", k))
    expect_identical(conditionMessage(err), cs[[6]], info = paste("case", k))
  }
})

test_that("the volume flag counts NA and any non-zero value as true", {
  tet <- unit_tet()
  flags <- list(NA, TRUE, 1L, 2.5, -1, as.raw(1), 1i, FALSE, 0L, 0, as.raw(0), 0i)
  expected <- c(rep(TRUE, 7), rep(FALSE, 5))
  got <- vapply(flags, function(fl) !is.null(attr(fas(tet, 1, 1:4, fl)$vertices, "volume")), NA)
  expect_identical(got, expected)
})

test_that("integer, logical and complex inputs are coerced to double", {
  tet <- unit_tet()
  ref <- fas(tet, 1, c(10, 20, 30, 40))
  storage.mode(tet) <- "integer"
  expect_identical(fas(tet, 1L, c(10L, 20L, 30L, 40L)), ref)
  expect_identical(fas(tet == 1, TRUE, c(10, 20, 30, 40)), ref)
  expect_identical(fas(tet + 0i, 1 + 0i, c(10, 20, 30, 40) + 0i), ref)
})

test_that("non-finite coordinates and alpha are refused before any geometry", {
  cases <- expand.grid(row = 1:3, value = c(NA, NaN, Inf, -Inf))
  for (k in seq_len(nrow(cases))) {
    pts <- cbind(unit_tet(), c(0.2, 0.2, 0.2))
    pts[cases$row[k], 5] <- cases$value[k]
    err <- tryCatch(fas(pts, 1), error = identity)
    expect_identical(class(err), c("std::invalid_argument", "C++Error", "error", "condition"))
    expect_match(conditionMessage(err), sprintf("^point 5 .*non-finite %s coordinate \\(%s\\)",
                                                c("x", "y", "z")[cases$row[k]],
                                                c("NA", "NaN", "Inf", "-Inf")[ceiling(k / 3)]))
  }
  # a fourth row is never looked at
  pts <- rbind(unit_tet(), NaN)
  expect_length(fas(pts, 1)$vertex_labels, 12)

  for (a in c(NA, NaN, Inf, -Inf)) {
    err <- tryCatch(fas(unit_tet(), a), error = identity)
    expect_s3_class(err, "std::invalid_argument")
    expect_match(conditionMessage(err), "^alpha is (NA|NaN|Inf|-Inf); it must be a finite number")
  }
})

test_that("the unit tetrahedron gives its exact boundary at each alpha", {
  tet <- unit_tet()
  centroid <- rowMeans(tet)
  hull <- triangle_keys(cbind(tet[, c(1, 2, 3)], tet[, c(1, 2, 4)], tet[, c(1, 3, 4)], tet[, c(2, 3, 4)]))
  planes <- hull[1:3] # the triangles in the coordinate planes

  for (a in c(0.75, 0.76, 1, 1e300)) {
    v <- fas(tet, a)$vertices
    expect_identical(dim(v), c(3L, 12L))
    expect_setequal(triangle_keys(v), hull)
    n <- normals(v)
    mid <- (v[, seq(1, 12, 3)] + v[, seq(2, 12, 3)] + v[, seq(3, 12, 3)]) / 3
    expect_true(all(colSums(n * (mid - centroid)) > 0))
    f0 <- which(vapply(1:4, function(f) all(v[3, 3 * f - 2:0] == 0), NA))
    expect_length(f0, 1)
    expect_lt(n[3, f0], 0)
    expect_closed_oriented(v)
  }
  for (a in c(0.5, 0.6, 0.7499999)) {
    v <- fas(tet, a)$vertices
    expect_identical(dim(v), c(3L, 9L))
    expect_setequal(triangle_keys(v), planes)
  }
  for (a in c(0.4999999, 0.1, 0, -1, -1e300)) {
    expect_warning(r <- fas(tet, a), "^No facets found in alpha shape$")
    expect_identical(dim(r$vertices), c(3L, 0L))
    expect_identical(r$vertex_labels, numeric(0))
  }
})

test_that("extra rows and duplicate columns change nothing", {
  tet <- unit_tet()
  for (a in c(1, 0.6)) {
    ref <- fas(tet, a)$vertices
    extra <- fas(rbind(tet, c(5, -1e300, NaN, 7), 1), a)$vertices
    dup <- fas(cbind(tet, tet[, 2], tet[, 4], tet[, 2]), a, 1:7)$vertices
    expect_setequal(triangle_keys(extra), triangle_keys(ref))
    expect_setequal(triangle_keys(dup), triangle_keys(ref))
    # regular triangles keep their orientation too
    if (a >= 0.75) expect_setequal(oriented_keys(extra), oriented_keys(ref))
  }
})

test_that("degenerate inputs give the empty result with one warning", {
  cases <- list(
    "0 x 0" = matrix(numeric(0), 0, 0),
    "5 x 0" = matrix(numeric(0), 5, 0),
    "1 point" = matrix(c(1, 2, 3)),
    "2 points" = cbind(c(0, 0, 0), c(1, 1, 1)),
    "identical points" = matrix(c(1, 2, 3), 3, 10),
    "collinear" = rbind(1:10, 2 * (1:10), -(1:10)),
    "3 points" = unit_tet()[, 1:3],
    "coplanar grid" = rbind(t(as.matrix(expand.grid(1:5, 1:5))), 0),
    "tilted plane" = local({ g <- t(as.matrix(expand.grid(1:4, 1:4))); rbind(g, g[1, ] + g[2, ]) })
  )
  for (nm in names(cases)) {
    pts <- cases[[nm]]
    got <- with_warnings(fas(pts, 1e6, seq_len(ncol(pts)), TRUE))
    expect_identical(got$warnings, "No facets found in alpha shape", info = nm)
    expect_identical(dim(got$value$vertices), c(3L, 0L), info = nm)
    expect_null(attr(got$value$vertices, "volume"))
    expect_identical(got$value$vertex_labels, numeric(0), info = nm)
    expect_identical(names(got$value), c("vertices", "vertex_labels"))
  }
  # no column, so no label is read: even a length-0 label vector is fine
  got <- with_warnings(fas(matrix(numeric(0), 3, 0), 1, numeric(0)))
  expect_identical(got$warnings, "No facets found in alpha shape")
})

test_that("at a large alpha the triangles are the convex hull's, facing out", {
  set.seed(42)
  for (n in c(8, 50, 400)) {
    pts <- matrix(rnorm(3 * n), 3)
    res <- fas(pts, .Machine$double.xmax)
    v <- res$vertices
    # corners are input columns, bit for bit
    expect_false(anyNA(corner_columns(v, pts)))
    # every input point lies on the inner side of every triangle's plane
    n_out <- normals(v)
    a <- v[, seq(1, ncol(v), 3), drop = FALSE]
    side <- crossprod(n_out, pts) - matrix(colSums(n_out * a), ncol(a), n)
    expect_true(all(side <= 1e-12 * max(abs(side))))
    expect_closed_oriented(v)
    if (requireNamespace("geometry", quietly = TRUE)) {
      hull <- geometry::convhulln(t(pts))
      hv <- apply(hull, 1, function(f) pts[, f])
      expect_setequal(triangle_keys(matrix(hv, 3)), triangle_keys(v))
    }
  }
})
