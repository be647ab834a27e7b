#' Point sources read in chunks, and tiles read from a store
#'
#' Building blocks of 'Tarnwick''s `alpha_hull()` for clouds larger than
#' the calling session's memory: the cloud is read a chunk at a time, from
#' a 3-row matrix or from a point file, never whole; a tile's worker reads
#' its own points from a store the cloud was written to once; its owned
#' triangles may go to a part file, and the parts are joined into one PLY
#' file by streaming.
#'
#' A point file is a PLY file (ASCII, binary little- or big-endian; the
#' `vertex` element's `x`, `y`, `z` properties of any scalar type), or text
#' with one point per line: `.xyz` (or `.txt`) with values separated by
#' blanks or commas, `.csv` with commas. A text file's first line is a
#' header when it is not a row of at least three numbers: a row of names
#' picks the columns `x`, `y`, `z` (in any case) and the label column; a
#' lone count (as some `.xyz` files start with) is skipped. Without names,
#' the first three columns are x, y, z. Each point's label is the property
#' (or column) named by `labels`, else its number in the file (1-based).
#'
#' `scan_points()` reads the source once: the number of points, their
#' extent, a sample spread over the whole source (every k-th point, k
#' doubling as needed, so between `sample_size` and twice that many points
#' when there are enough) and up to four points that span the cloud's
#' dimension (the first, the first other one, the first off their line, the
#' first off their plane). `read_point_file()` reads the points inside a
#' box (closed), or all of them.
#'
#' `tile_tree()` is the k-d split of [split_tiles()] on a sample, returned
#' as a tree that `write_tile_store()` uses to put every point of a source
#' into its core: the store is one file of records (x, y, z, the point's
#' number and, with `with_labels`, its label) grouped by core and, within a
#' core, by a grid of cells no thinner than the margin. `tile_runs()` gives
#' the records a tile must read (the cells of every core its grown core
#' meets), `store_tile()` a tile's points and labels as [split_tiles()]
#' would select them (those within `margin` of the core, closed, plus the
#' spanning points, in the cloud's order), and `alpha_tile_store()` its
#' share as [alpha_tile_indexed()] computes it on those points, or, with
#' `part`, written to that part file and summed up. `join_ply_parts()`
#' writes the parts as one binary little-endian PLY file with a `label`
#' vertex property, each vertex once, whole or not at all (see
#' [check_output_file()]): a failure leaves no partial `file` and an earlier
#' file of that name as it was; `join_parts()` gives the parts' corners
#' as [join_tiles()] gives those of indexed shares.
#'
#' @param points A numeric matrix with 3 rows (x, y, z), or the path of a
#'   point file.
#' @param labels For a matrix, one label per point; for a file, `NULL` (the
#'   points' numbers) or the name of the property holding the labels.
#' @param sample_size The least number of sample points wanted.
#' @param box `NULL` for all points, or `c(lower x, y, z, upper x, y, z)`.
#' @param sample A 3-row matrix of sample points.
#' @param margin,tiles,min_thickness As for [split_tiles()].
#' @param tree A `tile_tree()` result.
#' @param lower,upper The extent of the source's points (from
#'   `scan_points()`); points outside it still go into the edge cells.
#' @param path The store file to write.
#' @param with_labels Whether the store keeps each point's label (else the
#'   labels are the points' numbers).
#' @param store A `write_tile_store()` result (`alpha_tile_store()` and
#'   `store_tile()` need only its `path` and `width`).
#' @param tile The tile's number.
#' @param runs A `tile_runs()` result.
#' @param core The tile's core box.
#' @param span The spanning points of `scan_points()`.
#' @param alpha,volume As for [alpha_tile()].
#' @param part `NULL`, or the path of the part file to write.
#' @param parts Paths of part files.
#' @param file The PLY file to write.
#' @return `scan_points()`: a list with `n`, `lower`, `upper`, `sample`
#'   (3 x s) and `span` (5 x at most 4: x, y, z, number, label).
#'   `read_point_file()`: a list with `points` (3 x m) and `labels`.
#'   `tile_tree()`: a list with `nodes`, `core` (6 x k), `core_size` and
#'   `tile_size` (the sample's points in each core, and within the margin of
#'   it). `write_tile_store()`: a list describing the store. `tile_runs()`:
#'   a 2-row matrix (first record, count). `store_tile()`: a list with
#'   `points` and `labels`. `alpha_tile_store()`: as [alpha_tile_indexed()],
#'   or with `part` a list with `part`, `triangles`, `regular`, `vertices`,
#'   `seam`, `area` (and with `volume` `interior` and `hull`).
#'   `join_ply_parts()`: a list with `path`, `vertices` and `triangles`.
#'   `join_parts()`: a list with `vertices` and `vertex_labels`.
#' @examples
#' set.seed(1)
#' p <- matrix(runif(3 * 2000), 3)
#' f <- tempfile(fileext = ".csv")
#' writeLines(c("x,y,z", sprintf("%.17g,%.17g,%.17g", p[1, ], p[2, ], p[3, ])), f)
#' s <- scan_points(f, sample_size = 500)
#' s$n
#' tree <- tile_tree(s$sample, margin = 0.2, tiles = 2, min_thickness = 0.2)
#' store <- write_tile_store(f, NULL, tree, s$lower, s$upper, 0.2, tempfile())
#' runs <- tile_runs(store, tree, 1, 0.2)
#' one <- store_tile(store, runs, tree$core[, 1], 0.2, s$span)
#' ncol(one$points)
#' share <- alpha_tile_store(store, runs, tree$core[, 1], 0.2, s$span, 0.01, FALSE)
#' length(share$corners) / 3
#' @name point_sources
NULL

