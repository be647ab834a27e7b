# Argument checks shared by the package's functions: every check and
# coercion happens here, in R, before any native call, with messages that
# say what to change.

# The points as the routine's 3 x n double matrix, checked. One transpose and
# vectorised checks only: this runs on clouds of millions of points.
point_matrix <- function(points) {
  if (is.data.frame(points)) {
    cols <- xyz_columns(points)
    pts <- rbind(points[[cols[1]]], points[[cols[2]]], points[[cols[3]]])
  } else if (is.matrix(points)) {
    if (!is.numeric(points)) {
      stop_arg(sprintf(
        "`points` must be numeric, not a %s matrix.", typeof(points)))
    }
    if (ncol(points) < 3L) {
      stop_arg(sprintf(
        "`points` must have at least 3 columns (x, y, z), not %d; one point per row.",
        ncol(points)))
    }
    pts <- if (ncol(points) == 3L) t(points) else t(points[, 1:3, drop = FALSE])
  } else {
    what <- if (is.numeric(points)) "a numeric vector" else paste0("of class ", class(points)[1])
    stop_arg(sprintf(
      "`points` must be a numeric matrix or a data frame with one point per row, not %s.%s",
      what,
      if (is.numeric(points) && length(points) %% 3L == 0L) {
        " For a vector of x, y, z triples use matrix(points, ncol = 3, byrow = TRUE)."
      } else ""
    ))
  }
  if (storage.mode(pts) != "double") storage.mode(pts) <- "double"
  dimnames(pts) <- NULL
  # A finite sum proves every coordinate finite; only otherwise (or on
  # overflow) look for the offending rows.
  if (!is.finite(sum(pts))) {
    bad <- which(!is.finite(pts))
    if (length(bad)) {
      rows <- unique((bad - 1L) %/% 3L + 1L)
      shown <- utils::head(rows, 5L)
      stop_arg(sprintf(
        "`points` has non-finite coordinates (NA, NaN or Inf) in %d row%s: %s%s. Remove or impute them first, e.g. points[stats::complete.cases(points), ].",
        length(rows), if (length(rows) == 1L) "" else "s",
        paste(shown, collapse = ", "),
        if (length(rows) > length(shown)) ", ..." else ""
      ), class = "tarnwick_error_non_finite")
    }
  }
  pts
}

# Columns x, y, z of a data frame, or else its first three numeric ones.
xyz_columns <- function(df) {
  if (all(c("x", "y", "z") %in% names(df))) {
    cols <- c("x", "y", "z")
    numeric_col <- vapply(df[cols], is.numeric, NA)
    if (!all(numeric_col)) {
      stop_arg(sprintf("column%s %s of `points` must be numeric.",
                       if (sum(!numeric_col) == 1L) "" else "s",
                       paste0("`", cols[!numeric_col], "`", collapse = ", ")))
    }
    return(cols)
  }
  num <- which(vapply(df, is.numeric, NA))
  if (length(num) < 3L) {
    stop_arg(sprintf(
      "`points` must have columns x, y, z or at least 3 numeric columns; it has %d numeric column%s.",
      length(num), if (length(num) == 1L) "" else "s"))
  }
  num[1:3]
}

resolve_alpha <- function(alpha, radius, no_alpha, no_radius) {
  if (no_alpha && no_radius) {
    stop_arg("give `alpha` (a squared radius) or `radius`.")
  }
  if (!no_alpha && !no_radius) {
    stop_arg("give only one of `alpha` and `radius` (alpha = radius^2).")
  }
  if (!no_radius) {
    check_scalar(radius, "radius")
    alpha <- radius^2
    if (!is.finite(alpha)) {
      stop_arg(sprintf("`radius` = %g is too large: its square is not a finite number.", radius))
    }
    return(alpha)
  }
  check_scalar(alpha, "alpha")
  as.double(alpha)
}

