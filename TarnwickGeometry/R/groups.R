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

#' Groups on threads of this process
#'
#' All groups of a cloud in one call: the points are grouped natively (a
#' counting sort of their codes, each group's points in the cloud's
#' order), and batches of consecutive groups are computed on threads of
#' the calling process, each group as [alpha_hull_groups()] computes it:
#' the single call on that group's points and labels alone. The records
#' are written on R's thread as the batches finish. See [thread_count()]
#' for the threads and what Ctrl-C does.
#'
#' @param points A double matrix with 3 rows (x, y, z), one point per
#'   column; the points of every group finite.
#' @param labels One label per point (`NA` allowed).
#' @param codes The group of every point: whole numbers from 1 (group
#'   codes, as `as.integer()` of a factor gives them), `NA` for no group.
#'   The groups are the codes that have points, in increasing order.
#' @param alphas One squared radius for all groups, or one per code (the
#'   values of codes without points are not used).
#' @param volume As for [alpha_hull_groups()].
#' @param threads The number of threads.
#' @param progress `NULL`, or a function of one argument, called on R's
#'   thread with the number of groups just finished.
#' @return As [alpha_hull_groups()]: one record per group, with the
#'   attributes `"empty"`, `"foreign"`, `"corners"`, and `"codes"`, the
#'   code of each group.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' two <- cbind(cube, cube + 3, c(9, 9, 9))
#' codes <- c(rep(5L, 8), rep(2L, 8), NA)
#' r <- alpha_hull_groups_threaded(two, as.double(1:17), codes, 1, FALSE, threads = 2)
#' attr(r, "codes") # group 1 is code 2, group 2 code 5
#' identical(r[[1]]$vertices,
#'           alpha_hull_groups(two[, 9:16], as.double(9:16), 1, FALSE, 8L)[[1]]$vertices)
#' @export
alpha_hull_groups_threaded <- function(points, labels, codes, alphas, volume,
                                       threads = thread_count(), progress = NULL) {
  points <- check_xyz(points, "points", finite = FALSE)
  n <- ncol(points)
  labels <- check_labels(labels, n)
  if (!is.numeric(codes) || is.object(codes) || length(codes) != n) {
    stop_arg(sprintf("`codes` must be one whole number (or NA) per point (%d), not %s.", n,
                     describe(codes)))
  }
  if (!is.integer(codes)) {
    if (any(codes != round(codes), na.rm = TRUE) || any(abs(codes) > .Machine$integer.max, na.rm = TRUE)) {
      stop_arg("`codes` must be whole numbers from 1, or NA.")
    }
    storage.mode(codes) <- "integer"
  }
  if (any(codes < 1L, na.rm = TRUE)) stop_arg("`codes` must be whole numbers from 1, or NA.")
  alphas <- check_alphas(alphas)
  top <- suppressWarnings(max(codes, na.rm = TRUE))
  if (length(alphas) != 1L && length(alphas) < top) {
    stop_arg(sprintf("`alphas` must have one value, or one per code (%d), not %d.", top,
                     length(alphas)))
  }
  volume <- check_flag(volume, "volume")
  threads <- check_threads(threads)
  progress <- check_progress(progress)
  native_values(.Call(`_TarnwickGeometry_alpha_hull_groups_threaded`, points, labels, codes,
                      alphas, volume, threads, progress, thread_hook()))
}
