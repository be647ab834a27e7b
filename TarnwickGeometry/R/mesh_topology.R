#' Bookkeeping of a triangle mesh
#'
#' A building block of 'Tarnwick''s `summary()`, `pieces()`, `as.mesh3d()`
#' and `mesh_check()`, in linear time on meshes of millions of triangles.
#' A mesh of more than 2^16 corners is worked on in blocks on threads of
#' this process (see [thread_count()]; with three or more), with the same
#' result as in one pass: every sum is still added up in the triangles'
#' order.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), every coordinate
#'   finite. Without `it`, a triangle soup: columns `3f - 2`, `3f - 1`, `3f`
#'   are the corners of triangle `f`. With `it`, the vertices.
#' @param it `NULL`, or a numeric matrix with 3 rows: the 1-based vertex
#'   indices (columns of `xyz`) of each triangle, whole numbers.
#' @param vertices For a soup: merge the corners into vertices by exact
#'   coordinates (0 and -0 are one value) and number them in coordinate
#'   order.
#' @param topology Count edge uses, check orientation and label components
#'   (triangles joined through shared edges). For a soup this merges the
#'   corners first.
#' @param area Sum the triangle areas.
#' @param pieces Measure each component (implies `topology`): its area,
#'   lowest corner, whether it is closed, and the volume it encloses.
#' @param threads The number of threads; `NULL`: [thread_count()] for a
#'   mesh of more than 2^16 corners, else one.
#' @return A list with, as asked for:
#'   * `n_vertices`: for a soup whose corners were merged, the number of
#'     distinct points among them;
#'   * `vertex`: for each corner of a soup, its vertex (1-based), vertices
#'     being numbered in coordinate order (x, then y, then z);
#'     `first`: for each vertex, its first corner;
#'   * `closed` (every edge used by exactly two triangles, and at least one
#'     triangle), `oriented` (no edge traversed twice in the same direction),
#'     `edges`, `boundary_edges` (used once), `nonmanifold_edges` (used more
#'     than twice), `components` and `component` (of each triangle, numbered
#'     in order of their first triangle);
#'   * `area`: `Inf` only when the area does not fit a double (products of
#'     coordinates that overflow are taken care of);
#'   * with `pieces`, per component: `piece_area` (its triangles' areas
#'     added up in their order), `piece_lowest` (the column of `xyz` of its
#'     lowest corner, by x, then y, then z), `piece_closed` (every edge of
#'     the component crossed as often in one direction as in the other by
#'     its triangles, edges from a vertex to itself aside, so that they
#'     bound a solid) and `piece_volume`: the signed volume the component
#'     encloses (positive when its triangles wind counter-clockwise seen
#'     from outside; meaningful when it is closed), summed over its
#'     triangles as the tetrahedra each spans with the first corner of the
#'     component's first triangle, so that it does not depend on where the
#'     mesh sits; and per triangle `signed`, its term of that sum (in units
#'     of a power of two cubed where a volume overflowed and was measured
#'     again on scaled coordinates).
#' @examples
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)
#' str(mesh_topology(tet, it))
#' soup <- tet[, it]
#' mesh_topology(soup, topology = FALSE)$vertex
#' @export
mesh_topology <- function(xyz, it = NULL, vertices = TRUE, topology = TRUE, area = TRUE,
                          pieces = FALSE, threads = NULL) {
  xyz <- check_xyz(xyz, "xyz", soup = is.null(it))
  if (!is.null(it)) {
    if (!is.matrix(it) || !is.numeric(it) || nrow(it) != 3L) {
      stop_arg(sprintf(
        "`it` must be NULL or a matrix with 3 rows (vertex numbers per triangle), not %s.",
        describe(it)))
    }
    it <- check_index(it, "it", n = ncol(xyz))
  }
  check_flag(vertices, "vertices")
  check_flag(topology, "topology")
  check_flag(area, "area")
  check_flag(pieces, "pieces")
  corners <- if (is.null(it)) ncol(xyz) else 3 * ncol(it)
  threads <- if (!is.null(threads)) {
    check_threads(threads)
  } else if (corners > 2^16) {
    thread_count()
  } else {
    1L
  }
  block <- mesh_block(threads)
  .Call(`_TarnwickGeometry_mesh_topology`, xyz, it, vertices, topology, area, pieces, block,
        threads, thread_hook())
}

# Corners per block of the passes on threads, 0 for the one pass on R's
# thread (on one or two threads the blocks' extra passes cost as much as
# the threads save: bench/notes.md). The option
# `TarnwickGeometry.mesh_block` is for the tests: small blocks split small
# meshes, on any number of threads, and 0 is the reference the blocks are
# held to.
mesh_block <- function(threads) {
  b <- getOption("TarnwickGeometry.mesh_block")
  if (!is.null(b)) return(check_whole(b, "options(TarnwickGeometry.mesh_block)", 0, .Machine$integer.max))
  if (threads > 2L) 2^16 else 0
}
