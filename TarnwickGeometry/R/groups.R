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
#' Labels reach the corners as in 'Tarnwick''s `alpha_hull()`: through the
#' group's rows, each corner checked against the point of its row, then
#' replaced by the labels; the attributes `"foreign"` and `"corners"` count
#' the corners that carry another point's label (points closer than the
#' label map's tolerance of 1e-9) and all corners.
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
#'   group's 3-row matrix); and the attributes `"empty"`, the groups
#'   (1-based) without triangles, `"foreign"` and `"corners"`.
#'   `alpha_hull_groups_indexed()`: a list
#'   with `points` (3 x v) and `labels` of the vertices, group after group,
#'   `corners` (integer, 3 per triangle, 0-based into its group's vertices),
#'   per group `triangles`, `vertices`, `exterior` and `interior`, and
#'   `alphas`, `sizes`, `volume`, `empty` and `foreign`.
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
  a <- check_group_arguments(points, labels, alphas, volume, sizes, index)
  native_values(.Call(`_TarnwickGeometry_alpha_hull_groups`, a$points, a$labels, a$alphas,
                      a$volume, a$sizes, a$index, FALSE))
}

#' @rdname alpha_hull_groups
#' @export
alpha_hull_groups_indexed <- function(points, labels, alphas, volume, sizes, index = NULL) {
  a <- check_group_arguments(points, labels, alphas, volume, sizes, index)
  native_values(.Call(`_TarnwickGeometry_alpha_hull_groups`, a$points, a$labels, a$alphas,
                      a$volume, a$sizes, a$index, TRUE))
}

#' @rdname alpha_hull_groups
#' @export
join_groups <- function(part, points, index = NULL) {
  part <- check_group_part(part)
  # As join_tiles() does: the vertices written into the records, and the
  # groups' points copied there, must be finite points.
  check_finite(part$points, "part$points")
  a <- check_group_arguments(points, NULL, part$alphas, part$volume, part$sizes, index)
  check_finite(a$points, "points")
  native_values(.Call(`_TarnwickGeometry_join_groups`, part, a$points, a$index))
}

# The arguments of alpha_hull_groups(), checked and converted (`labels`
# NULL: none). The coordinates are checked natively, where each group reads
# them: a batch in the calling session passes the whole cloud each time.
check_group_arguments <- function(points, labels, alphas, volume, sizes, index) {
  points <- check_xyz(points, "points", finite = FALSE)
  n <- ncol(points)
  if (!is.null(labels)) labels <- check_labels(labels, n)
  sizes <- check_counts(sizes, "sizes", min = 0)
  if (!is.null(index)) {
    index <- check_counts(index, "index", min = 1, max = n)
    if (sum(sizes) != length(index)) {
      stop_arg(sprintf("`sizes` must add up to the length of `index` (%d), not %s.",
                       length(index), format(sum(sizes))))
    }
  } else if (sum(sizes) != n) {
    stop_arg(sprintf("`sizes` must add up to the number of columns of `points` (%d), not %s.",
                     n, format(sum(sizes))))
  }
  if (length(sizes) || length(alphas)) alphas <- check_alphas(alphas)
  if (length(alphas) != length(sizes)) {
    stop_arg(sprintf("`alphas` must have one value per group (%d), not %d.", length(sizes),
                     length(alphas)))
  }
  list(points = points, labels = labels, alphas = as.double(alphas),
       volume = check_flag(volume, "volume"), sizes = sizes, index = index)
}

# Whole numbers from `min` to `max`, as integers: min() and max() rather
# than comparisons, and whole numbers tested only when they are doubles, for
# this runs over every point of a cloud.
check_counts <- function(x, name, min, max = .Machine$integer.max) {
  ok <- is.numeric(x) && !is.object(x) && !anyNA(x) &&
    (!length(x) || (min(x) >= min && max(x) <= max)) && (is.integer(x) || all(x == round(x)))
  if (!ok) {
    stop_arg(sprintf("`%s` must be whole numbers from %s to %s, not %s.", name, format(min),
                     format(max, big.mark = ","), describe(x)))
  }
  if (!is.integer(x)) storage.mode(x) <- "integer"
  x
}

# An alpha_hull_groups_indexed() result, its elements of the types it has.
check_group_part <- function(part) {
  types <- c(points = "double", labels = "double", corners = "integer", triangles = "integer",
             vertices = "integer", exterior = "double", interior = "double", alphas = "double",
             sizes = "integer", volume = "logical", foreign = "double")
  ok <- is.list(part) && all(names(types) %in% names(part)) &&
    all(vapply(names(types), function(e) typeof(part[[e]]) == types[[e]], NA)) &&
    length(part$volume) == 1L && length(part$foreign) == 1L && is.matrix(part$points)
  if (!ok) {
    stop_arg("`part` must be a result of alpha_hull_groups_indexed(), unchanged.")
  }
  part
}