check_scalar <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L) {
    stop_arg(sprintf("`%s` must be a single number, not %s.", name, describe(x)))
  }
  if (is.na(x)) {
    stop_arg(sprintf("`%s` is %s; it must be a finite number.", name,
                     if (is.nan(x)) "NaN" else "NA"))
  }
  if (is.infinite(x)) {
    stop_arg(sprintf(
      "`%s` is %s; it must be finite. For the convex hull use a value at least the largest squared circumradius, e.g. alpha = .Machine$double.xmax.",
      name, if (x > 0) "Inf" else "-Inf"))
  }
  if (x < 0) {
    stop_arg(sprintf("`%s` must be >= 0, not %g.", name, x))
  }
  invisible(x)
}

check_labels <- function(labels, n) {
  if (!is.numeric(labels) || is.object(labels)) {
    stop_arg(sprintf(
      "`labels` must be a numeric vector, not %s.%s", describe(labels),
      if (is.factor(labels) || is.character(labels)) {
        " Use e.g. as.integer(factor(labels)) and keep the levels aside."
      } else ""))
  }
  if (length(labels) != n) {
    stop_arg(sprintf(
      "`labels` must have one value per point (%d), not %d.", n, length(labels)))
  }
  as.double(labels)
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  cls <- if (is.object(x)) class(x)[1] else typeof(x)
  sprintf("%s of length %d", cls, length(x))
}

check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(sprintf("`%s` must be TRUE or FALSE.", name))
  }
}

check_count <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x < 0 || x != round(x)) {
    stop_arg(sprintf("`%s` must be a single whole number >= 0.", name))
  }
}

check_positive_number <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x <= 0) {
    stop_arg(sprintf("`%s` must be a single positive finite number.", name))
  }
}

# Errors about arguments: classed so callers can catch them, and without the
# internal call in the message.
stop_arg <- function(message, class = NULL) {
  cond <- structure(
    class = c(class, "tarnwick_error_argument", "tarnwick_error", "error", "condition"),
    list(message = message, call = NULL)
  )
  stop(cond)
}

check_file <- function(file) {
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    stop_arg("`file` must be a single file path.")
  }
}

# A mesh3d from what the exported helpers accept.
as_mesh <- function(x, arg = "x") {
  if (inherits(x, "alpha_hull")) return(as.mesh3d.alpha_hull(x))
  if (inherits(x, "mesh3d")) {
    it <- x$it
    if (!is.matrix(it) || !is.matrix(x$vb) || nrow(x$vb) < 3L) {
      stop_arg(sprintf("`%s` is a mesh3d without triangles (`it`) or vertices (`vb`).", arg))
    }
    nv <- ncol(x$vb)
    if (nrow(it) != 3L || !is.numeric(it) ||
        (length(it) && (anyNA(it) || min(it) < 1 || max(it) > nv))) {
      stop_arg(sprintf(
        "`%s$it` must be a 3-row matrix of vertex indices from 1 to %d (the columns of `vb`).",
        arg, nv))
    }
    return(x)
  }
  stop_arg(sprintf("`%s` must be an alpha_hull object or a mesh3d, not %s.", arg, describe(x)))
}

# NULL (one call), "auto", or about how many tiles.
check_tiles <- function(tiles) {
  if (is.null(tiles) || identical(tiles, "auto")) return(invisible(tiles))
  if (!is.numeric(tiles) || length(tiles) != 1L || !is.finite(tiles) || tiles < 1 ||
      tiles != round(tiles) || tiles > .Machine$integer.max) {
    stop_arg(sprintf(
      "`tiles` must be NULL (one call), \"auto\" or a whole number of tiles >= 1, not %s.",
      if (length(tiles) == 1L && (is.character(tiles) || is.numeric(tiles))) {
        if (is.character(tiles)) dQuote(tiles, FALSE) else format(tiles)
      } else describe(tiles)))
  }
  invisible(tiles)
}
