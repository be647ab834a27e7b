#' Points of a file sorted by group
#'
#' Building blocks of 'Tarnwick''s `alpha_hull(points = file, by = )`: the
#' file's points sorted by group into a store by streaming (the session
#' holds a chunk of points and a small buffer per group, never the cloud),
#' so that a batch of consecutive groups is one run of records, which a
#' worker reads for itself.
#'
#' `group_values()` reads the file once: the number of points, and the
#' sorted distinct values of its vertex property (or column) `by` with the
#' number of points of each (`NaN` values, and `-0` as `0`, as R's
#' `factor()` takes them; a point whose value is `NaN` is in no group).
#' `write_group_store()` writes every point that is in a group as a record
#' (x, y, z, label: four doubles), group after group in order, each group's
#' points in file order. `read_group_store()` reads `count` records from
#' record `first` (0-based).
#'
#' @param points The path of a point file (see [scan_points()]).
#' @param by For `group_values()`, the name of the vertex property (or
#'   column) that holds each point's group. For `write_group_store()`, that
#'   name, or one integer code per point of the file: its group's number
#'   (1 to the number of groups), `NA` for none.
#' @param labels `NULL` (the points' numbers in the file, 1-based), the
#'   name of a property, or one number per point of the file.
#' @param groups For `write_group_store()`: a list with `values` (the
#'   groups' values, as `group_values()` gives them; unused with codes) and
#'   `sizes` (the points of each group).
#' @param path The store to write.
#' @param store A `write_group_store()` result (its `path` is read).
#' @param first,count The first record (0-based) and how many to read.
#' @return `group_values()`: a list with `n`, `values` and `sizes`.
#'   `write_group_store()`: a list with `path`, `n` (the points in the file)
#'   and `offset` (the first record of each group, 0-based, and the total
#'   last). `read_group_store()`: a list with `points` (3 x count) and
#'   `labels`.
#' @examples
#' f <- tempfile(fileext = ".csv")
#' writeLines(c("x,y,z,tree", "0,0,0,2", "1,0,0,1", "0,1,0,2", "5,5,5,NaN"), f)
#' g <- group_values(f, "tree")
#' g$values   # 1 2
#' g$sizes    # 1 2
#' s <- write_group_store(f, NULL, "tree", g, tempfile())
#' read_group_store(s, s$offset[2], g$sizes[2])   # tree 2: points 1 and 3
#' @name group_store
NULL

#' @rdname group_store
#' @export
group_values <- function(points, by) {
  points <- check_point_file(points)
  by <- check_path(by, "by")
  native_files(.Call(`_TarnwickGeometry_group_values`, points, by))
}

#' @rdname group_store
#' @export
write_group_store <- function(points, labels, by, groups, path) {
  points <- check_point_file(points)
  if (!is.null(labels) && !is.numeric(labels)) {
    labels <- check_label_name(labels)
  } else if (is.numeric(labels)) {
    labels <- check_labels(labels, length(labels))
  }
  if (is.character(by)) {
    by <- check_label_name(by, "by")
  } else if (!is.integer(by) || is.object(by)) {
    stop_arg(sprintf("`by` must be a property name or integer group codes, not %s.", describe(by)))
  }
  if (!is.list(groups) || !is.numeric(groups$sizes) || anyNA(groups$sizes) ||
      any(groups$sizes < 0) || (is.character(by) && (!is.numeric(groups$values) ||
                                                      length(groups$values) != length(groups$sizes)))) {
    stop_arg(sprintf("`groups` must be a list with `values` and `sizes`, as group_values() gives, not %s.",
                     describe(groups)))
  }
  values <- if (is.character(by)) as.double(groups$values) else double()
  native_files(.Call(`_TarnwickGeometry_write_group_store`, points, labels, by, values,
                     as.double(groups$sizes), check_path(path, "path")))
}

#' @rdname group_store
#' @export
read_group_store <- function(store, first, count) {
  if (!is.list(store) || !is.character(store$path) || length(store$path) != 1L) {
    stop_arg(sprintf("`store` must be a write_group_store() result, not %s.", describe(store)))
  }
  first <- check_number(first, "first")
  count <- check_number(count, "count")
  if (first != round(first) || count != round(count)) {
    stop_arg("`first` and `count` must be whole numbers of records.")
  }
  size <- file.size(store$path)
  if (is.na(size) || first + count > size / 32) {
    stop_arg(sprintf("cannot read \"%s\": records %s to %s are not in it.", store$path,
                     format(first), format(first + count - 1)), class = "tarnwick_error_file")
  }
  con <- file(store$path, "rb")
  on.exit(close(con))
  seek(con, first * 32)
  rec <- readBin(con, "double", 4 * count, size = 8)
  if (length(rec) != 4 * count) {
    stop_arg(sprintf("cannot read \"%s\": it is shorter than it was written.", store$path),
             class = "tarnwick_error_file")
  }
  dim(rec) <- c(4L, count)
  list(points = rec[1:3, , drop = FALSE], labels = rec[4L, ])
}

# A point file's path, as check_source() takes it.
check_point_file <- function(points) {
  if (!is.character(points) || is.object(points)) {
    stop_arg(sprintf("`points` must be the path of a point file, not %s.", describe(points)))
  }
  check_source(points, NULL)$points
}

# The name of a vertex property (or column) of a point file.
check_label_name <- function(x, name = "labels") {
  if (!is.character(x) || length(x) != 1L || is.na(x) || !nzchar(x)) {
    stop_arg(sprintf(
      "`%s` must be the name of a vertex property (or column) of the point file, not %s.",
      name, describe_value(x)))
  }
  x
}
