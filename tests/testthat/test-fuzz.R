# Random R objects for each of the four arguments of the native routine.
# Whatever they are, the call must end in an R error, warnings or a valid
# result; it runs in a child R process so that a crash fails this test
# instead of killing the test runner.

fuzz_native_routine <- function(lib, calls, seed, progress) {
  .libPaths(lib)
  routine <- Tarnwick:::`_Tarnwick_FAS_cpp_with_labels`

  specials <- c(NA, NaN, Inf, -Inf, 0, -0, 1e308, -1e308, .Machine$double.xmax,
                1e-308, 5e-324, 1e150, 1e-150, .Machine$integer.max)
  lengths <- c(0, 1, 2, 3, 4, 5, 8, 12, 30, 100, 1000, 1e5)

  rdouble <- function(n) {
    x <- switch(sample(4, 1),
                rnorm(n),
                runif(n) * 10^sample(-300:300, 1),
                sample(specials, n, replace = TRUE),
                round(runif(n) * 3))
    if (n > 0 && runif(1) < 0.3) x[sample(n, 1)] <- sample(specials, 1)
    x
  }

  # Any type, any length, sometimes shaped as a matrix of 0-5 rows.
  any_object <- function() {
    n <- sample(lengths, 1)
    x <- switch(sample(10, 1),
                NULL,
                sample(c(TRUE, FALSE, NA), n, replace = TRUE),
                sample(c(-3:3, NA, .Machine$integer.max), n, replace = TRUE),
                rdouble(n),
                complex(real = rdouble(n), imaginary = rdouble(n)),
                as.raw(sample(0:255, n, replace = TRUE)),
                sample(c("1", "x", "NaN", "", NA, "1e400"), n, replace = TRUE),
                as.list(rdouble(min(n, 30))),
                function(x) x,
                new.env())
    rows <- sample(0:5, 1)
    if (is.atomic(x) && !is.null(x) && runif(1) < 0.6 &&
        (rows > 0 || length(x) == 0)) {
      cols <- if (rows > 0) length(x) %/% rows else sample(0:3, 1)
      x <- matrix(x[seq_len(rows * cols)], rows, cols)
    }
    x
  }

  # A point matrix that can get through the checks: 3-5 rows of doubles
  # (sometimes integers), at a random scale, with rare special values.
  point_matrix <- function() {
    rows <- sample(3:5, 1)
    cols <- sample(c(0:6, 10, 50, 300), 1)
    scale <- 10^sample(c(-200, -150, -12, 0, 0, 0, 3, 150, 200), 1)
    x <- matrix(switch(sample(3, 1),
                       runif(rows * cols),
                       round(runif(rows * cols) * 2),
                       rnorm(rows * cols)) * scale, rows, cols)
    if (runif(1) < 0.3) storage.mode(x) <- "integer"
    if (length(x) > 0 && runif(1) < 0.15) x[sample(length(x), 1)] <- sample(specials[1:4], 1)
    x
  }

  an_alpha <- function(points) {
    if (runif(1) < 0.25) return(any_object())
    spread <- if (is.numeric(points) && length(points) > 0) {
      suppressWarnings(max(abs(range(points, finite = TRUE))))
    } else 1
    if (!is.finite(spread)) spread <- 1
    switch(sample(5, 1),
           runif(1) * spread^2,
           sample(specials, 1),
           -runif(1),
           .Machine$double.xmax,
           as.integer(sample(0:4, 1)))
  }

  some_labels <- function(points) {
    if (runif(1) < 0.25) return(any_object())
    n <- if (is.matrix(points)) ncol(points) else 0
    m <- max(0, n + sample(c(-n, -2, -1, 0, 0, 0, 1, 1000), 1))
    x <- rdouble(m)
    if (runif(1) < 0.3) x <- as.integer(round(x %% 1000))
    x
  }

  a_flag <- function() {
    if (runif(1) < 0.3) return(any_object())
    sample(list(TRUE, FALSE, NA, 1L, 0, "TRUE"), 1)[[1]]
  }

  # Problems with a value the routine returned; character(0) when it is valid.
  check_value <- function(res, points, labels, volume, warnings) {
    problems <- character()
    if (!is.list(res) || !identical(names(res), c("vertices", "vertex_labels"))) {
      return("not a list of vertices and vertex_labels")
    }
    v <- res$vertices
    l <- res$vertex_labels
    if (!is.double(v) || !is.matrix(v) || nrow(v) != 3 || ncol(v) %% 3 != 0) {
      return("vertices is not a 3 x 3m double matrix")
    }
    if (!is.double(l) || length(l) != ncol(v)) problems <- c(problems, "label count")
    if (ncol(v) == 0) {
      if (!("No facets found in alpha shape" %in% warnings)) problems <- c(problems, "silent empty")
      return(problems)
    }
    p <- suppressWarnings(matrix(as.double(points), nrow(points)))[1:3, , drop = FALSE]
    key <- function(m) paste(sprintf("%a", m[1, ]), sprintf("%a", m[2, ]), sprintf("%a", m[3, ]))
    if (!all(key(v) %in% key(p))) problems <- c(problems, "corner that is not an input point")
    lab <- suppressWarnings(as.double(labels))
    if (!all(is.na(l) | l %in% lab)) problems <- c(problems, "label that is not an input label")
    vol <- attr(v, "volume")
    if (isTRUE(suppressWarnings(as.logical(volume))) || (is.raw(volume) && volume != 0)) {
      if (!is.double(vol) || !identical(names(vol), c("exterior", "interior")) ||
          any(is.na(vol)) || any(vol < 0)) {
        problems <- c(problems, "volume attribute")
      }
    }
    problems
  }

  outcomes <- character(calls)
  bad <- character()
  for (i in seq_len(calls)) {
    set.seed(seed + i)
    writeLines(as.character(i), progress)
    points <- if (runif(1) < 0.6) point_matrix() else any_object()
    alpha <- an_alpha(points)
    labels <- some_labels(points)
    volume <- a_flag()
    # Sometimes warnings become errors: R then jumps out of the middle of
    # the computation.
    strict <- runif(1) < 0.1
    old <- options(warn = if (strict) 2 else 0)
    warnings <- character()
    res <- tryCatch(
      withCallingHandlers(.Call(routine, points, alpha, labels, volume), warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      }),
      error = function(e) e)
    options(old)
    if (inherits(res, "error")) {
      outcomes[i] <- "error"
      if (!is.character(conditionMessage(res)) || !nzchar(conditionMessage(res))) {
        bad <- c(bad, sprintf("call %d: error without a message", i))
      }
      next
    }
    outcomes[i] <- if (length(warnings) > 0) "warning" else "result"
    problems <- check_value(res, points, labels, volume, warnings)
    if (length(problems) > 0) {
      bad <- c(bad, sprintf("call %d: %s", i, paste(problems, collapse = ", ")))
    }
  }
  list(outcomes = table(outcomes), bad = bad)
}

test_that("random arguments end in an error, warnings or a valid result", {
  skip_if_not_installed("callr")
  progress <- tempfile()
  on.exit(unlink(progress))
  out <- tryCatch(
    callr::r(fuzz_native_routine,
             args = list(lib = .libPaths(), calls = 2000, seed = 20261222, progress = progress)),
    error = function(e) {
      fail(sprintf("the fuzzing process died during call %s: %s",
                   paste(readLines(progress), collapse = ""), conditionMessage(e)))
      NULL
    })
  if (is.null(out)) return(invisible())
  expect_equal(out$bad, character())
  # The random arguments reach all three outcomes, so the checks above had
  # something to check.
  expect_setequal(names(out$outcomes), c("error", "warning", "result"))
})

