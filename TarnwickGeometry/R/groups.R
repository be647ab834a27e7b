#' Boundary surfaces of many groups in one call
#'
#' A building block of 'Tarnwick''s `alpha_hull(..., by = )`: the single
#' call's computation (the same shared headers for intake, triangulation,
#' ranked boundary, labels and volumes) run on each group of points in
#' turn, within one native call. Each group's result is the one
#' 'Tarnwick''s native routine gives on that group's points and labels
#' alone: the same triangles in the same order, the same labels and
#' volumes. A group without boundary triangles (fewer than four points, flat
#' points, too small an alpha) gets an empty result and no warning; the
#' attribute `"empty"` lists those groups, for the caller to report once.
#'
#' @param points A double matrix with 3 rows (x, y, z), one point per
#'   column, finite; the columns of each group together, group after group.
#' @param labels A double vector, one label per column of `points` (`NA`
#'   allowed).
#' @param alphas The squared radius of each group: finite, `>= 0`.
#' @param volume `TRUE` to also sum each group's interior and exterior
#'   volumes.
#' @param sizes The number of columns of each group, in the order the
#'   groups come in `points`: whole numbers `>= 0` that add up to
#'   `ncol(points)`.
#' @return A list with one element per group, each a list with `vertices`
#'   (3 x 3m, the corners; with `volume` and triangles, the volumes as its
#'   attribute `"volume"`), `vertex_labels`, `volume` (`c(exterior = ,
#'   interior = )` or `NULL`), `alpha`, `n_points` and `points` (the
#'   group's 3-row matrix); and the attribute `"empty"`, the groups
#'   (1-based) without triangles.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' two <- cbind(cube, cube + 3, c(9, 9, 9))
#' r <- alpha_hull_groups(two, as.double(1:17), c(1, 1, 1), FALSE, c(8L, 8L, 1L))
#' vapply(r, function(g) ncol(g$vertices) / 3, 0) # 12 triangles, 12, none
#' attr(r, "empty")
#' @export
alpha_hull_groups <- function(points, labels, alphas, volume, sizes) {
  check_group_arguments(points, labels, alphas, volume, sizes)
  .Call(`_TarnwickGeometry_alpha_hull_groups`, points, as.double(labels), as.double(alphas),
        volume, as.integer(sizes))
}

# Every argument of alpha_hull_groups(), before the native call.
check_group_arguments <- function(points, labels, alphas, volume, sizes) {
  fail <- function(...) stop(sprintf(...), call. = FALSE)
  if (!is.matrix(points) || !is.double(points) || nrow(points) != 3L) {
    fail("`points` must be a double matrix with 3 rows (x, y, z), one point per column.")
  }
  n <- ncol(points)
  if (!is.numeric(labels) || is.object(labels) || length(labels) != n) {
    fail("`labels` must be a numeric vector with one value per column of `points` (%d).", n)
  }
  if (!is.numeric(sizes) || is.object(sizes) || anyNA(sizes) || any(sizes < 0) ||
      any(sizes != round(sizes)) || any(sizes > .Machine$integer.max)) {
    fail("`sizes` must be whole numbers >= 0, the number of columns of each group.")
  }
  if (sum(sizes) != n) {
    fail("`sizes` must add up to the number of columns of `points` (%d), not %s.", n,
         format(sum(sizes)))
  }
  if (!is.numeric(alphas) || is.object(alphas) || length(alphas) != length(sizes)) {
    fail("`alphas` must be a numeric vector with one value per group (%d).", length(sizes))
  }
  if (anyNA(alphas) || any(!is.finite(alphas)) || any(alphas < 0)) {
    fail("every alpha must be a finite number >= 0 (a squared radius).")
  }
  if (!is.logical(volume) || length(volume) != 1L || is.na(volume)) {
    fail("`volume` must be TRUE or FALSE.")
  }
  invisible()
}
