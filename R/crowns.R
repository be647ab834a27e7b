# alpha_hull(..., by = , crown = ): only the crown of each group (a tree)
# goes into its hull. The cut is one of
#   * a lower height for every group, or one per group named by group (NA:
#     no cut), keeping the points at or above it;
#   * a function of a group's points (n x 3, columns x, y, z) that gives
#     either that lower height or one TRUE or FALSE per point (kept or not).
# It is applied where a group's points are (in this session for points in
# memory, on the worker that reads a batch from a file), before the hull,
# so that a hull is the single call on the points kept.

request_crown <- function(crown, grouped) {
  if (is.null(crown)) return(NULL)
  if (!grouped) {
    stop_arg("`crown` cuts each group of `by` to its crown; without `by`, subset the points first.",
             class = "tarnwick_error_unsupported")
  }
  if (is.function(crown)) return(list(kind = "function", fun = crown))
  # A table of heights by group (tapply() gives one) is a named vector.
  if (is.array(crown) && length(dim(crown)) == 1L) crown <- stats::setNames(c(crown), names(crown))
  if (is.numeric(crown) && !is.object(crown) && is.null(dim(crown)) && length(crown) >= 1L) {
    if (is.null(names(crown))) {
      if (length(crown) != 1L || !is.finite(crown)) {
        stop_arg(sprintf(
          "`crown` must be one lower height for all groups, heights named by group (c(\"1\" = 4.5, \"2\" = 6)), or a function of a group's points; not %s.",
          describe_value(crown)), class = "tarnwick_error_by")
      }
      return(list(kind = "height", height = as.double(crown)))
    }
    if (any(is.nan(crown) | is.infinite(crown))) {
      stop_arg("`crown` heights must be finite numbers (NA for a group left whole).",
               class = "tarnwick_error_by")
    }
    return(list(kind = "named", height = stats::setNames(as.double(crown), names(crown))))
  }
  stop_arg(sprintf(
    "`crown` must be NULL, a lower height, heights named by group, or a function of a group's points (an n x 3 matrix) giving its lower height or TRUE for each point kept; not %s.",
    describe(crown)), class = "tarnwick_error_by")
}

# The crown of each group as the plan's batches carry it: one lower height
# per group (NA for none), or the function.
plan_crown <- function(crown, names) {
  if (is.null(crown)) return(NULL)
  switch(crown$kind,
         height = list(height = rep(crown$height, length(names))),
         named = list(height = unname(crown$height[names])),
         `function` = list(fun = crown$fun))
}

# The crown of a batch's groups `g`.
crown_of <- function(crown, g) {
  if (is.null(crown) || !is.null(crown$fun)) crown else list(height = crown$height[g])
}

# Which of a group's points (3 x n) are kept: the group's own height, or
# the function's answer, checked; its errors name the group.
crown_keep <- function(p, crown, g, name) {
  h <- if (is.null(crown$fun)) crown$height[g] else {
    xyz <- t(p)
    colnames(xyz) <- c("x", "y", "z")
    v <- tryCatch(crown$fun(xyz), error = function(e) stop_group(name, sprintf(
      "the function given as `crown` failed on its points: %s", conditionMessage(e))))
    if (is.logical(v) && length(v) == ncol(p) && !anyNA(v) && is.null(dim(v))) return(v)
    if (!is.numeric(v) || length(v) != 1L || is.nan(v) || is.infinite(v)) {
      stop_group(name, sprintf(
        "the function given as `crown` must give one lower height or %d TRUE/FALSE values (one per point), not %s.",
        ncol(p), describe_value(v)))
    }
    v
  }
  if (is.na(h)) return(rep(TRUE, ncol(p)))
  p[3, ] >= h
}

# A batch's points cut to their crowns: `points` (3 x n, or the whole
# cloud with `index` picking each group's columns), `labels`, `sizes`.
# The labels are given to every point first (their rows in the batch when
# there are none), so that they still say which point a corner is.
cut_crowns <- function(job) {
  crown <- job$crown
  if (is.null(crown)) return(job)
  first <- cumsum(c(1L, job$sizes))
  if (is.null(job$labels)) job$labels <- as.double(seq_len(ncol(job$points)))
  keep <- vector("list", length(job$sizes))
  for (g in seq_along(job$sizes)) {
    i <- sequence(job$sizes[g], first[g])
    cols <- if (is.null(job$index)) i else job$index[i]
    keep[[g]] <- crown_keep(job$points[, cols, drop = FALSE], crown, g, job$names[g])
  }
  sizes <- vapply(keep, sum, 0L)
  keep <- unlist(keep, use.names = FALSE)
  if (is.null(job$index)) {
    job$points <- job$points[, keep, drop = FALSE]
    job$labels <- job$labels[keep]
  } else {
    job$index <- job$index[keep]
  }
  job$sizes <- as.integer(sizes)
  job
}