# Every exported function of both packages (and the methods Tarnwick
# registers for print(), summary(), plot(), split() and `[`), with each
# argument drawn from one table of generators: valid values and plainly
# invalid ones. Each call must end in an R condition (from the packages'
# own code, one of their classed conditions) or in a value that passes
# checks against independent facts: corners are input points, labels input
# labels, indices in range, distances those of brute force, areas and
# volumes neither negative nor NaN. The calls run in a child R process, so
# that a crash fails the test and names the call; after a crash a new child
# goes on with the next call.
fuzz_exports <- function(lib, calls, seed, progress, first = 1L, keep = integer(),
                         dump = NULL, only = NULL) {
  .libPaths(lib)
  options(rgl.useNULL = TRUE)
  suppressPackageStartupMessages({
    library(Tarnwick)
    library(TarnwickGeometry)
  })
  grDevices::pdf(NULL)
  dir <- tempfile("fuzz")
  dir.create(dir)
  omit <- structure(list(), class = "fuzz_omit")  # leave the argument out

  chance <- function(p) stats::runif(1) < p
  pick <- function(...) {
    x <- list(...)
    x[[sample.int(length(x), 1L)]]
  }
  # In a sane call (half of them) every argument is valid; otherwise each
  # is invalid now and then. `invalid` is a list of values or of functions.
  sane <- TRUE
  either <- function(valid, invalid) {
    x <- if (sane || chance(0.7)) valid else invalid
    x <- x[[sample.int(length(x), 1L)]]
    if (is.function(x) && !identical(x, junk_function)) x() else x
  }
  junk_function <- function(x) x
  junk <- function() {
    pick(NULL, NA, NA_real_, TRUE, "a", c("1", "2"), factor(c("a", "b")), list(1, 2),
         junk_function, new.env(), c(1.5, 2.5, 3.5), -1, Inf, NaN, matrix("a", 3, 3),
         data.frame(a = 1:3), complex(real = 1, imaginary = 1), as.raw(1:3), numeric(0),
         integer(0), matrix(1:6, 2), 1e300)
  }
  specials <- c(NA, NaN, Inf, -Inf, 1e308, 5e-324)
  special_within <- function(max_scale) {
    ok <- !is.finite(specials) | (abs(specials) <= 10^max_scale & abs(specials) >= 10^-max_scale * 1e-300)
    sample(specials[ok], 1)
  }

  # ---- point clouds, their surfaces and meshes -------------------------
  # `max_scale` (a power of ten) bounds the scale of a cloud and its
  # special values; every entry takes the default, coordinates around 1e150
  # and beyond and subnormal ones included.
  cloud_matrix <- function(max_scale = 200) {
    n <- sample(c(0, 1, 3, 4, 5, 8, 12, 20, 40, 60), 1)
    p <- matrix(switch(sample(4, 1),
                       stats::runif(3 * n),
                       stats::rnorm(3 * n),
                       round(stats::runif(3 * n) * 3),
                       rep(stats::runif(3), n)), ncol = 3)
    if (n > 4 && chance(0.2)) p <- rbind(p, p[seq_len(2), ])  # repeated points
    if (chance(0.1)) p[, 3] <- 0                              # flat
    scales <- c(-200, -150, -9, -7, 0, 0, 0, 0, 0, 3, 150, 200)
    p * 10^sample(scales[scales <= max_scale], 1)
  }
  # A cloud in one of the forms alpha_hull() takes, with its points (3 x n)
  # as the attribute "xyz" for the checks (the functions ignore it).
  cloud <- function(max_scale = 200) {
    p <- cloud_matrix(max_scale)
    xyz <- unname(t(p))
    x <- switch(sample(5, 1),
                p, p, `colnames<-`(p, c("x", "y", "z")),
                as.data.frame(`colnames<-`(p, c("X", "Y", "Z"))),
                list(x = p[, 1], y = p[, 2], z = p[, 3]))
    if (!sane) {
      x <- switch(sample(4, 1),
                  {
                    if (length(p)) p[sample(length(p), 1)] <- special_within(max_scale)
                    xyz <- unname(t(p))
                    p
                  },
                  cbind(seq_len(nrow(p)), p),             # an id column: refused
                  { xyz <- p; t(p) },                     # refused unless 3 x 3
                  x)
    }
    structure(x, xyz = xyz)
  }
  points_arg <- function(max_scale = 200) {
    either(list(function() cloud(max_scale)), list(junk))
  }
  # The points of a cloud argument, also of junk that happens to be one (a
  # numeric matrix with 3 columns).
  xyz_of <- function(x) {
    if (!is.null(attr(x, "xyz"))) return(attr(x, "xyz"))
    if (is.matrix(x) && is.numeric(x) && ncol(x) == 3L) return(unname(t(x)) + 0)
    NULL
  }
  n_of <- function(x) if (is.null(xyz_of(x))) 0L else ncol(xyz_of(x))
  spread <- function(x) {
    xyz <- if (is.null(attr(x, "xyz")) && is.matrix(x) && is.numeric(x)) x else attr(x, "xyz")
    s <- if (length(xyz)) suppressWarnings(max(abs(xyz[is.finite(xyz)]), 0)) else 1
    if (!is.finite(s) || s == 0) 1 else s
  }
  an_alpha <- function(scale) {
    either(list(stats::runif(1) * scale^2, stats::runif(1) * scale^2 / 100, scale^2 * 10, 0,
                .Machine$double.xmax, stats::runif(3) * scale^2, as.integer(sample(0:4, 1))),
           list(-1, NA_real_, Inf, TRUE, "1", junk))
  }
  labels_for <- function(n) {
    either(list(omit, omit, as.double(sample(n)), as.double(rep(1:2, length.out = n)),
                replace(stats::runif(n), 1, NA)),
           list(stats::runif(n + 1), factor(seq_len(n)), as.character(seq_len(n)), junk))
  }
  a_flag <- function() either(list(TRUE, FALSE), list(NA, "TRUE", 1, c(TRUE, FALSE), NULL))
  maybe <- function(value) if (chance(0.4)) omit else value

  # A hull, sometimes changed by hand in the ways users (or bugs) change one.
  hull_of <- function() {
    p <- cloud_matrix(9)
    if (nrow(p) < 4) p <- rbind(p, diag(3), 0)
    scale <- max(abs(p), 1e-300)
    h <- suppressWarnings(suppressMessages(tryCatch(
      alpha_hull(p, alpha = stats::runif(1) * scale^2), error = function(e) NULL)))
    if (is.null(h)) h <- suppressWarnings(alpha_hull(rbind(diag(3), 0), alpha = 1))
    if (chance(0.2)) h <- drop_singular(h)
    if (chance(0.2)) {
      # The same shape scaled by a power of two, exactly, to where products
      # of coordinates overflow or underflow.
      s <- 2^sample(c(-450, 480, 500), 1)
      if (is.finite(h$alpha * s^2)) {
        h$vertices <- h$vertices * s
        h$points <- h$points * s
        h$alpha <- h$alpha * s^2
        if (!is.null(h$volume)) h$volume <- h$volume * s^3
      }
    }
    h
  }
  a_hull <- function() {
    h <- hull_of()
    if (!sane) {
      k <- ncol(h$vertices)
      h <- switch(sample(9, 1),
                  { h$vertex_labels <- h$vertex_labels[-1]; h },
                  { h$vertices <- h$vertices[, -1, drop = FALSE]; h },
                  { h$singular <- c(TRUE, NA); h },
                  { if (k) h$vertices[1, 1] <- NA; h },
                  { h$points <- NULL; h },
                  { h$alpha <- -1; h },
                  { h$vertex_labels <- factor(h$vertex_labels); h },
                  unclass(h),
                  junk())
    }
    h
  }
  a_mesh <- function() {
    m <- as.mesh3d(hull_of())
    if (!sane) {
      nv <- ncol(m$vb)
      m <- switch(sample(8, 1),
                  { storage.mode(m$it) <- "double"; if (length(m$it)) m$it[1] <- 1.5; m },
                  { if (length(m$it)) m$it[1] <- nv + 1L; m },
                  { if (length(m$it)) m$it[1] <- NA; m },
                  { if (nv) m$vb[1, 1] <- NA; m },
                  { if (nv) m$vb[4, 1] <- 0; m },
                  { m$labels <- m$labels[-1]; m },
                  { m$it <- NULL; m },
                  { m$vb <- m$vb * 1e300; m })
    }
    m
  }
  a_surface <- function() if (chance(0.5)) a_hull() else a_mesh()
  a_las <- function() {
    f <- file.path(dir, paste0(sample.int(1e6, 1), ".las"))
    write_las(matrix(stats::runif(30, 0, 5), ncol = 3), f)
    f
  }
  a_file <- function(ext) {
    either(list(file.path(dir, paste0(sample.int(1e6, 1), ext))),
           list(file.path(dir, "no", "such.ply"), "", NA_character_, c("a", "b"), 1, dir))
  }
  a_ply <- function() {
    f <- file.path(dir, paste0(sample.int(1e6, 1), ".ply"))
    write_ply(hull_of(), f, labels = chance(0.5))
    if (sane) return(f)
    bytes <- readBin(f, "raw", file.size(f))
    switch(sample(4, 1),
           { writeBin(bytes[seq_len(sample.int(length(bytes), 1))], f); f },
           { i <- sample.int(length(bytes), min(5L, length(bytes)))
             bytes[i] <- as.raw(sample(0:255, length(i), TRUE)); writeBin(bytes, f); f },
           { writeLines(c("ply", "format ascii 1.0", "element vertex 2", "end_header", "1 2"), f); f },
           a_file(".ply"))
  }
  # A triangle soup (3 x 3m), or with `finite = FALSE` one with a corner
  # that is not a finite point (refused by the routines that take points).
  a_soup <- function(finite = TRUE) {
    m <- sample(0:20, 1)
    s <- matrix(round(stats::runif(9 * m) * 3), 3) * 10^sample(c(-150, 0, 0, 150, 200), 1)
    if (!sane) {
      if (!finite && length(s)) s[sample(length(s), 1)] <- sample(specials, 1)
      if (chance(0.3)) s <- s[, -1, drop = FALSE]
    }
    s
  }
  an_it <- function(nv = 6L) {
    m <- sample(0:20, 1)
    it <- matrix(sample.int(nv, 3 * m, replace = TRUE), 3)
    either(list(it, as.vector(it), it + 0),
           list(it + 0.5, function() { it[1] <- NA; it }, function() { it[1] <- nv + 1; it },
                function() { it[1] <- .Machine$integer.max; it }))
  }
  xyz_arg <- function(max_scale = 200) {
    x <- cloud(max_scale)
    xyz <- attr(x, "xyz")
    either(list(structure(xyz, xyz = xyz),
                function() { if (isTRUE(all(abs(xyz) < 1e9))) storage.mode(xyz) <- "integer"; xyz }),
           list(junk, function() {
             if (length(xyz)) xyz[sample(length(xyz), 1)] <- special_within(max_scale)
             xyz
           }, function() t(xyz)))
  }
  a_share <- function() {
    p <- t(cloud_matrix(150))
    if (ncol(p) < 4) p <- cbind(p, diag(3), 0)
    s <- alpha_tile_indexed(p, stats::runif(1) * max(abs(p), 1e-300)^2,
                            as.double(seq_len(ncol(p))), FALSE, rep(c(-Inf, Inf), each = 3))
    if (!sane) {
      s <- switch(sample(6, 1),
                  { s$corners <- s$corners + 0.5; s },
                  { if (length(s$corners)) s$corners[1] <- ncol(s$points); s },
                  { if (length(s$points)) s$points[1] <- NA; s },
                  { s$regular <- "1"; s },
                  { s$labels <- s$labels[-1]; s },
                  { s$corners <- as.character(s$corners); s })
    }
    s
  }
  a_core <- function() {
    either(list(rep(c(-Inf, Inf), each = 3), c(0, 0, 0, 0.5, 1, 1),
                c(0.5, -Inf, -Inf, Inf, Inf, Inf)),
           list(c(NA, 0, 0, 1, 1, 1), 1:3, junk))
  }
  # ---- point files, stores and part files ------------------------------
  # A point file of a cloud (CSV, XYZ or PLY), with its points (3 x n) as
  # the attribute "xyz"; with %.17g every coordinate reads back exactly.
  write_points <- function(xyz) {
    ext <- sample(c(".csv", ".xyz", ".ply"), 1)
    f <- file.path(dir, paste0(sample.int(1e6, 1), ext))
    num <- function(v) sprintf("%.17g", v)
    rows <- if (!ncol(xyz)) character() else paste(num(xyz[1, ]), num(xyz[2, ]), num(xyz[3, ]), sep = if (ext == ".csv") "," else " ")
    lines <- switch(ext,
                    .csv = c("x,y,z", rows),
                    .xyz = rows,
                    .ply = c("ply", "format ascii 1.0", sprintf("element vertex %d", ncol(xyz)),
                             "property double x", "property double y", "property double z",
                             "end_header", rows))
    writeLines(lines, f)
    f
  }
  a_point_file <- function() {
    xyz <- unname(t(cloud_matrix(9)))
    f <- write_points(xyz)
    if (sane || chance(0.5)) return(structure(f, xyz = xyz))
    switch(sample(4, 1),
           { writeLines(c("x,y,z", "1,2", "a,b,c"), f); f },
           { writeBin(as.raw(sample(0:255, 200, TRUE)), f); f },
           file.path(dir, "no", "such.csv"),
           dir)
  }
  # The points (3 x n) of a source: a file's from its attribute, a 3-row
  # matrix itself.
  xyz_src <- function(x) {
    if (!is.null(attr(x, "xyz"))) return(attr(x, "xyz"))
    if (is.matrix(x) && is.numeric(x) && nrow(x) == 3L) return(unname(x) + 0)
    NULL
  }
  a_source <- function() if (chance(0.5)) xyz_arg(9) else a_point_file()
  source_labels <- function(src) {
    if (is.character(src)) return(either(list(omit, NULL), list("nope", 1, junk)))
    n <- if (is.matrix(src)) ncol(src) else 0
    either(list(omit, NULL, as.double(seq_len(n)) * 2), list(seq_len(n + 1), junk))
  }
  # A cloud written into a store of 1 to 3 tiles, with what made it.
  a_tiling <- function() {
    xyz <- unname(t(cloud_matrix(9)))
    if (ncol(xyz) < 5) xyz <- cbind(xyz, diag(3), 0, 1)
    s <- max(abs(xyz), 1e-300)
    margin <- s * pick(0, 0.1, 0.5)
    scan <- scan_points(xyz)
    tree <- tile_tree(scan$sample, margin, sample(3, 1), 0)
    store <- write_tile_store(xyz, NULL, tree, scan$lower, scan$upper, margin,
                              file.path(dir, paste0(sample.int(1e6, 1), ".store")))
    list(xyz = xyz, scan = scan, tree = tree, store = store, margin = margin, spread = s)
  }
  a_store <- function() {
    t <- a_tiling()
    st <- t$store
    if (!sane) {
      st <- switch(sample(6, 1),
                   { st$width <- 6; st },
                   { st$grid[7, 1] <- 0.5; st },
                   { st$offset <- st$offset[-1]; st },
                   { st$offset[length(st$offset)] <- NA; st },
                   { st$path <- file.path(dir, "no", "store"); st },
                   junk())
    }
    tiling <<- t
    st
  }
  tiling <- NULL  # what made the store of the current call
  parts_xyz <- NULL  # the cloud of the current call's part files
  a_tree <- function(t) {
    tree <- t$tree
    if (sane || chance(0.5)) return(tree)
    switch(sample(4, 1),
           { tree$nodes[1, 1] <- 0.5; tree },
           { tree$nodes[3, ncol(tree$nodes)] <- 99; tree },
           { tree$nodes[1, 1] <- NaN; tree },
           junk())
  }
  a_runs <- function(t, tile = 1L) {
    runs <- tryCatch(tile_runs(t$store, t$tree, tile, t$margin), error = function(e) matrix(0, 2, 0))
    either(list(runs), list(function() runs + 0.5, function() rbind(runs, 1), function() runs * 1e20,
                            function() { if (length(runs)) runs[2, 1] <- runs[2, 1] + 1e6; runs },
                            junk))
  }
  some_parts <- function(keep_bad = TRUE) {
    t <- a_tiling()
    alpha <- stats::runif(1) * t$spread^2
    parts <- vapply(seq_len(ncol(t$tree$core)), function(k) {
      f <- file.path(dir, paste0(sample.int(1e6, 1), ".part"))
      alpha_tile_store(t$store, tile_runs(t$store, t$tree, k, t$margin), t$tree$core[, k],
                       t$margin, t$scan$span, alpha, FALSE, part = f)$part
    }, "")
    if (!sane && keep_bad) {
      parts <- switch(sample(5, 1),
                      { b <- readBin(parts[1], "raw", file.size(parts[1]))
                        writeBin(b[seq_len(sample.int(length(b), 1))], parts[1]); parts },
                      { b <- readBin(parts[1], "raw", file.size(parts[1]))
                        b[9:40] <- as.raw(255); writeBin(b, parts[1]); parts },
                      c(parts, file.path(dir, "no", "such.part")),
                      c(parts, NA),
                      junk())
    }
    parts_xyz <<- t$xyz
    parts
  }

  triangle_count <- function(h) {
    if (is.list(h) && is.matrix(h$vertices)) ncol(h$vertices) %/% 3L else 3L
  }

  # ---- independent facts ------------------------------------------------
  key <- function(m) paste(sprintf("%a", m[1, ]), sprintf("%a", m[2, ]), sprintf("%a", m[3, ]))
  # Every column of `v` is, bit for bit, a column of `pts`.
  corners_of <- function(v, pts) {
    if (!length(v)) return(character())
    if (!is.matrix(pts) || !all(key(v) %in% key(pts))) "a corner that is not an input point"
    else character()
  }
  soup_ok <- function(v) {
    if (!is.double(v) || !is.matrix(v) || nrow(v) != 3 || ncol(v) %% 3 != 0) "not a 3 x 3m soup"
    else character()
  }
  not_negative <- function(x, what) {
    if (!is.numeric(x) || anyNA(x) || any(x < 0)) sprintf("%s negative, NA or NaN", what)
    else character()
  }
  in_range <- function(i, lo, hi, what) {
    if (!is.numeric(i) || anyNA(i) || any(i < lo | i > hi | i != round(i))) {
      sprintf("%s out of range", what)
    } else character()
  }
  hull_ok <- function(h, pts = h$points, labels = NULL) {
    if (!inherits(h, "alpha_hull")) return("not an alpha_hull")
    p <- c(soup_ok(h$vertices), if (!is.null(pts)) corners_of(h$vertices, pts))
    l <- h$vertex_labels
    if (length(l) != ncol(h$vertices)) p <- c(p, "label count")
    if (!is.null(labels) && !all(is.na(l) | l %in% labels)) {
      p <- c(p, "a label that is not an input label")
    }
    if (!is.null(h$volume)) p <- c(p, not_negative(h$volume, "volume"))
    p
  }
  # Nearest-neighbour distances by brute force, on coordinates scaled by a
  # power of two so that they neither overflow nor underflow.
  spacing_ok <- function(d, xyz) {
    n <- ncol(xyz)
    if (length(d) != n) return("one distance per point")
    if (n < 2) return(character())
    p <- not_negative(d, "distance")
    if (length(p) || n > 60) return(p)
    s <- 2^floor(log2(max(abs(xyz), 2^-1000)))
    b <- as.matrix(stats::dist(t(xyz / s)))
    diag(b) <- Inf
    want <- apply(b, 1, min) * s
    ok <- is.finite(want) & want > 1e-290
    if (any(abs(d[ok] - want[ok]) > 1e-12 * want[ok])) "a distance that is not the nearest"
    else character()
  }

  # ---- the table: one entry per function --------------------------------
  with_points <- function(max_scale = 200) list(points = function(a) points_arg(max_scale))
  tile_args <- list(
    points = function(a) xyz_arg(),
    alpha = function(a) an_alpha(spread(a$points)),
    labels = function(a) {
      n <- if (is.matrix(a$points)) ncol(a$points) else 0
      either(list(as.double(seq_len(n))),
             list(factor(seq_len(n)), seq_len(n + 2), as.double(seq_len(max(0, n - 1))), junk))
    },
    volume = function(a) a_flag(), core = function(a) a_core())
  group_args <- list(
    points = function(a) xyz_arg(),
    labels = function(a) {
      n <- if (is.matrix(a$points)) ncol(a$points) else 0
      either(list(as.double(seq_len(n)), replace(stats::runif(n), 1, NA)),
             list(factor(seq_len(n)), as.double(seq_len(n + 1)), junk))
    },
    alphas = function(a) NULL,  # after the sizes, below
    volume = function(a) a_flag(),
    sizes = function(a) {
      n <- if (is.matrix(a$points)) ncol(a$points) else 0
      s <- diff(c(0, sort(sample(0:n, sample(0:3, 1), replace = TRUE)), n))
      either(list(as.integer(s), s), list(s + 0.5, c(s, 1), -s - 1, junk))
    },
    index = function(a) {
      n <- if (is.matrix(a$points)) ncol(a$points) else 0
      either(list(omit, omit, sample.int(n)), list(rep(n + 1, n), sample.int(n) + 0.5, junk))
    })
  # The alphas, one per group, once the sizes are drawn.
  group_args <- group_args[c("points", "labels", "volume", "sizes", "index", "alphas")]
  group_args$alphas <- function(a) {
    k <- length(a$sizes)
    either(list(rep(stats::runif(1) * spread(a$points)^2, k), stats::runif(k)),
           list(rep(-1, k), rep(NA_real_, k), numeric(k + 1), junk))
  }
  table <- list(
    alpha_hull = list(
      fun = Tarnwick::alpha_hull,
      args = list(points = function(a) if (chance(0.9)) points_arg() else a_point_file(),
                  alpha = function(a) if (chance(0.7)) an_alpha(spread(a$points)) else omit,
                  radius = function(a) {
                    if (!identical(a$alpha, omit) && (sane || chance(0.9))) return(omit)
                    either(list(stats::runif(1) * spread(a$points), "auto", c(0.1, 0.2) * spread(a$points)),
                           list(-1, NA, junk))
                  },
                  labels = function(a) labels_for(n_of(a$points)),
                  volume = function(a) maybe(a_flag()),
                  tiles = function(a) {
                    if (chance(0.85)) omit else either(list(2, 3, "auto"), list(0, "a", NA))
                  },
                  filename = function(a) if (chance(0.9)) omit else a_file(".ply"),
                  by = function(a) {
                    n <- n_of(a$points)
                    if (chance(0.8)) return(omit)
                    either(list(sample(1:3, n, replace = TRUE), replace(rep("a", n), 1, NA),
                                factor(rep(1:2, length.out = n), levels = 3:1)),
                           list(rep(1, n + 1), "no_such_column", list(1), junk))
                  }),
      check = function(v, a) {
        if (inherits(v, "alpha_hull_file")) {
          m <- read_ply(v$path)
          return(c(if (ncol(m$it) != v$triangles) "triangles in the file",
                   corners_of(m$vb[1:3, , drop = FALSE], xyz_of(a$points))))
        }
        labels <- if (is.numeric(a$labels)) a$labels else seq_len(n_of(a$points))
        hulls <- if (inherits(v, c("alpha_hull_sweep", "alpha_hull_groups"))) unclass(v) else list(v)
        unlist(lapply(hulls, hull_ok, pts = xyz_of(a$points), labels = labels))
      }),
    forest_points = list(
      fun = Tarnwick::forest_points,
      args = list(trees = function(a) either(list(omit, 1, 2, 5), list(0, -1, 2.5, NA, "3")),
                  seed = function(a) pick(omit, 1, 9),
                  density = function(a) either(list(omit, 1, 6), list(0, -1, Inf, NA)),
                  touching = function(a) either(list(omit, 0, 2, 3), list(-1, 1.5, NA))),
      check = function(v, a) {
        k <- if (is.numeric(a$trees)) a$trees else 30
        trees <- attr(v, "trees")
        c(if (!is.data.frame(v) || !identical(names(v), c("x", "y", "z", "treeID"))) "columns",
          if (!all(is.finite(as.matrix(v[, 1:3])))) "coordinates",
          in_range(stats::na.omit(v$treeID), 1, k, "treeID"),
          if (!is.data.frame(trees) || nrow(trees) != k ||
              !identical(tabulate(v$treeID, k), as.integer(trees$points))) "points per tree")
      }),
    same_surface = list(
      fun = Tarnwick::same_surface,
      args = list(a = function(a) a_hull(),
                  b = function(a) {
                    h <- a$a
                    if (!inherits(h, "alpha_hull") || chance(0.4)) return(a_hull())
                    pick(h, tryCatch(h[rev(seq_len(triangle_count(h)))], error = function(e) h))
                  }),
      check = function(v, a) {
        c(if (!isTRUE(v) && !isFALSE(v)) "not TRUE or FALSE",
          if (identical(a$a, a$b) && !isTRUE(v)) "a hull that differs from itself")
      }),
    critical_alpha = list(
      fun = Tarnwick::critical_alpha,
      args = c(with_points(), list(criterion = function(a) {
        either(list(omit, "all_points", "one_piece", "closed", "outer"), list("nope", NA, 1))
      })),
      check = function(v, a) {
        c(not_negative(v, "alpha"),
          if (!isTRUE(all.equal(attr(v, "radius"), sqrt(as.double(v))))) "radius")
      }),
    outer_surface = list(
      fun = Tarnwick::outer_surface, args = list(hull = function(a) a_hull()),
      check = function(v, a) {
        # Volumes beyond the largest double leave the exterior unknown (NA).
        vol <- v$volume
        if (is.numeric(vol) && is.infinite(vol[["interior"]]) && is.na(vol[["exterior"]])) vol <- vol[["interior"]]
        c(if (!inherits(v, "alpha_hull") || !isTRUE(v$outer)) "not an outer surface",
          not_negative(vol, "volume"), corners_of(v$vertices, a$hull$vertices))
      }),
    blob_points = list(
      fun = Tarnwick::blob_points,
      args = list(n = function(a) either(list(omit, 0, 1, 50, 200), list(-1, 2.5, NA, "10")),
                  seed = function(a) pick(omit, 1, 7),
                  noise = function(a) either(list(omit, 0, 0.01), list(-1, NA, "a")),
                  density = function(a) either(list(omit, 1, 4), list(0.5, Inf, NA))),
      check = function(v, a) {
        n <- if (is.numeric(a$n)) a$n else 5000
        c(if (!is.matrix(v) || !identical(dim(v), c(as.integer(n), 3L)) || !all(is.finite(v))) {
            "not an n x 3 finite matrix"
          }, not_negative(attr(v, "volume"), "volume"))
      }),
    alpha_wrap = list(
      fun = Tarnwick::alpha_wrap,
      args = list(points = function(a) if (chance(0.9)) points_arg() else a_point_file(),
                  alpha = function(a) {
                    if (chance(0.8)) omit else either(list(spread(a$points)^2 / 4), list(-1, NA, junk))
                  },
                  radius = function(a) {
                    if (!identical(a$alpha, omit) || chance(0.4)) return(omit)
                    either(list(stats::runif(1) * spread(a$points), spread(a$points) * 2),
                           list(0, -1, NA, "auto", junk))
                  },
                  offset = function(a) {
                    if (chance(0.6)) omit else either(list(spread(a$points) / 50), list(0, -1, NA, junk))
                  },
                  labels = function(a) labels_for(n_of(a$points))),
      check = function(v, a) {
        if (!inherits(v, "alpha_wrap")) return("not an alpha_wrap")
        labels <- if (is.numeric(a$labels)) a$labels else seq_len(n_of(a$points))
        c(if (!mesh_check(v)$closed) "not closed", not_negative(v$distance, "distance"),
          if (length(labels) && !all(v$labels %in% labels)) "a label that is no input label")
      }),
    alpha_wrap_mesh = list(
      fun = TarnwickGeometry::alpha_wrap_mesh,
      args = list(xyz = function(a) xyz_arg(),
                  radius = function(a) {
                    if (chance(0.4)) omit else either(list(stats::runif(1) * spread(a$xyz)), list(0, -1, NA, junk))
                  },
                  offset = function(a) {
                    if (chance(0.6)) omit else either(list(spread(a$xyz) / 50), list(0, Inf, NA, junk))
                  }),
      check = function(v, a) {
        nv <- ncol(v$vertices)
        c(in_range(v$triangles, 1, nv, "vertex of a triangle"),
          in_range(v$nearest, 1, ncol(a$xyz), "nearest point"), not_negative(v$distance, "distance"))
      }),
    outer_triangles = list(
      fun = TarnwickGeometry::outer_triangles,
      args = list(points = function(a) xyz_arg(), alpha = function(a) an_alpha(spread(a$points)),
                  triangles = function(a) {
                    if (chance(0.5)) a_soup(finite = chance(0.5)) else hull_of()$vertices
                  }),
      check = function(v, a) {
        if (!is.logical(v) || length(v) != ncol(a$triangles) %/% 3L) "one answer per triangle"
        else character()
      }),
    inside_mesh = list(
      fun = TarnwickGeometry::inside_mesh,
      args = list(xyz = function(a) if (chance(0.7)) hull_of()$vertices else a_soup(finite = chance(0.5)),
                  it = function(a) if (chance(0.8)) omit else an_it(),
                  query = function(a) either(list(function() attr(cloud(), "xyz")), list(junk))),
      check = function(v, a) {
        if (!is.logical(v) || length(v) != ncol(a$query)) "one answer per query" else character()
      }),
    alpha_spectrum = list(
      fun = Tarnwick::alpha_spectrum, args = with_points(),
      check = function(v, a) {
        c(if (!is.data.frame(v)) "not a data frame",
          not_negative(v$alpha, "alpha"), if (is.unsorted(v$alpha)) "alphas not increasing",
          not_negative(unlist(v[c("solids", "cavities", "singular", "pinched_edges")]), "count"))
      }),
    point_spacing = list(
      fun = Tarnwick::point_spacing, args = with_points(),
      check = function(v, a) spacing_ok(unclass(v), xyz_of(a$points))),
    torus_points = list(
      fun = Tarnwick::torus_points,
      args = list(n = function(a) either(list(omit, 0, 1, 50, 200), list(-1, 2.5, NA, "10")),
                  seed = function(a) pick(omit, 1, 7),
                  R = function(a) either(list(omit, 1, 3), list(0, -1, Inf)),
                  r = function(a) either(list(omit, 0.2, 0.5), list(2, 0)),
                  noise = function(a) either(list(omit, 0, 0.01), list(-1, NA))),
      check = function(v, a) {
        n <- if (is.numeric(a$n)) a$n else 4000
        R <- if (is.numeric(a$R)) a$R else 1
        r <- if (is.numeric(a$r)) a$r else 0.35
        if (!is.matrix(v) || !identical(dim(v), c(as.integer(n), 3L)) || !all(is.finite(v))) {
          return("not an n x 3 finite matrix")
        }
        if (identical(a$noise, 0)) {
          d <- (sqrt(v[, 1]^2 + v[, 2]^2) - R)^2 + v[, 3]^2
          if (any(abs(d - r^2) > 1e-9 * R^2)) return("a point off the torus")
        }
        character()
      }),
    summary = list(
      fun = summary,
      args = list(object = function(a) {
        if (chance(0.9)) return(a_hull())
        alpha_hull(rbind(diag(3), 0), alpha = 1, filename = file.path(dir, paste0(sample.int(1e6, 1), ".ply")))
      }),
      check = function(v, a) {
        if (inherits(a$object, "alpha_hull_file")) {
          return(if (!identical(as.double(v$triangles), as.double(a$object$triangles))) "triangle count")
        }
        if (!inherits(a$object, "alpha_hull")) return(character())  # summary.default
        c(if (!identical(v$triangles, ncol(a$object$vertices) %/% 3L)) "triangle count",
          not_negative(v$area, "area"), not_negative(v$components, "components"))
      }),
    print = list(
      fun = function(x) {
        utils::capture.output(r <- print(x))
        r
      },
      args = list(x = function(a) {
        h <- a_hull()
        pick(h, tryCatch(summary(h), error = function(e) h),
             suppressWarnings(alpha_hull(rbind(diag(3), 0, 1), alpha = c(0.5, 1, 2))),
             point_spacing(rbind(diag(3), 0)),
             alpha_hull(rbind(diag(3), 0), alpha = 1, filename = file.path(dir, paste0(sample.int(1e6, 1), ".ply"))))
      }),
      check = function(v, a) if (!identical(v, a$x)) "print() did not return its argument"),
    plot = list(
      fun = plot,
      args = list(x = function(a) a_hull(),
                  theta = function(a) maybe(either(list(0, 400), list(NA, "a"))),
                  phi = function(a) maybe(either(list(-90, 25), list(Inf))),
                  col = function(a) maybe(either(list("red", "#123456"), list(c("red", "blue"), NA, 1))),
                  axes = function(a) maybe(a_flag()),
                  max_triangles = function(a) maybe(either(list(1, 10, Inf), list(0, -1, NA)))),
      check = function(v, a) {
        if (inherits(a$x, "alpha_hull") && !identical(v, a$x)) "plot() did not return its argument"
      }),
    as.mesh3d = list(
      fun = Tarnwick::as.mesh3d, args = list(x = function(a) a_surface()),
      check = function(v, a) {
        # A mesh3d comes back as it is, checked (its `it` as integers);
        # anything else is rgl's to convert.
        if (inherits(a$x, "mesh3d")) {
          same <- a$x
          storage.mode(same$it) <- "integer"
          return(if (!identical(v, same)) "a mesh3d changed")
        }
        if (!inherits(a$x, "alpha_hull")) return(character())
        nv <- ncol(v$vb)
        c(if (!is.matrix(v$vb) || nrow(v$vb) != 4 || !all(is.finite(v$vb))) "vb",
          in_range(v$it, 1, nv, "it"), corners_of(v$vb[1:3, , drop = FALSE], a$x$vertices),
          if (!is.null(v$labels) && length(v$labels) != nv) "label count")
      }),
    subset = list(
      fun = function(x, i) x[i],
      args = list(x = function(a) a_hull(),
                  i = function(a) {
                    m <- triangle_count(a$x)
                    either(list(omit, seq_len(m)[-1], -1, rep(c(TRUE, FALSE), length.out = m), 0),
                           list(m + 1, rep(TRUE, m + 2), NA, "a"))
                  }),
      check = function(v, a) {
        if (!inherits(a$x, "alpha_hull")) return(character())  # a list or vector subset
        c(hull_ok(v, a$x$points), corners_of(v$vertices, a$x$vertices))
      }),
    split = list(
      fun = split,
      args = list(x = function(a) a_hull(),
                  f = function(a) {
                    m <- triangle_count(a$x)
                    either(list(omit, omit, rep(1:2, length.out = m)), list(seq_len(m + 1), NULL))
                  }),
      check = function(v, a) {
        if (!inherits(a$x, "alpha_hull")) return(character())  # split.default
        m <- ncol(a$x$vertices) %/% 3L
        got <- sum(vapply(v, function(h) ncol(h$vertices) %/% 3L, 0L))
        c(if (got != m) "the pieces do not add up to the triangles",
          unlist(lapply(v, function(h) corners_of(h$vertices, a$x$vertices))))
      }),
    pieces = list(
      fun = Tarnwick::pieces, args = list(hull = function(a) a_hull()),
      check = function(v, a) {
        m <- ncol(a$hull$vertices) %/% 3L
        k <- nrow(v)
        c(if (sum(v$triangles) != m) "triangle count",
          not_negative(v$area, "area"),
          if (any(is.nan(v$volume))) "a NaN volume",
          in_range(attr(v, "triangle"), 1, k, "piece of a triangle"),
          in_range(stats::na.omit(attr(v, "point")), 1, k, "piece of a point"),
          if (length(attr(v, "point")) != a$hull$n_points) "one piece per point")
      }),
    inside = list(
      fun = Tarnwick::inside,
      args = list(hull = function(a) a_hull(), query = function(a) maybe(points_arg())),
      check = function(v, a) {
        one_point <- is.numeric(a$query) && is.null(dim(a$query)) && length(a$query) == 3L
        n <- if (identical(a$query, omit)) a$hull$n_points else if (one_point) 1L else n_of(a$query)
        if (!is.logical(v) || length(v) != n) "one answer per query" else character()
      }),
    singular_triangles = list(
      fun = Tarnwick::singular_triangles, args = list(hull = function(a) a_hull()),
      check = function(v, a) {
        if (!is.logical(v) || length(v) != ncol(a$hull$vertices) %/% 3L) "one value per triangle"
        else character()
      }),
    drop_singular = list(
      fun = Tarnwick::drop_singular, args = list(hull = function(a) a_hull()),
      check = function(v, a) c(hull_ok(v, a$hull$points), corners_of(v$vertices, a$hull$vertices))),
    surface_area = list(
      fun = Tarnwick::surface_area, args = list(x = function(a) a_surface()),
      check = function(v, a) c(not_negative(v, "area"), if (length(v) != 1) "not one number")),
    mesh_check = list(
      fun = Tarnwick::mesh_check, args = list(x = function(a) a_surface()),
      check = function(v, a) {
        c(if (!is.logical(v$closed) || !is.logical(v$oriented)) "flags",
          not_negative(unlist(v[c("edges", "boundary_edges", "nonmanifold_edges", "components")]),
                       "count"),
          in_range(v$component, 1, v$components, "component"))
      }),
    write_ply = list(
      fun = Tarnwick::write_ply,
      args = list(x = function(a) a_surface(), file = function(a) a_file(".ply"),
                  labels = function(a) maybe(a_flag())),
      check = function(v, a) {
        m <- read_ply(v)
        in_range(m$it, 1, ncol(m$vb), "it read back")
      }),
    write_stl = list(
      fun = Tarnwick::write_stl,
      args = list(x = function(a) a_surface(), file = function(a) a_file(".stl")),
      check = function(v, a) if (!file.exists(v) || file.size(v) < 84) "no STL file"),
    write_obj = list(
      fun = Tarnwick::write_obj,
      args = list(x = function(a) a_surface(), file = function(a) a_file(".obj")),
      check = function(v, a) if (!file.exists(v)) "no OBJ file"),
    read_ply = list(
      fun = Tarnwick::read_ply, args = list(file = function(a) a_ply()),
      check = function(v, a) in_range(v$it, 1, ncol(v$vb), "it")),
    las_rows = list(
      fun = Tarnwick::las_rows,
      args = list(labels = function(a) either(list(c(stats::runif(3, 0, 30), NA, 1, 2.5)), list(junk())),
                  files = function(a) either(list(a_las()), list(junk(), file.path(dir, "no.las")))),
      check = function(v, a) {
        c(if (!is.data.frame(v) || nrow(v) != length(a$labels)) "not one row per label",
          not_negative(stats::na.omit(v$row), "row"))
      }),
    write_las = list(
      fun = Tarnwick::write_las,
      args = list(x = function(a) points_arg(9), file = function(a) a_file(".laz"),
                  scale = function(a) maybe(either(list(0.01, 1), list(junk())))),
      check = function(v, a) if (!file.exists(v)) "no LAS file"),
    # The companion.
    alpha_events = list(
      fun = TarnwickGeometry::alpha_events,
      args = list(xyz = function(a) xyz_arg(), spectrum = function(a) maybe(a_flag())),
      check = function(v, a) {
        if (!identical(v$dimension, 3L)) return(character())
        # A critical alpha is NA where no double reaches its criterion.
        crit <- vapply(v[c("all_points", "one_piece", "closed")], as.double, 0)
        c(not_negative(crit[!is.na(crit)], "critical alpha"),
          if (!isFALSE(a$spectrum)) {
            c(not_negative(v$alpha, "alpha"), if (is.unsorted(v$alpha)) "alphas not increasing")
          })
      }),
    alpha_sweep = list(
      fun = TarnwickGeometry::alpha_sweep,
      args = list(xyz = function(a) xyz_arg(),
                  alphas = function(a) an_alpha(spread(a$xyz)),
                  labels = function(a) {
                    n <- if (is.matrix(a$xyz)) ncol(a$xyz) else 0
                    either(list(as.double(seq_len(n)), seq_len(n)),
                           list(junk, as.double(seq_len(n + 1))))
                  },
                  volume = function(a) maybe(a_flag()),
                  reference = function(a) maybe(a_flag())),
      check = function(v, a) {
        c(if (length(v) != length(a$alphas)) "one result per alpha",
          unlist(lapply(v, function(r) {
            c(soup_ok(r$vertices), corners_of(r$vertices, a$xyz),
              if (!all(r$vertex_labels %in% a$labels)) "labels")
          })))
      }),
    alpha_tile = list(
      fun = TarnwickGeometry::alpha_tile, args = tile_args,
      check = function(v, a) {
        m <- ncol(v$vertices) %/% 3L
        c(soup_ok(v$vertices), corners_of(v$vertices, a$points),
          in_range(v$regular, 0, m, "regular"),
          if (isTRUE(a$volume)) c(not_negative(v$interior, "interior"), corners_of(v$hull, a$points)))
      }),
    alpha_tile_indexed = list(
      fun = TarnwickGeometry::alpha_tile_indexed, args = tile_args,
      check = function(v, a) {
        c(corners_of(v$points, a$points), in_range(v$corners, 0, ncol(v$points) - 1, "corner"),
          in_range(v$regular, 0, length(v$corners) / 3, "regular"))
      }),
    join_tiles = list(
      fun = TarnwickGeometry::join_tiles,
      args = list(parts = function(a) {
        either(list(function() lapply(seq_len(sample(0:3, 1)), function(i) a_share())), list(junk))
      }),
      check = function(v, a) {
        pts <- do.call(cbind, c(list(matrix(0, 3, 0)), lapply(a$parts, `[[`, "points")))
        c(soup_ok(v$vertices), corners_of(v$vertices, pts),
          if (length(v$vertex_labels) != ncol(v$vertices)) "label count")
      }),
    foreign_corners = list(
      fun = TarnwickGeometry::foreign_corners,
      args = list(points = function(a) xyz_arg(),
                  vertices = function(a) {
                    p <- a$points
                    if (!is.matrix(p) || !is.numeric(p) || nrow(p) != 3L || !ncol(p)) {
                      return(pick(a_soup(), junk()))
                    }
                    pick(p[, sample.int(ncol(p), sample(0:30, 1), replace = TRUE), drop = FALSE],
                         a_soup(), junk())
                  },
                  rows = function(a) {
                    n <- if (is.matrix(a$points)) ncol(a$points) else 0
                    k <- if (is.matrix(a$vertices)) ncol(a$vertices) else 0
                    either(list(sample.int(max(n, 1), k, replace = TRUE) * (n > 0),
                                replace(sample.int(max(n, 1), k, replace = TRUE), 1, NA)),
                           list(rep(n + 1, k), rep(0.5, k), seq_len(k + 1), junk))
                  }),
      check = function(v, a) {
        ok <- !is.na(a$rows)
        same <- colSums(a$points[, a$rows[ok], drop = FALSE] == a$vertices[, ok, drop = FALSE]) == 3
        if (!identical(v, as.double(sum(is.na(same) | !same)))) "a count that is not the brute force's"
      }),
    alpha_hull_groups = list(
      fun = TarnwickGeometry::alpha_hull_groups, args = group_args,
      check = function(v, a) {
        c(if (length(v) != length(a$sizes)) "one result per group",
          if (!identical(vapply(v, `[[`, 0L, "n_points"), as.integer(a$sizes))) "points per group",
          unlist(lapply(v, function(r) {
            c(soup_ok(r$vertices), corners_of(r$vertices, a$points), corners_of(r$points, a$points),
              if (!all(is.na(r$vertex_labels) | r$vertex_labels %in% a$labels)) "labels")
          })))
      }),
    alpha_hull_groups_indexed = list(
      fun = TarnwickGeometry::alpha_hull_groups_indexed, args = group_args,
      check = function(v, a) {
        c(corners_of(v$points, a$points), not_negative(v$foreign, "foreign corners"),
          if (sum(v$triangles) * 3 != length(v$corners)) "corners per triangle",
          if (sum(v$vertices) != ncol(v$points)) "vertices per group")
      }),
    join_groups = list(
      fun = TarnwickGeometry::join_groups,
      args = list(points = function(a) xyz_arg(),
                  part = function(a) {
                    p <- a$points
                    n <- if (is.matrix(p) && is.numeric(p) && nrow(p) == 3L) ncol(p) else 0L
                    part <- tryCatch(
                      alpha_hull_groups_indexed(p, as.double(seq_len(n)),
                                                stats::runif(1) * spread(p)^2, TRUE, n),
                      error = function(e) NULL)
                    if (is.null(part) || !sane) {
                      part <- switch(sample(3, 1), junk(), part, {
                        if (is.list(part) && length(part$corners)) part$corners[1] <- 1e6L
                        part
                      })
                    }
                    part
                  }),
      check = function(v, a) {
        unlist(lapply(v, function(r) {
          c(soup_ok(r$vertices), corners_of(r$vertices, a$points), corners_of(r$points, a$points))
        }))
      }),
    alpha_tiles = list(
      fun = TarnwickGeometry::alpha_tiles,
      args = list(points = function(a) {
                    t <- a_tiling()
                    tiling <<- t
                    either(list(t$xyz), list(function() { x <- t$xyz; x[1, 1] <- NaN; x }, junk))
                  },
                  labels = function(a) {
                    n <- ncol(tiling$xyz)
                    either(list(as.double(seq_len(n)), replace(stats::runif(n), 1, NA)),
                           list(seq_len(n + 1), factor(seq_len(n)), junk))
                  },
                  alpha = function(a) an_alpha(tiling$spread),
                  volume = function(a) a_flag(),
                  tree = function(a) a_tree(tiling),
                  margin = function(a) either(list(tiling$margin), list(-1, NA, Inf)),
                  span = function(a) {
                    sp <- tiling$scan$span
                    either(list(sp), list(function() { sp[4, 1] <- sp[4, 1] + 0.5; sp },
                                          function() { sp[1, 1] <- sp[1, 1] + 1; sp },
                                          sp[1:3, , drop = FALSE], junk))
                  },
                  threads = function(a) maybe(either(list(1, 2, 3L), list(0, 1.5, NA, 1e6, junk))),
                  parts = function(a) {
                    if (chance(0.7)) return(omit)
                    k <- ncol(tiling$tree$core)
                    either(list(file.path(dir, paste0(sample.int(1e6, k), ".part"))),
                           list(file.path(dir, "no", paste0(seq_len(k), ".part")),
                                file.path(dir, "one.part"), junk))
                  },
                  progress = function(a) maybe(either(list(NULL, function(k) NULL), list("a", 1)))),
      check = function(v, a) {
        xyz <- tiling$xyz
        if (is.character(a$parts)) {
          return(c(if (length(v) != length(a$parts)) "one summary per tile",
                   if (!all(file.exists(a$parts))) "no part file",
                   unlist(lapply(v, function(r) not_negative(c(r$triangles, r$area), "count or area")))))
        }
        c(soup_ok(v$vertices), corners_of(v$vertices, xyz),
          if (length(v$vertex_labels) != ncol(v$vertices)) "label count",
          not_negative(v$interior, "interior"), corners_of(v$hull, xyz))
      }),
    alpha_hull_groups_threaded = list(
      fun = TarnwickGeometry::alpha_hull_groups_threaded,
      args = list(points = function(a) xyz_arg(),
                  labels = group_args$labels,
                  codes = function(a) {
                    n <- if (is.matrix(a$points)) ncol(a$points) else 0
                    either(list(sample(c(1:3, NA), n, replace = TRUE),
                                as.double(sample(c(2, 5), n, replace = TRUE)), rep(NA_integer_, n)),
                           list(rep(0L, n), sample(1:3, n, replace = TRUE) + 0.5, integer(n + 1),
                                junk))
                  },
                  alphas = function(a) {
                    s <- spread(a$points)^2
                    either(list(stats::runif(1) * s, stats::runif(5) * s),
                           list(-1, NA_real_, numeric(0), junk))
                  },
                  volume = function(a) a_flag(),
                  threads = function(a) maybe(either(list(1, 2, 3L), list(0, 1.5, NA, junk))),
                  progress = function(a) maybe(either(list(NULL, function(k) NULL), list("a", 1)))),
      check = function(v, a) {
        codes <- sort(unique(stats::na.omit(as.integer(a$codes))))
        c(if (!identical(attr(v, "codes"), codes)) "the groups' codes",
          unlist(lapply(v, function(r) {
            c(soup_ok(r$vertices), corners_of(r$vertices, a$points), corners_of(r$points, a$points),
              if (!all(is.na(r$vertex_labels) | r$vertex_labels %in% a$labels)) "labels")
          })))
      }),
    tile_volumes = list(
      fun = TarnwickGeometry::tile_volumes,
      args = list(interior = function(a) {
                    either(list(stats::runif(3), 0, numeric(0), c(1e308, 1e308)),
                           list(-1, NA, "1", junk))
                  },
                  hull = function(a) xyz_arg()),
      check = function(v, a) {
        c(if (!identical(names(v), c("exterior", "interior"))) "names",
          not_negative(v[["interior"]], "interior"),
          if (is.na(v[["exterior"]]) && !is.infinite(v[["interior"]])) "an unknown exterior",
          if (isTRUE(v[["exterior"]] < 0)) "a negative exterior")
      }),
    thread_count = list(
      # Its one input is the option.
      fun = function(option) {
        old <- options(tarnwick.threads = option)
        on.exit(options(old))
        TarnwickGeometry::thread_count()
      },
      args = list(option = function(a) either(list(NULL, 1, 4L), list(0, 1.5, NA, "2", 1e6, junk))),
      check = function(v, a) {
        if (!is.integer(v) || length(v) != 1L || v < 1L || (!is.null(a$option) && v != a$option)) {
          "not the threads asked for"
        }
      }),
    split_tiles = list(
      fun = TarnwickGeometry::split_tiles,
      args = list(points = function(a) xyz_arg(),
                  margin = function(a) either(list(0, 0.1, 1e-300), list(-1, Inf, NA, "1")),
                  tiles = function(a) either(list(1, 2, 7, 1e9), list(0, 2.5, NA, -1)),
                  min_thickness = function(a) either(list(0, 0.05, 1e300), list(-1, NaN))),
      check = function(v, a) {
        n <- ncol(a$points)
        k <- ncol(v$core)
        owner <- matrix(vapply(seq_len(k), function(t) {
          colSums(a$points >= v$core[1:3, t] & a$points < v$core[4:6, t]) == 3
        }, logical(n)), n)
        c(if (sum(v$core_size) != n) "core sizes",
          if (!all(rowSums(owner) == 1)) "a point in no core or in two",
          unlist(lapply(v$index, in_range, lo = 1, hi = n, what = "tile index")))
      }),
    # The shared conditions and checks: a check returns what it accepts
    # (converted) or raises the argument error; stop_arg() only raises.
    tarnwick_condition = list(
      fun = TarnwickGeometry::tarnwick_condition,
      args = list(class = function(a) either(list("tarnwick_error_x", c("a", "b")), list(junk)),
                  message = function(a) either(list("m", ""), list(junk)),
                  type = function(a) maybe(either(list("error", "warning"), list(junk)))),
      check = function(v, a) if (!inherits(v, "condition")) "not a condition"),
    stop_arg = list(
      fun = TarnwickGeometry::stop_arg,
      args = list(message = function(a) either(list("m"), list(junk)),
                  class = function(a) maybe(either(list("tarnwick_error_x"), list(junk)))),
      check = function(v, a) "returned instead of raising"),
    describe = list(
      fun = TarnwickGeometry::describe, args = list(x = function(a) junk()),
      check = function(v, a) if (!is.character(v) || length(v) != 1L) "not one string"),
    describe_value = list(
      fun = TarnwickGeometry::describe_value, args = list(x = function(a) junk()),
      check = function(v, a) if (!is.character(v) || length(v) != 1L) "not one string"),
    check_flag = list(
      fun = TarnwickGeometry::check_flag,
      args = list(x = function(a) a_flag(), name = function(a) "x"),
      check = function(v, a) if (!isTRUE(v) && !isFALSE(v)) "not TRUE or FALSE"),
    check_labels = list(
      fun = TarnwickGeometry::check_labels,
      args = list(labels = function(a) either(list(1:3, c(1.5, NA, 2)), list(1:2, letters[1:3], junk)),
                  n = function(a) 3),
      check = function(v, a) if (!is.double(v) || length(v) != 3L) "not 3 doubles"),
    check_scalar = list(
      fun = TarnwickGeometry::check_scalar,
      args = list(x = function(a) either(list(0, 2.5, 1L), list(-1, NA, NaN, Inf, junk)),
                  name = function(a) "alpha"),
      check = function(v, a) if (!is.numeric(v) || !is.finite(v) || v < 0) "not a number >= 0"),
    check_number = list(
      fun = TarnwickGeometry::check_number,
      args = list(x = function(a) either(list(0, 2.5), list(-1, NA, Inf, junk)),
                  name = function(a) "x", min = function(a) maybe(either(list(0, -5), list(junk)))),
      check = function(v, a) if (!is.double(v) || !is.finite(v)) "not a finite double"),
    check_positive_number = list(
      fun = TarnwickGeometry::check_positive_number,
      args = list(x = function(a) either(list(1, 1e-300), list(0, -1, NA, Inf, junk)),
                  name = function(a) "x"),
      check = function(v, a) if (!is.double(v) || !(v > 0)) "not positive"),
    check_whole = list(
      fun = TarnwickGeometry::check_whole,
      args = list(x = function(a) either(list(1, 5L, 1e9), list(0, 2.5, NA, 1e10, junk)),
                  name = function(a) "x"),
      check = function(v, a) if (!is.integer(v) || length(v) != 1L) "not one integer"),
    warn_foreign_labels = list(
      fun = TarnwickGeometry::warn_foreign_labels,
      args = list(wrong = function(a) either(list(1, 3), list(junk)),
                  corners = function(a) either(list(3, 12), list(junk))),
      check = function(v, a) NULL),
    hull_volume = list(
      fun = TarnwickGeometry::hull_volume, args = list(points = function(a) xyz_arg()),
      check = function(v, a) {
        box <- prod(apply(a$points, 1, function(r) diff(range(r, 0))))
        c(not_negative(v, "volume"),
          if (is.finite(box) && ncol(a$points) && v > box * (1 + 1e-9)) "more than its box")
      }),
    inside_shape = list(
      fun = TarnwickGeometry::inside_shape,
      args = list(points = function(a) xyz_arg(),
                  alpha = function(a) an_alpha(spread(a$points)),
                  query = function(a) either(list(omit, NULL, xyz_arg()), list(junk)),
                  triangles = function(a) either(list(omit, NULL, a_soup()), list(junk)),
                  regions = function(a) maybe(either(list(TRUE, FALSE), list(NA, 1)))),
      check = function(v, a) {
        q <- if (is.matrix(a$query)) ncol(a$query) else 0L
        c(if (q && length(v$inside) != q) "one answer per query",
          if (is.matrix(a$triangles) && length(v$classification) != ncol(a$triangles) / 3) {
            "one class per triangle"
          },
          if (!is.null(v$classification)) {
            in_range(stats::na.omit(v$classification), 0, 3, "class")
          })
      }),
    shape_pieces = list(
      fun = TarnwickGeometry::shape_pieces,
      args = list(points = function(a) xyz_arg(),
                  alpha = function(a) an_alpha(spread(a$points)),
                  triangles = function(a) either(list(a_soup()), list(function() a_soup(FALSE), junk)),
                  piece = function(a) {
                    m <- if (is.matrix(a$triangles)) ncol(a$triangles) %/% 3L else 2L
                    p <- sample(3L, m, replace = TRUE)
                    either(list(p, as.double(p)), list(p - 1L, c(p, 1L), junk))
                  },
                  signed = function(a) {
                    m <- if (is.matrix(a$triangles)) ncol(a$triangles) %/% 3L else 2L
                    either(list(stats::rnorm(m), rep(c(Inf, NaN, 0), length.out = m)),
                           list(numeric(m + 1), junk))
                  }),
      check = function(v, a) {
        k <- if (length(a$piece)) max(a$piece) else 0
        c(if (length(v$point) != ncol(a$points)) "one piece per point",
          in_range(stats::na.omit(v$point), 1, k, "point's piece"),
          if (length(v$singular) != k) "one count per piece",
          if (any(v$singular > tabulate(a$piece, k))) "more singular triangles than triangles")
      }),
    closed_prefix = list(
      fun = TarnwickGeometry::closed_prefix,
      args = list(soup = function(a) either(list(omit, a_soup()), list(function() a_soup(FALSE), junk)),
                  it = function(a) {
                    if (identical(a$soup, omit) || (!sane && chance(0.1))) an_it() else omit
                  }),
      check = function(v, a) {
        m <- if (identical(a$soup, omit)) length(a$it) / 3 else ncol(a$soup) / 3
        in_range(v, 0, m, "prefix")
      }),
    mesh_topology = list(
      fun = TarnwickGeometry::mesh_topology,
      args = list(xyz = function(a) {
                    either(list(a_soup(), matrix(stats::runif(18), 3)),
                           list(function() a_soup(FALSE), junk))
                  },
                  it = function(a) {
                    if (chance(0.5)) omit else an_it(if (is.matrix(a$xyz)) max(1L, ncol(a$xyz)) else 6L)
                  },
                  vertices = function(a) maybe(a_flag()),
                  topology = function(a) maybe(a_flag()),
                  area = function(a) maybe(a_flag())),
      check = function(v, a) {
        c(if (!is.null(v$vertex)) in_range(v$vertex, 1, length(v$first), "vertex"),
          if (!is.null(v$first)) in_range(v$first, 1, ncol(a$xyz), "first corner"),
          if (!is.null(v$component)) in_range(v$component, 1, v$components, "component"),
          if (!is.null(v$area)) not_negative(v$area, "area"))
      }),
    nn_distance = list(
      fun = TarnwickGeometry::nn_distance, args = list(xyz = function(a) xyz_arg()),
      check = function(v, a) spacing_ok(v, a$xyz)),
    scan_points = list(
      fun = TarnwickGeometry::scan_points,
      args = list(points = function(a) a_source(),
                  labels = function(a) source_labels(a$points),
                  sample_size = function(a) maybe(either(list(1, 10, 1e6, 1e300), list(0, NA, "a", -1)))),
      check = function(v, a) {
        xyz <- xyz_src(a$points)
        # (a file of garbled bytes has no known points to count)
        c(if (!is.null(xyz) && !identical(v$n, as.double(ncol(xyz)))) "the count of points",
          corners_of(v$sample, xyz), corners_of(v$span[1:3, , drop = FALSE], xyz),
          in_range(v$span[4, ], 1, ncol(xyz), "number of a spanning point"))
      }),
    # Groups of a point file by one of its columns (x: whatever values).
    group_values = list(
      fun = TarnwickGeometry::group_values,
      args = list(points = function(a) a_point_file(),
                  by = function(a) either(list("x", "z"), list("nope", NA, junk))),
      check = function(v, a) {
        xyz <- xyz_src(a$points)
        c(if (!is.null(xyz) && !identical(v$n, as.double(ncol(xyz)))) "the count of points",
          if (sum(v$sizes) > v$n) "more grouped points than points",
          if (is.unsorted(v$values, strictly = TRUE)) "values not sorted")
      }),
    write_group_store = list(
      fun = TarnwickGeometry::write_group_store,
      args = list(points = function(a) a_point_file(),
                  labels = function(a) either(list(NULL, "y"), list(NA, junk)),
                  by = function(a) either(list("x"), list(1.5, junk)),
                  groups = function(a) {
                    g <- tryCatch(TarnwickGeometry::group_values(a$points, "x"),
                                  error = function(e) NULL)
                    either(list(g), list(list(values = 1, sizes = -1), junk))
                  },
                  path = function(a) a_file(".store")),
      check = function(v, a) {
        c(if (!isTRUE(file.size(v$path) == 32 * sum(a$groups$sizes))) "the store's size",
          if (!identical(v$offset[length(v$offset)], sum(a$groups$sizes))) "the offsets")
      }),
    read_group_store = list(
      fun = TarnwickGeometry::read_group_store,
      args = list(store = function(a) {
                    f <- a_point_file()
                    g <- tryCatch(TarnwickGeometry::group_values(f, "x"), error = function(e) NULL)
                    s <- if (!is.null(g)) tryCatch(
                      TarnwickGeometry::write_group_store(f, NULL, "x", g, a_file(".store")),
                      error = function(e) NULL)
                    either(list(s), list(list(path = NA), junk))
                  },
                  first = function(a) either(list(0, 1), list(-1, 0.5, NA, 1e12)),
                  count = function(a) either(list(0, 1, 2), list(-1, NA, 1e12))),
      check = function(v, a) {
        c(if (!is.matrix(v$points) || nrow(v$points) != 3L || ncol(v$points) != a$count) "the points",
          if (length(v$labels) != a$count) "the labels")
      }),
    read_point_file = list(
      fun = TarnwickGeometry::read_point_file,
      args = list(points = function(a) a_source(),
                  labels = function(a) source_labels(a$points),
                  box = function(a) {
                    either(list(omit, NULL, rep(c(-Inf, Inf), each = 3), c(0, 0, 0, 0.5, 0.5, 0.5)),
                           list(c(NA, 0, 0, 1, 1, 1), 1:3, junk))
                  }),
      check = function(v, a) {
        xyz <- xyz_src(a$points)
        # (A damaged file that still reads, as a header without points, has
        # no points to compare with.)
        if (is.null(xyz)) return(if (length(v$labels) != ncol(v$points)) "label count")
        box <- if (is.numeric(a$box)) a$box else rep(c(-Inf, Inf), each = 3)
        inside <- colSums(xyz >= box[1:3] & xyz <= box[4:6]) == 3
        c(corners_of(v$points, xyz), if (ncol(v$points) != sum(inside)) "the points in the box",
          if (length(v$labels) != ncol(v$points)) "label count")
      }),
    tile_tree = list(
      fun = TarnwickGeometry::tile_tree,
      args = list(sample = function(a) xyz_arg(),
                  margin = function(a) either(list(0, 0.1, 1e-300), list(-1, Inf, NA, "1")),
                  tiles = function(a) either(list(1, 2, 7, 1e4), list(0, 2.5, NA, -1)),
                  min_thickness = function(a) either(list(0, 0.05, 1e300), list(-1, NaN))),
      check = function(v, a) {
        n <- ncol(a$sample)
        k <- ncol(v$core)
        owner <- matrix(vapply(seq_len(k), function(t) {
          colSums(a$sample >= v$core[1:3, t] & a$sample < v$core[4:6, t]) == 3
        }, logical(n)), n)
        c(if (sum(v$core_size) != n) "core sizes",
          if (!all(rowSums(owner) == 1)) "a point in no core or in two",
          if (any(v$tile_size < v$core_size)) "a tile smaller than its core")
      }),
    write_tile_store = list(
      fun = TarnwickGeometry::write_tile_store,
      args = list(points = function(a) a_source(),
                  labels = function(a) {
                    l <- source_labels(a$points)
                    if (identical(l, omit)) NULL else l
                  },
                  tree = function(a) {
                    xyz <- xyz_src(a$points)
                    one <- list(nodes = matrix(c(-1, 0, 0, -1), 4), core = matrix(rep(c(-Inf, Inf), each = 3), 6))
                    ok <- is.matrix(xyz) && nrow(xyz) == 3L && ncol(xyz) > 0 && all(is.finite(xyz))
                    if (!ok) return(pick(one, junk()))
                    a_tree(list(tree = tryCatch(tile_tree(xyz, 0, sample(3, 1), 0), error = function(e) one)))
                  },
                  lower = function(a) {
                    xyz <- xyz_src(a$points)
                    r <- if (length(xyz)) suppressWarnings(apply(xyz, 1, min)) else c(0, 0, 0)
                    either(list(r), list(c(NA, 0, 0), 1:2, junk))
                  },
                  upper = function(a) {
                    xyz <- xyz_src(a$points)
                    if (length(xyz)) suppressWarnings(apply(xyz, 1, max)) else c(1, 1, 1)
                  },
                  margin = function(a) either(list(0, 0.1), list(-1, NA)),
                  path = function(a) a_file(".store"),
                  with_labels = function(a) maybe(a_flag())),
      check = function(v, a) {
        # (A damaged file that still reads, as a header without points, has
        # no points to count: the store must then agree with itself.)
        xyz <- xyz_src(a$points)
        n <- if (is.null(xyz)) v$n else ncol(xyz)
        c(if (!identical(v$n, as.double(n))) "the count of points",
          if (!isTRUE(file.size(v$path) == n * v$width * 8)) "the store's size",
          if (!isTRUE(v$offset[length(v$offset)] == n)) "the offsets")
      }),
    tile_runs = list(
      fun = TarnwickGeometry::tile_runs,
      args = list(store = function(a) a_store(),
                  tree = function(a) a_tree(tiling),
                  tile = function(a) {
                    k <- if (is.list(a$tree) && is.matrix(a$tree$core)) ncol(a$tree$core) else 1
                    either(list(1, k), list(0, k + 1, 1.5, NA))
                  },
                  margin = function(a) either(list(0, tiling$margin), list(-1, NA))),
      check = function(v, a) {
        n <- tiling$store$n
        c(in_range(v, 0, n, "record"), if (nrow(v) != 2) "2 rows",
          if (ncol(v) && any(v[1, ] + v[2, ] > n)) "a run past the store")
      }),
    store_tile = list(
      fun = TarnwickGeometry::store_tile,
      args = list(store = function(a) a_store(),
                  runs = function(a) a_runs(tiling),
                  core = function(a) either(list(tiling$tree$core[, 1]), list(a_core)),
                  margin = function(a) either(list(tiling$margin), list(-1, NA, Inf)),
                  span = function(a) {
                    sp <- tiling$scan$span
                    either(list(sp), list(function() { sp[1, 1] <- NA; sp }, sp[1:3, , drop = FALSE], junk))
                  }),
      check = function(v, a) {
        c(corners_of(v$points, tiling$xyz),
          if (length(v$labels) != ncol(v$points)) "label count")
      }),
    alpha_tile_store = list(
      fun = TarnwickGeometry::alpha_tile_store,
      args = list(store = function(a) a_store(),
                  runs = function(a) a_runs(tiling),
                  core = function(a) either(list(tiling$tree$core[, 1]), list(a_core)),
                  margin = function(a) either(list(tiling$margin), list(-1, NA)),
                  span = function(a) {
                    sp <- tiling$scan$span
                    either(list(sp), list(function() { sp[1, 1] <- Inf; sp }, junk))
                  },
                  alpha = function(a) an_alpha(tiling$spread),
                  volume = function(a) a_flag(),
                  part = function(a) if (chance(0.5)) omit else a_file(".part")),
      check = function(v, a) {
        xyz <- tiling$xyz
        if (is.character(a$part)) {
          return(c(if (!file.exists(a$part)) "no part file",
                   not_negative(c(v$triangles, v$area), "count or area"),
                   if (v$regular > v$triangles) "regular"))
        }
        c(corners_of(v$points, xyz), in_range(v$corners, 0, ncol(v$points) - 1, "corner"),
          in_range(v$regular, 0, length(v$corners) / 3, "regular"),
          if (isTRUE(a$volume)) not_negative(v$interior, "interior"))
      }),
    join_ply_parts = list(
      fun = TarnwickGeometry::join_ply_parts,
      args = list(parts = function(a) some_parts(), file = function(a) a_file(".ply")),
      check = function(v, a) {
        m <- read_ply(v$path)
        c(if (ncol(m$it) != v$triangles) "triangles in the file",
          if (ncol(m$vb) != v$vertices) "vertices in the file",
          corners_of(m$vb[1:3, , drop = FALSE], parts_xyz))
      }),
    write_group_part = list(
      fun = TarnwickGeometry::write_group_part,
      args = list(path = function(a) a_file(".part"),
                  records = function(a) {
                    xyz <- matrix(stats::runif(3 * 6), 3)
                    either(list(rbind(xyz, 1, 2)),
                           list(xyz, junk, rbind(xyz, NaN, 1), function() rbind(xyz * NaN, 1, 2)))
                  },
                  faces = function(a) {
                    n <- if (is.matrix(a$records)) ncol(a$records) else 6L
                    it <- an_it(n)
                    if (is.numeric(it) && !anyNA(it)) it - 1 else it
                  }),
      check = function(v, a) if (!file.exists(v)) "no part file"),
    join_group_parts = list(
      fun = TarnwickGeometry::join_group_parts,
      args = list(parts = function(a) {
                    if (chance(0.3)) return(some_parts())
                    f <- file.path(dir, paste0(sample.int(1e6, 1), ".part"))
                    TarnwickGeometry::write_group_part(f, rbind(matrix(stats::runif(9), 3), 1, 2),
                                                       matrix(0:2, 3))
                    f
                  },
                  file = function(a) a_file(".ply"),
                  comments = function(a) either(list(omit, "group 1 a"), list(NA_character_, 1))),
      check = function(v, a) {
        m <- read_ply(v$path)
        c(if (ncol(m$it) != v$triangles) "triangles in the file",
          if (ncol(m$vb) != v$vertices) "vertices in the file")
      }),
    check_input_file = list(
      fun = TarnwickGeometry::check_input_file,
      args = list(path = function(a) if (chance(0.5)) a_ply() else a_point_file(),
                  arg = function(a) pick(omit, "points")),
      check = function(v, a) if (!file.exists(v) || dir.exists(v)) "not a file"),
    check_output_file = list(
      fun = TarnwickGeometry::check_output_file,
      args = list(path = function(a) a_file(pick(".ply", ".stl", "")),
                  inputs = function(a) either(list(omit, NULL, a_ply(), character()),
                                              list(a$path, 1, junk)),
                  ext = function(a) either(list(omit, NULL, "ply"), list(c("a", "b"), NA, 1)),
                  arg = function(a) pick(omit, "filename")),
      check = function(v, a) {
        c(if (!is.character(v) || length(v) != 1L) "not one path",
          if (dir.exists(v)) "a folder",
          if (!dir.exists(dirname(v))) "no folder",
          if (length(list.files(dirname(v), pattern = "[.]tmp-", all.files = TRUE))) "a temporary file left")
      }),
    read_ply_mesh = list(
      fun = TarnwickGeometry::read_ply_mesh, args = list(file = function(a) a_ply()),
      check = function(v, a) {
        c(in_range(v$it, 1, ncol(v$vb), "it"),
          if (!all(lengths(v$properties) == ncol(v$vb))) "one property value per vertex")
      }),
    write_mesh_file = list(
      fun = TarnwickGeometry::write_mesh_file,
      args = list(file = function(a) a_file(".mesh"),
                  xyz = function(a) {
                    m <- a_mesh()
                    if (is.matrix(m$vb) && is.numeric(m$vb) && nrow(m$vb) >= 3L) m$vb[1:3, , drop = FALSE]
                    else junk
                  },
                  it = function(a) if (chance(0.3)) NULL else an_it(if (is.matrix(a$xyz)) max(1L, ncol(a$xyz)) else 6L),
                  format = function(a) either(list(omit, "ply", "stl", "obj"), list("xyz", NA, 1)),
                  labels = function(a) {
                    n <- if (is.matrix(a$xyz)) ncol(a$xyz) else 0
                    either(list(omit, NULL, as.double(seq_len(n))), list(seq_len(n + 1), junk))
                  },
                  comments = function(a) either(list(omit, "a comment"), list("two\nlines", NA_character_))),
      check = function(v, a) {
        if (!file.exists(v)) return("no file")
        if (!identical(a$format, "stl") && !identical(a$format, "obj")) {
          m <- read_ply_mesh(v)
          return(c(if (!identical(m$vb[1:3, , drop = FALSE], unname(a$xyz) + 0)) "vertices read back",
                   in_range(m$it, 1, ncol(m$vb), "it read back")))
        }
        character()
      }),
    join_parts = list(
      fun = TarnwickGeometry::join_parts,
      args = list(parts = function(a) some_parts()),
      check = function(v, a) {
        c(soup_ok(v$vertices), corners_of(v$vertices, parts_xyz),
          if (length(v$vertex_labels) != ncol(v$vertices)) "label count")
      }),
    pixel_owners = list(
      fun = TarnwickGeometry::pixel_owners,
      args = list(screen = function(a) either(list(a_soup()), list(function() a_soup(FALSE), junk)),
                  window = function(a) {
                    either(list(c(0, 3, 0, 3), c(-1e300, 1e300, 0, 1), c(-1, 1, -2, 5)),
                           list(c(0, Inf, 0, 1), c(1, 0, 0, 1), c(0, 1e-320, 0, 1), 1:3, NA))
                  },
                  pixels = function(a) {
                    either(list(c(10, 10), c(1, 1), c(100, 50)),
                           list(c(0, 10), c(1e5, 1e5), c(2.5, 3), 10, NA))
                  }),
      check = function(v, a) {
        m <- ncol(a$screen) / 3
        c(in_range(v, 1, m, "triangle"), if (is.unsorted(v, strictly = TRUE)) "not increasing")
      })
  )

  # ---- the calls --------------------------------------------------------
  generics <- c("summary", "print", "plot", "as.mesh3d", "subset", "split")
  ours_classes <- c("alpha_hull", "alpha_hull_file", "alpha_hull_sweep", "summary.alpha_hull", "point_spacing")
  bad <- character()
  unclassed <- character()
  outcomes <- character()
  kept <- list()  # the arguments of the calls in `keep`, to replay them
  # LAS files need rlas, which is suggested.
  if (!requireNamespace("rlas", quietly = TRUE)) table[c("las_rows", "write_las")] <- NULL
  fns <- names(table)
  if (length(only)) fns <- intersect(fns, only)
  for (i in seq.int(first, length.out = max(0L, calls - first + 1L))) {
    set.seed(seed + i)
    writeLines(as.character(i), progress)
    nm <- fns[(i - 1L) %% length(fns) + 1L]
    entry <- table[[nm]]
    sane <- chance(0.5)
    a <- list()
    for (arg in names(entry$args)) a[arg] <- list(entry$args[[arg]](a))
    args <- a[!vapply(a, inherits, NA, "fuzz_omit")]
    if (i %in% keep) kept[[as.character(i)]] <- list(fun = nm, args = args)
    if (!is.null(dump)) saveRDS(list(call = i, fun = nm, args = args), dump)
    # Sometimes warnings become errors: R then jumps out of the middle.
    strict <- chance(0.1)
    old <- options(warn = if (strict) 2 else 0)
    warned <- FALSE
    res <- tryCatch(
      withCallingHandlers(do.call(entry$fun, args), warning = function(w) {
        warned <<- TRUE
        invokeRestart("muffleWarning")
      }, message = function(m) invokeRestart("muffleMessage")),
      error = function(e) e)
    options(old)
    if (inherits(res, "error")) {
      outcomes <- c(outcomes, paste(nm, "error"))
      msg <- conditionMessage(res)
      if (!is.character(msg) || !nzchar(msg)) {
        bad <- c(bad, sprintf("call %d (%s): an error without a message", i, nm))
      }
      # Errors of the packages' own code are their classed conditions;
      # junk handed to a generic is another method's business.
      ours <- !(nm %in% generics) || inherits(args[[1L]], ours_classes)
      if (!inherits(res, "tarnwick_error") && !strict && ours) {
        unclassed <- c(unclassed, sprintf("call %d (%s): %s", i, nm, msg))
      }
      next
    }
    outcomes <- c(outcomes, paste(nm, if (warned) "warning" else "value"))
    problems <- tryCatch(entry$check(res, a), error = function(e) {
      paste("the check failed:", conditionMessage(e))
    })
    if (length(problems)) {
      bad <- c(bad, sprintf("call %d (%s): %s", i, nm, paste(problems, collapse = ", ")))
    }
  }
  exported <- c(getNamespaceExports("Tarnwick"), getNamespaceExports("TarnwickGeometry"))
  list(bad = bad, unclassed = unclassed, outcomes = table(outcomes),
       uncovered = setdiff(exported, fns), kept = kept)
}

