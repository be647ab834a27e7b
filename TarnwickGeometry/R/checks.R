# Argument checks shared by the exported functions: every argument is
# checked and converted here, in R, before any native call, with messages
# that say what to change. The routines read exactly the types these return
# and refuse anything else (src/arguments.h). The conditions and the checks
# Tarnwick shares are in R/conditions.R.

# A numeric matrix with 3 rows, one point per column, as doubles. `soup`:
# three columns per triangle (corners). `finite`: every value finite (the
# first offending column named).
check_xyz <- function(x, name, finite = TRUE, soup = FALSE, rows = "x, y, z") {
  if (!is.matrix(x) || !is.numeric(x) || nrow(x) != 3L) {
    stop_arg(sprintf("`%s` must be a numeric matrix with 3 rows (%s), one %s per column, not %s.",
                     name, rows, if (soup) "corner" else "point", describe(x)))
  }
  if (soup && ncol(x) %% 3L != 0L) {
    stop_arg(sprintf(
      "`%s` is a triangle soup, three columns per triangle; %d is not a multiple of 3.",
      name, ncol(x)))
  }
  if (storage.mode(x) != "double") storage.mode(x) <- "double"
  if (finite) check_finite(x, name, if (soup) "corner" else "point")
  x
}

# A finite sum proves every coordinate finite; only otherwise (or on
# overflow) look for the first that is not.
check_finite <- function(x, name, what = "point") {
  if (is.finite(sum(x))) return(invisible(x))
  bad <- which(!is.finite(x))[1L]
  if (!is.na(bad)) {
    col <- (bad - 1L) %/% 3L + 1L
    stop_arg(sprintf(
      "%s %d (column %d of `%s`) has a non-finite %s coordinate (%s); every coordinate must be a finite number.",
      what, col, col, name, c("x", "y", "z")[(bad - 1L) %% 3L + 1L], format(x[bad])),
      class = "tarnwick_error_non_finite")
  }
  invisible(x)
}

# Squared radii: one or more finite numbers >= 0.
check_alphas <- function(x, name = "alphas") {
  if (!is.numeric(x) || is.object(x) || length(x) < 1L || !all(is.finite(x)) || any(x < 0)) {
    stop_arg(sprintf("`%s` must be finite numbers >= 0 (squared radii), not %s.", name,
                     if (length(x) == 1L) describe_value(x) else describe(x)))
  }
  as.double(x)
}

# Vertex numbers of triangles, three a triangle: whole numbers from `base`
# up to `base + n - 1` (any int when `n` is NULL), no NA, as integers; the
# shape (dim) is kept.
check_index <- function(x, name, n = NULL, base = 1L) {
  if (!is.numeric(x) || is.object(x)) {
    stop_arg(sprintf("`%s` must hold vertex numbers (whole numbers), not %s.", name,
                     describe(x)))
  }
  top <- if (is.null(n)) .Machine$integer.max else n - 1 + base
  if (length(x)) {
    r <- range(x)
    if (anyNA(r) || r[1L] < base || r[2L] > top || (is.double(x) && any(x != round(x)))) {
      bad <- which(is.na(x) | x < base | x > top | x != round(x))[1L]
      stop_arg(sprintf(
        "`%s` must hold whole vertex numbers from %d to %s: triangle %d refers to vertex %s%s.",
        name, base, format(top, big.mark = ",", scientific = FALSE), (bad - 1L) %/% 3L + 1L,
        format(x[bad]), if (is.null(n)) "" else sprintf("; the mesh has %d vertices", n)))
    }
  }
  if (storage.mode(x) != "integer") storage.mode(x) <- "integer"
  x
}

# A box c(lower x, y, z, upper x, y, z); bounds may be infinite, not NA.
check_box <- function(x, name = "core") {
  if (!is.numeric(x) || is.object(x) || length(x) != 6L || anyNA(x)) {
    stop_arg(sprintf(
      "`%s` must be 6 bounds c(lower x, y, z, upper x, y, z), infinite ones allowed, not %s.",
      name, describe(x)))
  }
  as.double(x)
}

# A routine's refusal of an argument's values, as the classed error the
# checks here raise: for values checked in the routine's one pass over
# them rather than in another pass here.
native_values <- function(expr) {
  tryCatch(expr, `std::invalid_argument` = function(e) stop_arg(paste0(conditionMessage(e), ".")))
}
