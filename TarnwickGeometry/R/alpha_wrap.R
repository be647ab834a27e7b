#' A watertight wrap of a point cloud
#'
#' A building block of 'Tarnwick''s `alpha_wrap()`: CGAL's 3-D alpha
#' wrapping (`CGAL::alpha_wrap_3()`, CGAL 5.5 and later) of the points. A
#' ball of radius `radius` carves the space around the points from
#' outside; it cannot pass between points closer than about twice its
#' radius. The surface left is refined until its vertices lie at `offset`
#' from the points. The result is closed, 2-manifold, free of
#' self-intersections and oriented outwards (its triangles counter-clockwise
#' seen from outside); its vertices are new points, not input points.
#'
#' CGAL's parameter `alpha` is this `radius`, a length: not the squared
#' radius that 'Tarnwick''s `alpha` is. The points are wrapped in a frame
#' of their own (centred on their bounding box and scaled by a power of
#' two), so that the cloud's position and units do not change the
#' precision of the computation.
#'
#' @param xyz A numeric matrix with 3 rows (x, y, z), one point per column;
#'   every coordinate finite, at least one point.
#' @param radius The radius of the carving ball (CGAL's `alpha`): a single
#'   positive finite number, or `NULL` for 3 times the 99th percentile of
#'   the nearest-neighbour distances of up to 20,000 points spread evenly
#'   over the columns (every k-th), times `sqrt(max(1, log(n) / log(100)))`
#'   for `n` points (the largest gap of a random sample grows so).
#' @param offset The distance of the surface from the points: a single
#'   positive finite number, or `NULL` for `radius / 30` (CGAL's default).
#' @return A list with `vertices` (3 x v), `triangles` (3 x m integer,
#'   1-based vertex numbers), for each vertex `nearest`, the input point
#'   (column of `xyz`) nearest to it, and `distance`, the distance to that
#'   point, and the `radius` and `offset` used.
#' @examples
#' cube <- t(as.matrix(expand.grid(0:1, 0:1, 0:1)))
#' w <- alpha_wrap_mesh(cube, radius = 0.5, offset = 0.05)
#' dim(w$triangles)
#' range(w$distance)
#' @export
alpha_wrap_mesh <- function(xyz, radius = NULL, offset = NULL) {
  xyz <- check_xyz(xyz, "xyz")
  if (!ncol(xyz)) stop_arg("`xyz` must have at least one point to wrap.")
  for (name in c("radius", "offset")) {
    value <- get(name)
    if (!is.null(value) && !(is.numeric(value) && length(value) == 1L && is.finite(value) &&
                             value > 0)) {
      stop_arg(sprintf("`%s` must be NULL (the default) or a single positive finite number, not %s.",
                       name, describe_value(value)))
    }
  }
  native_values(.Call(`_TarnwickGeometry_alpha_wrap`, xyz,
                      if (!is.null(radius)) as.double(radius),
                      if (!is.null(offset)) as.double(offset), 0L))
}

# For the tests: the same wrap, the process sent SIGINT just before the
# `phase`-th check for interrupts between its stages (1: after the intake,
# 2: after the k-d tree, 3: after the radius, 4: at the start of the flood
# fill, 5: at its end, 6: after the wrap).
interrupted_wrap <- function(xyz, radius, offset, phase) {
  .Call(`_TarnwickGeometry_alpha_wrap`, xyz, radius, offset, as.integer(phase))
}
