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
#'   column, finite: the columns of each group together, group after group,
#'   or in any order with `index`.
#' @param labels A numeric vector, one label per column of `points` (`NA`
#'   allowed).
#' @param alphas The squared radius of each group: finite, `>= 0`.
#' @param volume `TRUE` to also sum each group's interior and exterior
#'   volumes.
#' @param sizes The number of columns of each group, in the order of the
#'   groups: whole numbers `>= 0` that add up to `ncol(points)`, or with
#'   `index` to its length.
#' @param index `NULL`, or the columns of `points` (1-based) of each group
#'   in turn: group 1's `sizes[1]` columns, then group 2's, ... Each group's
#'   points and labels are then read in this order, so the points need not
#'   be reordered first (a copy of the cloud saved).
#' `alpha_hull_groups_indexed()` computes the same batch and returns it
#' with each used vertex once (about a quarter of the bytes, for a worker to
#' send back), without the groups' points; `join_groups()` writes the
#' records `alpha_hull_groups()` gives from that and from the points, bit
#' for bit the same.
#'
#' @return `alpha_hull_groups()` and `join_groups()`: a list with one element per group, each a list with `vertices`
#'   (3 x 3m, the corners; with `volume` and triangles, the volumes as its
#'   attribute `"volume"`), `vertex_labels`, `volume` (`c(exterior = ,
#'   interior = )` or `NULL`), `alpha`, `n_points` and `points` (the
#'   group's 3-row matrix); and the attribute `"empty"`, the groups
#'   (1-based) without triangles. `alpha_hull_groups_indexed()`: a list
#'   with `points` (3 x v) and `labels` of the vertices, group after group,
#'   `corners` (integer, 3 per triangle, 0-based into its group's vertices),
#'   per group `triangles`, `vertices`, `exterior` and `interior`, and
#'   `alphas`, `sizes`, `volume` and `empty`.
#' @param part An `alpha_hull_groups_indexed()` result.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' two <- cbind(cube, cube + 3, c(9, 9, 9))
#' r <- alpha_hull_groups(two, as.double(1:17), c(1, 1, 1), FALSE, c(8L, 8L, 1L))
#' vapply(r, function(g) ncol(g$vertices) / 3, 0) # 12 triangles, 12, none
#' attr(r, "empty")
#' # The same groups, their columns named instead of in order.
#' mixed <- two[, c(17, 9:16, 1:8)]
#' s <- alpha_hull_groups(mixed, as.double(1:17), c(1, 1, 1), FALSE, c(8L, 8L, 1L),
#'                        index = c(10:17, 2:9, 1L))
#' identical(s[[1]]$vertices, r[[1]]$vertices)
#' # Sent back each vertex once, joined with the points again.
#' part <- alpha_hull_groups_indexed(two, as.double(1:17), c(1, 1, 1), FALSE, c(8L, 8L, 1L))
#' identical(join_groups(part, two), r)
#' @export
alpha_hull_groups <- function(points, labels, alphas, volume, sizes, index = NULL) {
  check_group_arguments(points, labels, alphas, volume, sizes, index)
  .Call(`_TarnwickGeometry_alpha_hull_groups`, points, as.double(labels), as.double(alphas),
        volume, as.integer(sizes), if (!is.null(index)) as.integer(index), FALSE)
}

#' @rdname alpha_hull_groups
#' @export
alpha_hull_groups_indexed <- function(points, labels, alphas, volume, sizes, index = NULL) {
  check_group_arguments(points, labels, alphas, volume, sizes, index)
  .Call(`_TarnwickGeometry_alpha_hull_groups`, points, as.double(labels), as.double(alphas),
        volume, as.integer(sizes), if (!is.null(index)) as.integer(index), TRUE)
}

#' @rdname alpha_hull_groups
#' @export
join_groups <- function(part, points, index = NULL) {
  parts <- c("points", "labels", "corners", "triangles", "vertices", "exterior", "interior",
             "alphas", "sizes", "volume")
  if (!is.list(part) || !all(parts %in% names(part))) {
    stop("`part` must be a result of alpha_hull_groups_indexed().", call. = FALSE)
  }
  types <- c("double", "double", "integer", "integer", "integer", "double", "double", "double",
             "integer", "logical")
  if (!all(mapply(function(x, type) typeof(x) == type, part[parts], types))) {
    stop("`part` must be a result of alpha_hull_groups_indexed(), unchanged.", call. = FALSE)
  }
  check_group_arguments(points, NULL, part$alphas, part$volume, part$sizes, index)
  .Call(`_TarnwickGeometry_join_groups`, part, points, if (!is.null(index)) as.integer(index))
}

# Every argument of alpha_hull_groups(), before the native call (`labels`
# NULL: none to check).
check_group_arguments <- function(points, labels, alphas, volume, sizes, index) {
  fail <- function(...) stop(sprintf(...), call. = FALSE)
  if (!is.matrix(points) || !is.double(points) || nrow(points) != 3L) {
    fail("`points` must be a double matrix with 3 rows (x, y, z), one point per column.")
  }
  n <- ncol(points)
  if (!is.null(labels) && (!is.numeric(labels) || is.object(labels) || length(labels) != n)) {
    fail("`labels` must be a numeric vector with one value per column of `points` (%d).", n)
  }
  if (!is.numeric(sizes) || is.object(sizes) || anyNA(sizes) || any(sizes < 0) ||
      any(sizes != round(sizes)) || any(sizes > .Machine$integer.max)) {
    fail("`sizes` must be whole numbers >= 0, the number of columns of each group.")
  }
  if (!is.null(index)) {
    # (min() and max() rather than comparisons, and whole numbers checked
    # only when they are not integers: this runs over every point of a cloud.)
    if (!is.numeric(index) || is.object(index) || anyNA(index) ||
        (length(index) && (min(index) < 1 || max(index) > n)) ||
        (!is.integer(index) && any(index != round(index)))) {
      fail("`index` must be NULL or column numbers of `points`, from 1 to %d.", n)
    }
    if (sum(sizes) != length(index)) {
      fail("`sizes` must add up to the length of `index` (%d), not %s.", length(index),
           format(sum(sizes)))
    }
  } else if (sum(sizes) != n) {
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
