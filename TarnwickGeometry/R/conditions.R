#' Conditions and argument checks shared by Tarnwick and this package
#'
#' The one place where both packages build their classed conditions and
#' check the arguments they share, so that a bad argument gets the same
#' class and the same message whichever package's function it is given to.
#' 'Tarnwick' imports these; users meet them as the errors of its
#' functions.
#'
#' `tarnwick_condition()` builds a condition whose classes are `class`,
#' then `"tarnwick_error"` (or `"tarnwick_warning"`) and R's own, so that
#' callers can catch it by any of them; it carries no call (the internal
#' function that raised it would only confuse) and `...` adds fields.
#' `stop_arg()` raises one of class `"tarnwick_error_argument"` (with
#' `class` in front).
#'
#' The checks raise such an error, whose message names the argument, says
#' what it must be and shows what it was:
#' `check_flag()` `TRUE` or `FALSE`; `check_labels()` one number per point
#' (`NA` allowed), returned as doubles; `check_scalar()` a single finite
#' number `>= 0`, with a message for `NA`, `NaN` and infinite values;
#' `check_number()` a single finite number `>= min`; `check_positive_number()`
#' a single finite number `> 0`; `check_whole()` a single whole number from
#' `min` to `max`, returned as an integer. `describe()` and
#' `describe_value()` put a value in a message: its class (or type) and
#' length, a matrix with its dimensions, and with `describe_value()` a short
#' atomic value as it prints.
#'
#' `warn_foreign_labels()` is the one warning for corners that carry
#' another point's label: `wrong` of `corners` corners (see
#' [foreign_corners()], which counts them).
#'
#' @param class Classes of the condition, most specific first.
#' @param message The message: what is wrong and what to do.
#' @param ... Fields of the condition.
#' @param type `"error"`, `"warning"` or `"message"`.
#' @param x The value to check or describe.
#' @param name The argument's name, as the message shows it.
#' @param labels The labels to check.
#' @param n The number of points.
#' @param min,max The range allowed.
#' @param wrong,corners Corners that carry another point's label, and all
#'   corners.
#' @return `tarnwick_condition()`: the condition. The checks: the value,
#'   converted as they say (`check_flag()` and `check_scalar()` return it as
#'   given); they raise an error otherwise. `describe()` and
#'   `describe_value()`: one string. `warn_foreign_labels()`: `NULL`,
#'   after the warning.
#' @examples
#' e <- tryCatch(check_flag("yes", "volume"), error = function(e) e)
#' class(e)
#' conditionMessage(e)
#' describe(matrix(0, 3, 4))
#' @name conditions
NULL

#' @rdname conditions
#' @export
tarnwick_condition <- function(class, message, ..., type = "error") {
  if (!is.character(class) || anyNA(class) || !all(nzchar(class))) {
    stop_arg(sprintf("`class` must be class names (strings), not %s.", describe(class)))
  }
  check_text(message, "message")
  if (!nzchar(message)) stop_arg("`message` must say what happened, not be empty.")
  if (!is.character(type) || length(type) != 1L || !(type %in% c("error", "warning", "message"))) {
    stop_arg(sprintf("`type` must be \"error\", \"warning\" or \"message\", not %s.",
                     describe_value(type)))
  }
  structure(class = c(class, paste0("tarnwick_", type), type, "condition"),
            list(message = message, call = NULL, ...))
}

#' @rdname conditions
#' @export
stop_arg <- function(message, class = NULL) {
  if (!is.null(class) && !is.character(class)) {
    stop_arg(sprintf("`class` must be NULL or class names (strings), not %s.", describe(class)))
  }
  stop(tarnwick_condition(c(class, "tarnwick_error_argument"), message))
}

#' @rdname conditions
#' @export
describe <- function(x) {
  if (is.null(x)) return("NULL")
  cls <- if (is.object(x)) class(x)[1] else typeof(x)
  if (is.matrix(x)) return(sprintf("a %d x %d %s matrix", nrow(x), ncol(x), cls))
  sprintf("%s of length %d", cls, length(x))
}