#' @rdname point_sources
#' @export
scan_points <- function(points, labels = NULL, sample_size = 5e4) {
  src <- check_source(points, labels)
  size <- check_number(sample_size, "sample_size", 1)
  native_files(.Call(`_TarnwickGeometry_scan_points`, src$points, src$labels, size))
}

#' @rdname point_sources
#' @export
read_point_file <- function(points, labels = NULL, box = NULL) {
  src <- check_source(points, labels)
  if (!is.null(box)) box <- check_box(box, "box")
  native_files(.Call(`_TarnwickGeometry_read_point_file`, src$points, src$labels, box))
}

#' @rdname point_sources
#' @export
tile_tree <- function(sample, margin, tiles, min_thickness) {
  sample <- check_xyz(sample, "sample")
  if (!ncol(sample)) stop_arg("`sample` must have a point at least.")
  native_files(file = FALSE, .Call(`_TarnwickGeometry_tile_tree`, sample, check_number(margin, "margin"),
                      check_whole(tiles, "tiles"),
                      check_number(min_thickness, "min_thickness")))
}

#' @rdname point_sources
#' @export
write_tile_store <- function(points, labels, tree, lower, upper, margin, path,
                             with_labels = !is.null(labels) && !is.character(labels)) {
  with_labels <- check_flag(with_labels, "with_labels")
  src <- check_source(points, labels)
  check_tree(tree)
  lower <- check_bounds(lower, "lower")
  upper <- check_bounds(upper, "upper")
  margin <- check_number(margin, "margin")
  path <- check_output_file(path, inputs = if (is.character(src$points)) src$points, arg = "path")
  # A file's labels by name are kept in the store, or they would be lost.
  if (is.character(src$points) && is.character(src$labels)) with_labels <- TRUE
  store <- native_files(.Call(`_TarnwickGeometry_write_tile_store`, src$points, src$labels,
                              tree$nodes, tree$core, lower, upper, margin, path, with_labels))
  store$core <- tree$core
  store
}

#' @rdname point_sources
#' @export
tile_runs <- function(store, tree, tile, margin) {
  check_store(store)
  check_tree(tree)
  tile <- check_whole(tile, "tile", 1, ncol(tree$core))
  native_files(file = FALSE, .Call(`_TarnwickGeometry_tile_runs`, tree$core, store$grid, store$offset, tile,
                      check_number(margin, "margin")))
}

#' @rdname point_sources
#' @export
store_tile <- function(store, runs, core, margin, span) {
  check_store(store, full = FALSE)
  a <- check_tile_args(runs, core, margin, span)
  native_files(.Call(`_TarnwickGeometry_store_tile`, store$path, store$width, a$runs, a$core,
                     a$margin, a$span))
}

#' @rdname point_sources
#' @export
alpha_tile_store <- function(store, runs, core, margin, span, alpha, volume, part = NULL) {
  check_store(store, full = FALSE)
  a <- check_tile_args(runs, core, margin, span)
  alpha <- check_number(alpha, "alpha")
  volume <- check_flag(volume, "volume")
  part <- if (is.null(part)) "" else check_output_file(part, arg = "part")
  native_files(.Call(`_TarnwickGeometry_alpha_tile_store`, store$path, store$width, a$runs,
                     a$core, a$margin, a$span, alpha, volume, part))
}