# The fuzzer's calls in child processes: a child that dies is a failure
# that names its call, and a new one goes on after it.
run_fuzz_exports <- function(calls, seed, only = NULL) {
  progress <- tempfile()
  on.exit(unlink(progress))
  first <- 1L
  crashes <- character()
  runs <- list()
  while (first <= calls && length(crashes) < 5L) {
    out <- tryCatch(
      callr::r(fuzz_exports, args = list(lib = .libPaths(), calls = calls, seed = seed,
                                         progress = progress, first = first, only = only)),
      error = function(e) e)
    if (!inherits(out, "error")) {
      runs <- c(runs, list(out))
      break
    }
    at <- suppressWarnings(as.integer(readLines(progress, warn = FALSE)))
    crashes <- c(crashes, sprintf("call %s: the R process died (%s)", at, conditionMessage(out)))
    if (!length(at) || is.na(at)) break
    first <- at + 1L
  }
  list(crashes = crashes,
       bad = unlist(lapply(runs, `[[`, "bad")),
       unclassed = unlist(lapply(runs, `[[`, "unclassed")),
       outcomes = if (length(runs)) runs[[length(runs)]]$outcomes,
       uncovered = if (length(runs)) runs[[1]]$uncovered)
}

test_that("every exported function ends in a classed condition or a valid value", {
  skip_if_not_installed("callr")
  # TARNWICK_FUZZ=1 for many thousands of calls; the default run is short.
  # TARNWICK_FUZZ_ONLY=alpha_events,critical_alpha (names in the table)
  # calls those functions alone.
  many <- nzchar(Sys.getenv("TARNWICK_FUZZ"))
  only <- strsplit(Sys.getenv("TARNWICK_FUZZ_ONLY"), ",", fixed = TRUE)[[1]]
  out <- run_fuzz_exports(calls = if (many) 50000L else 3000L, seed = 20261224, only = only)
  expect_identical(out$crashes, character())
  expect_identical(out$bad, character())
  expect_identical(out$unclassed, character())
  exported <- c(getNamespaceExports("Tarnwick"), getNamespaceExports("TarnwickGeometry"))
  if (length(only)) exported <- intersect(exported, only)
  if (!requireNamespace("rlas", quietly = TRUE)) exported <- setdiff(exported, c("las_rows", "write_las"))
  expect_identical(intersect(out$uncovered, exported), character())
  # Every function reached a value as well as an error, so the checks had
  # something to check.
  got <- names(out$outcomes)
  # stop_arg() raises whatever it is given, and describe() describes
  # anything: they have no value, or no error, to reach.
  for (f in exported) {
    if (!(f %in% c("describe", "describe_value"))) {
      expect_true(paste(f, "error") %in% got, label = paste(f, "errors"))
    }
    if (f != "stop_arg") {
      expect_true(any(paste(f, c("value", "warning")) %in% got), label = paste(f, "values"))
    }
  }
  if (many) print(out$outcomes)
})