#' @rdname conditions
#' @export
describe_value <- function(x) {
  if (is.atomic(x) && length(x) == 1L && !is.object(x)) {
    return(if (is.character(x)) dQuote(x, FALSE) else format(x))
  }
  describe(x)
}

#' @rdname conditions
#' @export
check_flag <- function(x, name) {
  check_text(name, "name")
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(sprintf("`%s` must be TRUE or FALSE, not %s.", name, describe_value(x)))
  }
  x
}

#' @rdname conditions
#' @export
check_labels <- function(labels, n, name = "labels") {
  check_text(name, "name")
  if (!is.numeric(n) || length(n) != 1L || !is.finite(n) || n < 0) {
    stop_arg(sprintf("`n` must be the number of points, not %s.", describe_value(n)))
  }
  if (!is.numeric(labels) || is.object(labels)) {
    stop_arg(sprintf("`%s` must be a numeric vector, not %s.%s", name, describe(labels),
                     if (is.factor(labels) || is.character(labels)) {
                       " Use e.g. as.integer(factor(labels)) and keep the levels aside."
                     } else ""))
  }
  if (length(labels) != n) {
    stop_arg(sprintf("`%s` must have one value per point (%s), not %s.", name,
                     format(n, big.mark = ",", scientific = FALSE),
                     format(length(labels), big.mark = ",", scientific = FALSE)))
  }
  as.double(labels)
}

#' @rdname conditions
#' @export
check_scalar <- function(x, name) {
  check_text(name, "name")
  if (!is.numeric(x) || is.object(x) || length(x) != 1L) {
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

#' @rdname conditions
#' @export
check_number <- function(x, name, min = 0) {
  check_text(name, "name")
  if (!is.numeric(min) || length(min) != 1L || is.na(min)) {
    stop_arg(sprintf("`min` must be a single number, not %s.", describe_value(min)))
  }
  if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x < min) {
    stop_arg(sprintf("`%s` must be a single finite number >= %s, not %s.", name,
                     format(min), describe_value(x)))
  }
  as.double(x)
}

#' @rdname conditions
#' @export
check_positive_number <- function(x, name) {
  check_text(name, "name")
  if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x <= 0) {
    stop_arg(sprintf("`%s` must be a single positive finite number, not %s.", name,
                     describe_value(x)))
  }
  as.double(x)
}

#' @rdname conditions
#' @export
check_whole <- function(x, name, min = 1, max = .Machine$integer.max) {
  check_text(name, "name")
  if (!is.numeric(min) || !is.numeric(max) || length(min) != 1L || length(max) != 1L ||
      is.na(min) || is.na(max)) {
    stop_arg("`min` and `max` must be single numbers.")
  }
  if (!is.numeric(x) || is.object(x) || length(x) != 1L || !is.finite(x) || x != round(x) ||
      x < min || x > max) {
    stop_arg(sprintf("`%s` must be a single whole number from %s to %s, not %s.", name,
                     format(min, big.mark = ",", scientific = FALSE),
                     format(max, big.mark = ",", scientific = FALSE), describe_value(x)))
  }
  as.integer(x)
}

#' @rdname conditions
#' @export
warn_foreign_labels <- function(wrong, corners) {
  check_number(wrong, "wrong")
  check_number(corners, "corners")
  warning(tarnwick_condition("tarnwick_warning_labels", type = "warning", sprintf(paste(
    "%s of %s corners carry the label of another input point: labels are matched to",
    "corners with an absolute tolerance of 1e-9 per coordinate, so input points closer",
    "than that share one label. Scale the points up (and the radius with them) for a",
    "label per point."),
    format(wrong, big.mark = ",", scientific = FALSE),
    format(corners, big.mark = ",", scientific = FALSE))))
  invisible()
}

# The text of a message or an argument's name: one string.
check_text <- function(x, name) {
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    stop_arg(sprintf("`%s` must be a single string, not %s.", name, describe(x)))
  }
}