#' @rdname point_sources
#' @export
join_ply_parts <- function(parts, file) {
  parts <- check_paths(parts, "parts")
  file <- check_output_file(file, inputs = parts)
  native_files(.Call(`_TarnwickGeometry_join_ply_parts`, parts, file, interrupt_write_after()))
}

#' @rdname point_sources
#' @export
join_parts <- function(parts) {
  native_files(.Call(`_TarnwickGeometry_join_parts`, check_paths(parts, "parts")))
}

# A point source as the routines take it: an existing file's path with
# NULL or the name of its label property, or a 3 x n double matrix of
# finite points with a double label per point.
check_source <- function(points, labels) {
  if (is.character(points) && !is.object(points)) {
    points <- check_input_file(points, "points")
    if (!is.null(labels) &&
        (!is.character(labels) || length(labels) != 1L || is.na(labels) || !nzchar(labels))) {
      stop_arg(sprintf(
        "for a point file, `labels` must be NULL (the points' numbers) or the name of a vertex property (or column), not %s.",
        describe(labels)))
    }
    return(list(points = points, labels = labels))
  }
  points <- check_xyz(points, "points")
  labels <- if (is.null(labels)) as.double(seq_len(ncol(points))) else check_labels(labels, ncol(points))
  list(points = points, labels = labels)
}

check_paths <- function(x, name) {
  if (!is.character(x) || is.object(x) || anyNA(x) || !all(nzchar(x))) {
    stop_arg(sprintf("`%s` must be the paths of part files (none NA or empty), not %s.", name,
                     describe(x)))
  }
  enc2native(path.expand(x))
}

check_bounds <- function(x, name) {
  if (!is.numeric(x) || is.object(x) || length(x) != 3L || anyNA(x)) {
    stop_arg(sprintf("`%s` must be 3 numbers (x, y, z), as scan_points() gives them, not %s.",
                     name, describe(x)))
  }
  as.double(x)
}

check_tree <- function(tree) {
  if (!is.list(tree) || !is.matrix(tree$nodes) || !is.double(tree$nodes) ||
      nrow(tree$nodes) != 4L || !ncol(tree$nodes) || !is.matrix(tree$core) ||
      !is.double(tree$core) || nrow(tree$core) != 6L || !ncol(tree$core)) {
    stop_arg(sprintf("`tree` must be a tile_tree() result, not %s.", describe(tree)))
  }
}

# A store; a worker needs only its path and record width.
check_store <- function(store, full = TRUE) {
  ok <- is.list(store) && !is.object(store) && is.character(store$path) &&
    length(store$path) == 1L && !is.na(store$path) && nzchar(store$path) &&
    is.numeric(store$width) && length(store$width) == 1L && isTRUE(store$width %in% c(4, 5)) &&
    (!full || (is.matrix(store$grid) && is.double(store$grid) && nrow(store$grid) == 10L &&
                 is.double(store$offset)))
  if (!ok) stop_arg(sprintf("`store` must be a write_tile_store() result, not %s.", describe(store)))
}

check_tile_args <- function(runs, core, margin, span) {
  if (!is.matrix(runs) || !is.numeric(runs) || nrow(runs) != 2L || anyNA(runs) ||
      any(runs < 0) || any(runs != round(runs))) {
    stop_arg(sprintf("`runs` must be a tile_runs() result (2 rows of whole numbers >= 0), not %s.",
                     describe(runs)))
  }
  storage.mode(runs) <- "double"
  list(runs = runs, core = check_box(core), margin = check_number(margin, "margin"),
       span = check_span(span))
}

check_span <- function(span) {
  if (!is.matrix(span) || !is.numeric(span) || nrow(span) != 5L) {
    stop_arg(sprintf("`span` must be the `span` of a scan_points() result (5 rows), not %s.",
                     describe(span)))
  }
  storage.mode(span) <- "double"
  span
}

# The routines' refusals as classed errors: of values, as arguments; of
# files that cannot be read or written (with `file`), as file errors that
# name the file.
native_files <- function(expr, file = TRUE) {
  tryCatch(expr,
           `std::invalid_argument` = function(e) stop_arg(paste0(conditionMessage(e), ".")),
           `C++Error` = function(e) {
             stop_arg(paste0(sub("[.]$", "", conditionMessage(e)), "."),
                      class = if (file) "tarnwick_error_file")
           })
}
