# Argument checks shared by the exported functions: every argument is
# checked and converted here, in R, before any native call, with messages
# that say what to change. The routines read exactly the types these return
# and refuse anything else (src/arguments.h). Errors have the classes of
# Tarnwick's, so that callers catch both packages' alike.

stop_arg <- function(message, class = NULL) {
  cond <- structure(
    class = c(class, "tarnwick_error_argument", "tarnwick_error", "error", "condition"),
    list(message = message, call = NULL)
  )
  stop(cond)
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  cls <- if (is.object(x)) class(x)[1] else typeof(x)
  if (is.matrix(x)) return(sprintf("a %d x %d %s matrix", nrow(x), ncol(x), cls))
  sprintf("%s of length %d", cls, length(x))
}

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

check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(sprintf("`%s` must be TRUE or FALSE, not %s.", name, describe_value(x)))
  }
  x
}

# One value for a message: short atomic values as they print.
describe_value <- function(x) {
  if (is.atomic(x) && length(x) == 1L && !is.object(x)) {
    return(if (is.character(x)) dQuote(x, FALSE) else format(x))
  }
  describe(x)
}

# A single finite number >= `min` (a squared radius, a margin, ...), as a
# double.
check_number <- function(x, name, min = 0) {
  if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x < min) {
    stop_arg(sprintf("`%s` must be a single finite number >= %s, not %s.", name,
                     format(min), describe_value(x)))
  }
  as.double(x)
}

# Squared radii: one or more finite numbers >= 0.
check_alphas <- function(x, name = "alphas") {
  if (!is.numeric(x) || is.object(x) || length(x) < 1L || !all(is.finite(x)) || any(x < 0)) {
    stop_arg(sprintf("`%s` must be finite numbers >= 0 (squared radii), not %s.", name,
                     if (length(x) == 1L) describe_value(x) else describe(x)))
  }
  as.double(x)
}

# A single whole number from `min` to `max`, as an integer.
check_whole <- function(x, name, min = 1, max = .Machine$integer.max) {
  if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x != round(x) ||
      x < min || x > max) {
    stop_arg(sprintf("`%s` must be a single whole number from %s to %s, not %s.", name,
                     format(min, big.mark = ","), format(max, big.mark = ","),
                     describe_value(x)))
  }
  as.integer(x)
}

# One numeric label per point, as doubles (NA allowed).
check_labels <- function(labels, n, name = "labels") {
  if (!is.numeric(labels) || is.object(labels)) {
    stop_arg(sprintf("`%s` must be a numeric vector, not %s.%s", name, describe(labels),
                     if (is.factor(labels) || is.character(labels)) {
                       " Use e.g. as.integer(factor(labels)) and keep the levels aside."
                     } else ""))
  }
  if (length(labels) != n) {
    stop_arg(sprintf("`%s` must have one value per point (%d), not %d.", name, n,
                     length(labels)))
  }
  as.double(labels)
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
