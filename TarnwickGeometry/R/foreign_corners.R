#' Corners that are not the point their row names
#'
#' A building block of 'Tarnwick''s `alpha_hull()`, which gives its routine
#' the row numbers as labels: a corner whose label is the row of a point
#' with other coordinates got it through the label map's tolerance of 1e-9
#' per coordinate, and carries another point's label. One pass over the
#' corners, in blocks on threads of this process for large boundaries (see
#' [thread_count()]).
#'
#' @param points A numeric matrix with 3 rows (x, y, z), one input point per
#'   column, every coordinate finite.
#' @param vertices A numeric matrix with 3 rows, one corner per column (such
#'   as an `"alpha_hull"`'s `vertices`); a corner that is not a finite
#'   point is never its row's point.
#' @param rows One number per corner: the column of `points` it is labelled
#'   with (a whole number from 1 to `ncol(points)`), or `NA` for none.
#' @param threads The number of threads; `NULL`: [thread_count()] for a
#'   boundary of more than 2^18 corners, else one.
#' @return The number of corners whose coordinates differ from those of
#'   their row's point (corners without a row are not counted).
#' @examples
#' pts <- cbind(c(0, 0, 0), c(1, 0, 0), c(1e-10, 0, 0))
#' foreign_corners(pts, pts[, c(1, 2, 3, 1)], c(3, 2, 3, 1))   # 1: the first
#' @export
foreign_corners <- function(points, vertices, rows, threads = NULL) {
  points <- check_xyz(points, "points")
  # (no scan for non-finite corners: at millions of corners it would cost a
  # good part of the pass, and such a corner counts anyway)
  vertices <- check_xyz(vertices, "vertices", finite = FALSE)
  if (!is.numeric(rows) || is.object(rows) || !is.null(dim(rows)) ||
      length(rows) != ncol(vertices)) {
    stop_arg(sprintf("`rows` must be one number per corner (%d), not %s.", ncol(vertices),
                     describe(rows)))
  }
  # Whether each row is a column of `points` is checked in the one pass.
  # A boundary of fewer corners than a block is counted on R's thread.
  threads <- if (is.null(threads)) {
    if (length(rows) > 2^18) thread_count() else 1L
  } else {
    check_threads(threads)
  }
  native_values(.Call(`_TarnwickGeometry_foreign_corners`, points, vertices, as.double(rows),
                      threads, thread_hook()))
}
