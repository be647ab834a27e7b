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
