#' Tiles of an alpha-shape computation
#'
#' Building blocks of 'Tarnwick''s `alpha_hull(..., tiles = )`: split a
#' cloud into tiles, compute one tile's share of the boundary, and measure a
#' convex hull. Users call `Tarnwick::alpha_hull()`, which chooses the
#' margin that makes the union of the tiles' shares the one-call result.
#'
#' `alpha_tile()` gives, on the points of one tile, the boundary
#' 'Tarnwick''s native routine gives (the same shared headers for intake,
#' oriented boundary triangles, labels and cell volumes; the cells and
#' facets are ranked at the one alpha on the Delaunay triangulation, which
#' lists the same facets as CGAL's fixed-alpha shape at a fraction of its
#' cost) and keeps only what the tile owns: the triangles, and with `volume` the interior cells, whose
#' lexicographically smallest corner (x, then y, then z) lies in the
#' half-open core box `[lo, hi)`. Labels come from the tile's own label
#' map, built in the order of the tile's points.
#'
#' `split_tiles()` cuts space k-d fashion, each time on the longest axis of
#' a node's points at the quantile that gives both sides their share of the
#' tiles, moving the cut where needed so that no core is thinner than
#' `min_thickness` (a node that cannot be cut stays one tile). Each tile's
#' points are those within `margin` of its core on every axis, plus up to
#' four points of the cloud that span its dimension (a tile of flat points
#' would otherwise have no triangulation in 3-D).
#'
#' @param points A numeric matrix with 3 rows (x, y, z), one point per column.
#' @param alpha The squared radius.
#' @param labels A numeric vector, one label per point.
#' @param volume `TRUE` to also sum the owned interior cells and return the
#'   tile's hull vertices inside the core.
#' @param core The core box: `c(lower x, y, z, upper x, y, z)`; bounds may be
#'   infinite.
#' @param margin Points within this distance of a core (per axis, closed)
#'   belong to its tile.
#' @param tiles The number of tiles wanted.
#' @param min_thickness No core is cut thinner than this.
#' `alpha_tile_indexed()` returns the same share with each used vertex once
#' (about a quarter of the bytes, for a worker to send back), and `join_tiles()`
#' expands a list of such shares into the corners `alpha_tile()` would give,
#' joined as one call lists them: every tile's regular triangles, then every
#' tile's singular ones. The expansion only copies numbers, so coordinates
#' and labels are bit for bit those of `alpha_tile()`.
#'
#' @param parts A list of `alpha_tile_indexed()` results (each checked:
#'   finite points, one label each, corners that are columns of the points).
#' @return `alpha_tile()`: a list with `vertices` (3 x 3m, the owned
#'   oriented triangles, regular ones first), `vertex_labels`, `regular`
#'   (how many of them are regular), and with `volume` also `interior`
#'   (the owned interior volume) and `hull` (3 x h). `split_tiles()`: a list
#'   with `index` (one integer vector of point columns per tile, ascending),
#'   `core` (6 x k: lower x, y, z, upper x, y, z) and `core_size` (the points
#'   in each core). `alpha_tile_indexed()`: a list with `points` (3 x v, the
#'   triangles' vertices), `labels` (v), `corners` (integer, 3 per triangle,
#'   0-based columns of `points`), `regular`, and with `volume` `interior`
#'   and `hull`. `join_tiles()`: a list with `vertices` and `vertex_labels`.
#'   `hull_volume()`: one number.
#' @examples
#' set.seed(1)
#' p <- matrix(runif(3 * 2000), 3)
#' s <- split_tiles(p, margin = 0.2, tiles = 2, min_thickness = 0.2)
#' lengths(s$index)
#' parts <- lapply(seq_along(s$index), function(t) {
#'   i <- s$index[[t]]
#'   alpha_tile(p[, i], 0.01, as.double(i), FALSE, s$core[, t])
#' })
#' sum(vapply(parts, function(x) ncol(x$vertices), 0)) / 3
#' hull_volume(p)
#' shares <- lapply(seq_along(s$index), function(t) {
#'   i <- s$index[[t]]
#'   alpha_tile_indexed(p[, i], 0.01, as.double(i), FALSE, s$core[, t])
#' })
#' identical(join_tiles(shares)$vertices, do.call(cbind, lapply(parts, `[[`, "vertices")))
#' @export
alpha_tile <- function(points, alpha, labels, volume, core) {
  a <- tile_arguments(points, alpha, labels, volume, core)
  .Call(`_TarnwickGeometry_alpha_tile`, a$points, a$alpha, a$labels, a$volume, a$core)
}

#' @rdname alpha_tile
#' @export
alpha_tile_indexed <- function(points, alpha, labels, volume, core) {
  a <- tile_arguments(points, alpha, labels, volume, core)
  .Call(`_TarnwickGeometry_alpha_tile_indexed`, a$points, a$alpha, a$labels, a$volume, a$core)
}

tile_arguments <- function(points, alpha, labels, volume, core) {
  points <- check_xyz(points, "points")
  list(points = points, alpha = check_number(alpha, "alpha"),
       labels = check_labels(labels, ncol(points)), volume = check_flag(volume, "volume"),
       core = check_box(core))
}

#' @rdname alpha_tile
#' @export
join_tiles <- function(parts) {
  if (!is.list(parts) || is.object(parts)) {
    stop_arg(sprintf("`parts` must be a list of alpha_tile_indexed() results, not %s.",
                     describe(parts)))
  }
  for (t in seq_along(parts)) parts[[t]] <- check_share(parts[[t]], t)
  .Call(`_TarnwickGeometry_join_tiles`, parts)
}

# One tile's share as alpha_tile_indexed() returns it: finite points, one
# label each, corners that are 0-based columns of the points, and the count
# of regular triangles among them.
check_share <- function(part, t) {
  what <- sprintf("parts[[%d]]", t)
  if (!is.list(part) || !all(c("points", "labels", "corners", "regular") %in% names(part))) {
    stop_arg(sprintf(
      "`%s` must be an alpha_tile_indexed() result, a list with `points`, `labels`, `corners` and `regular`, not %s.",
      what, describe(part)))
  }
  part$points <- check_xyz(part$points, paste0(what, "$points"))
  part$labels <- check_labels(part$labels, ncol(part$points), paste0(what, "$labels"))
  corners <- part$corners
  if (!is.null(dim(corners)) || length(corners) %% 3L != 0L) {
    stop_arg(sprintf("`%s$corners` must be a vector of three vertex numbers per triangle, not %s.",
                     what, describe(corners)))
  }
  part$corners <- check_index(corners, paste0(what, "$corners"), n = ncol(part$points),
                              base = 0L)
  part$regular <- check_whole(part$regular, paste0(what, "$regular"), min = 0,
                              max = length(corners) %/% 3L)
  part
}

#' @rdname alpha_tile
#' @export
split_tiles <- function(points, margin, tiles, min_thickness) {
  points <- check_xyz(points, "points")
  .Call(`_TarnwickGeometry_split_tiles`, points, check_number(margin, "margin"),
        check_whole(tiles, "tiles"), check_number(min_thickness, "min_thickness"))
}

#' @rdname alpha_tile
#' @export
hull_volume <- function(points) {
  .Call(`_TarnwickGeometry_hull_volume`, check_xyz(points, "points"))
}

#' @rdname alpha_tile
#' @param interior Each tile's owned interior volume.
#' @param hull All tiles' hull points (3 x h), as `alpha_tile()` gives
#'   them with `volume`.
#' @details `tile_volumes()` gives the volumes of the joined tiles as the
#'   single call's attribute `"volume"` has them: the interiors summed (as
#'   `sum()` sums them), and as the exterior the volume of the convex hull
#'   of the tiles' hull points less the interior (exterior cells on the
#'   convex hull can span the whole cloud): never below 0, `NA` when both
#'   overflow to `Inf`.
#' @export
tile_volumes <- function(interior, hull) {
  if (!is.numeric(interior) || is.object(interior) || anyNA(interior) || any(interior < 0)) {
    stop_arg(sprintf("`interior` must be the tiles' interior volumes (numbers >= 0), not %s.",
                     describe(interior)))
  }
  .Call(`_TarnwickGeometry_tile_volumes`, as.double(interior), check_xyz(hull, "hull"))
}

#' Tiles on threads of this process
#'
#' The tiles of a split computed on threads of the calling process, from
#' the cloud in memory, with the result joined as one call lists it: what
#' 'Tarnwick''s `alpha_hull(..., tiles = )` computes tile by tile through
#' a store ([write_tile_store()], [alpha_tile_store()]) and joins
#' ([join_parts()]), without the store. Each tile's points are those the
#' store gives it ([store_tile()]: the points inside its core grown by
#' `margin`, closed, with the spanning points, in the cloud's order),
#' gathered from `points`; its share is computed as [alpha_tile_store()]
#' computes it; so the result is identical, bit for bit, to the joined
#' shares of the store's tiles, whatever the number of threads. Up to
#' `threads` tiles are computed at once (each with its own triangulation:
#' the memory of that many tiles); see [thread_count()] for the threads and
#' what Ctrl-C does.
#'
#' @param points A numeric matrix with 3 rows (x, y, z), one point per
#'   column, finite.
#' @param labels One label per point.
#' @param alpha,volume As for [alpha_tile()].
#' @param tree A [tile_tree()] result.
#' @param margin As for [tile_runs()].
#' @param span The `span` of [scan_points()] on the same points.
#' @param threads The number of threads.
#' @param parts `NULL`, or one part file path per tile: each tile's owned
#'   triangles are written there as [alpha_tile_store()] writes them, for
#'   [join_ply_parts()] or [join_parts()].
#' @param progress `NULL`, or a function of one argument, called on R's
#'   thread with the number of tiles just finished.
#' @return A list with `vertices` (3 x 3m: every tile's owned regular
#'   triangles, then every tile's singular ones; with `volume` and
#'   triangles, [tile_volumes()] as its attribute `"volume"`, as the single
#'   call's result has it), `vertex_labels`, `interior` (each tile's owned
#'   interior volume; 0 without `volume`) and `hull` (3 x h: each tile's
#'   hull points in its core, tile after tile). With `parts`, one list per
#'   tile as [alpha_tile_store()] returns it with `part`.
#' @examples
#' set.seed(1)
#' p <- matrix(runif(3 * 4000), 3)
#' s <- scan_points(p, sample_size = 1000)
#' tree <- tile_tree(s$sample, margin = 0.1, tiles = 4, min_thickness = 0.1)
#' r <- alpha_tiles(p, as.double(1:4000), 0.05^2, TRUE, tree, 0.1, s$span, threads = 2)
#' ncol(r$vertices) / 3
#' # The same as the tiles read from a store.
#' store <- write_tile_store(p, as.double(1:4000), tree, s$lower, s$upper, 0.1, tempfile())
#' shares <- lapply(seq_len(ncol(tree$core)), function(t) {
#'   alpha_tile_store(store, tile_runs(store, tree, t, 0.1), tree$core[, t], 0.1, s$span,
#'                    0.05^2, TRUE)
#' })
#' identical(join_tiles(shares)$vertices, r$vertices)
#' unlink(store$path)
#' @export
alpha_tiles <- function(points, labels, alpha, volume, tree, margin, span,
                        threads = thread_count(), parts = NULL, progress = NULL) {
  points <- check_xyz(points, "points")
  labels <- check_labels(labels, ncol(points))
  alpha <- check_number(alpha, "alpha")
  volume <- check_flag(volume, "volume")
  check_tree(tree)
  margin <- check_number(margin, "margin")
  span <- check_span(span)
  threads <- check_threads(threads)
  if (!is.null(parts)) {
    parts <- check_paths(parts, "parts")
    if (length(parts) != ncol(tree$core)) {
      stop_arg(sprintf("`parts` must name one part file per tile (%d), not %d.",
                       ncol(tree$core), length(parts)))
    }
  }
  progress <- check_progress(progress)
  native_files(file = !is.null(parts), .Call(
    `_TarnwickGeometry_alpha_tiles`, points, labels, alpha, volume, tree$nodes, tree$core,
    margin, span, parts, threads, progress, thread_hook()))
}
