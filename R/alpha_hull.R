#' Boundary surface of a 3-D alpha shape
#'
#' Computes the alpha shape of a 3-D point cloud for one value of alpha and
#' returns its boundary as outward-oriented triangles. Every corner of every
#' triangle carries the label of the input point it came from, by default
#' that point's row number.
#'
#' @section Choosing alpha:
#' `alpha` is a *squared* radius: a tetrahedron, triangle or edge belongs to
#' the shape when it has an empty circumscribing ball of radius at most
#' `sqrt(alpha)`. Small values leave holes or nothing at all; very large
#' values give the convex hull. For a scan of a surface, a radius of about
#' 2-3 times the typical nearest-neighbour spacing of the points usually
#' closes the surface without bridging real gaps; pass it as `radius =` and
#' the square is taken for you.
#'
#' @section Order of triangles:
#' The boundary is a *set* of triangles. Two identical calls can list them in
#' a different column order, because the geometry library's enumeration
#' depends on memory layout. The corners of a triangle between the solid
#' and the exterior (a regular one) are always listed counter-clockwise seen
#' from outside. A singular triangle, with the exterior on both sides, has
#' no outside: it faces the side the geometry library reported it from,
#' which can also change between calls. Which corner comes first, and which
#' triangle comes first, carries no meaning. Compare results as sets
#' (for instance through [as.mesh3d()], whose vertices are sorted by
#' coordinates); everything else in this package does.
#'
#' @section Interrupts:
#' The triangulation is built in compiled code that does not look for user
#' interrupts: a long call cannot be stopped in the middle of that
#' construction. A Ctrl-C (or Esc) pressed meanwhile is not lost; it takes
#' effect once the construction is over, at the latest when the call returns.
#' Try a subsample first when unsure how long a cloud will take.
#'
#' @section Large clouds: tiles:
#' One call builds one triangulation on one core and needs about 1.4 KB of
#' memory per point (14 GB for 1e7 points). With `tiles`, the cloud is cut
#' into boxes (cores); each tile gets its core's points plus those within
#' twice the radius around it, is computed on its own, and keeps the
#' triangles whose lexicographically smallest corner lies in its core. The
#' union is the single call's set of triangles, with the same orientation
#' and the same labels (all points that compare equal to a corner within
#' the labels' tolerance of 1e-9 are in its tile, in input order). Only
#' the order of the triangles differs, and it carries no meaning anyway.
#'
#' The tiles run where the user's [future::plan()] puts them:
#' `plan(sequential)` (the default) computes them one after the other in
#' this session, which bounds the memory by the largest tile;
#' `plan(multisession, workers = 8)` (or `multicore`) uses the cores of one
#' machine; `plan(cluster, workers = hosts)` or a `future.batchtools`
#' plan on Slurm or SGE spreads them over many machines. Each worker
#' receives only its tile's points and labels. Wrap the call in
#' `progressr::with_progress()` for a progress bar over tiles. A tile that
#' fails (an error, a worker that dies, memory that runs out) stops the
#' call with an error of class `"tarnwick_error_tile"` that names the tile
#' and keeps the underlying message; nothing partial is returned.
#'
#' `tiles = "auto"` tiles clouds of at least 200,000 points into as many
#' tiles as there are workers, or more when a tile would hold more than
#' about 1e6 points; it makes the single call when that is pointless, and
#' says so with a message when the reason is a radius large against the
#' cloud (the tiles would hold more than twice the points). A number asks
#' for about that many tiles: cores are cut k-d fashion at quantiles of
#' the longest axis, never thinner than the margin, so a cloud can give
#' fewer. The packages future and future.apply must be installed (and
#' progressr for progress).
#'
#' Volumes: the interior is the sum of each tile's owned interior cells,
#' equal to the single call's up to rounding (relative 1e-12 or so).
#' Exterior cells on the convex hull can span the whole cloud, so the
#' exterior is the volume of the convex hull (of the tiles' hull points)
#' minus the interior: equal to the single call's up to rounding relative
#' to the hull's volume (tested within 1e-9 of it), and never below 0.
#'
#' @param points The point cloud, one point per row: a numeric matrix with at
#'   least 3 columns (the first three are x, y, z) or a data frame with
#'   columns `x`, `y`, `z` (or else its first three numeric columns are
#'   used). Coordinates must be finite.
#' @param alpha A single non-negative finite number: the squared radius.
#' @param radius Instead of `alpha`: the radius itself (`alpha = radius^2`).
#'   Give exactly one of `alpha` and `radius`.
#' @param labels A numeric vector with one label per point; the default is
#'   the row index `seq_len(nrow(points))`. Labels may be `NA`.
#' @param volume `TRUE` to also sum the volumes of the interior and the
#'   exterior (finite) tetrahedra of the shape.
#' @param tiles `NULL` (the default) for one call; `"auto"`, or about how
#'   many tiles, to compute the boundary tile by tile through the future
#'   framework (see "Large clouds: tiles").
#'
#' @return An object of class `"alpha_hull"`, a list with
#'   \describe{
#'     \item{`vertices`}{A 3 x 3m numeric matrix: columns `3f - 2`, `3f - 1`,
#'       `3f` are the corners of triangle `f`, counter-clockwise seen from
#'       outside (see "Order of triangles" for singular ones).}
#'     \item{`vertex_labels`}{The label of each corner's input point (length
#'       3m).}
#'     \item{`volume`}{`c(exterior = , interior = )` when `volume = TRUE`,
#'       otherwise `NULL`.}
#'     \item{`alpha`}{The alpha used.}
#'     \item{`n_points`}{The number of input points.}
#'   }
#'   A shape without boundary triangles (too small an alpha, flat or tiny
#'   input) gives the warning "No facets found in alpha shape" and an empty
#'   result.
#'
#' @seealso [summary.alpha_hull()], [plot.alpha_hull()], [as.mesh3d()],
#'   [write_ply()], [torus_points()].
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' h <- alpha_hull(cube, alpha = 10)
#' h
#' summary(h)
#'
#' p <- torus_points(600)
#' alpha_hull(p, radius = 0.3, volume = TRUE)
#'
#' # The same boundary, tile by tile (here in this session: plan(sequential)).
#' if (requireNamespace("future.apply", quietly = TRUE)) {
#'   alpha_hull(p, radius = 0.3, volume = TRUE, tiles = 2)
#' }
#' @export
alpha_hull <- function(points, alpha, radius, labels, volume = FALSE, tiles = NULL) {
  pts <- point_matrix(points)
  n <- ncol(pts)
  alpha <- resolve_alpha(alpha, radius, missing(alpha), missing(radius))
  labels <- if (missing(labels)) as.double(seq_len(n)) else check_labels(labels, n)
  check_flag(volume, "volume")
  check_tiles(tiles)
  split <- if (!is.null(tiles)) {
    tile_packages()
    plan_tiles(pts, alpha, tiles)
  }
  res <- if (is.null(split)) {
    fas_cpp_with_labels(pts, alpha, labels, volume)
  } else {
    tiled <- tiled_alpha_hull(pts, alpha, labels, volume, split)
    attr(tiled$vertices, "volume") <- tiled$volume
    tiled[c("vertices", "vertex_labels")]
  }
  structure(
    list(
      vertices = res$vertices,
      vertex_labels = res$vertex_labels,
      volume = attr(res$vertices, "volume"),
      alpha = alpha,
      n_points = n
    ),
    class = "alpha_hull"
  )
}

#' @export
print.alpha_hull <- function(x, ...) {
  m <- ncol(x$vertices) %/% 3L
  cat(sprintf(
    "<alpha_hull> %s triangle%s from %s point%s at alpha = %s (radius %s).\n",
    format(m, big.mark = ","), if (m == 1L) "" else "s",
    format(x$n_points, big.mark = ","), if (x$n_points == 1L) "" else "s",
    format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4)))
  if (!is.null(x$volume)) {
    cat(sprintf("Volume: interior %s, exterior %s.\n",
                format(x$volume[["interior"]], digits = 6),
                format(x$volume[["exterior"]], digits = 6)))
  }
  cat("summary() for area, closedness and components; as.mesh3d() for a shared-vertex mesh.\n")
  invisible(x)
}

#' Summary of an alpha-shape boundary
#'
#' Counts and checks the boundary surface: triangles, distinct vertices
#' (corners with identical coordinates are one vertex), surface area, the
#' volumes when they were asked for, whether the surface is closed, its
#' non-manifold and open edges and its connected components (triangles
#' joined through shared edges). See [mesh_check()] for the definitions.
#'
#' @param object An `"alpha_hull"` object from [alpha_hull()].
#' @param x A `"summary.alpha_hull"` object.
#' @param ... Unused.
#' @return A list of class `"summary.alpha_hull"` with elements `n_points`,
#'   `alpha`, `triangles`, `vertices`, `area`, `volume` (or `NULL`), `closed`,
#'   `oriented`, `boundary_edges`, `nonmanifold_edges` and `components`.
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' s <- summary(h)
#' s$area
#' s
#' @export
summary.alpha_hull <- function(object, ...) {
  b <- bookkeeping(object)
  structure(
    c(list(
      n_points = object$n_points,
      alpha = object$alpha,
      triangles = ncol(object$vertices) %/% 3L,
      vertices = length(b$first),
      area = b$area,
      volume = object$volume
    ), b[c("closed", "oriented", "boundary_edges", "nonmanifold_edges", "components")]),
    class = "summary.alpha_hull"
  )
}

#' @rdname summary.alpha_hull
#' @export
print.summary.alpha_hull <- function(x, ...) {
  big <- function(v) format(v, big.mark = ",")
  cat(sprintf("Alpha-shape boundary of %s points at alpha = %s (radius %s)\n",
              big(x$n_points), format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4)))
  lines <- c(
    triangles = big(x$triangles),
    vertices = big(x$vertices),
    `surface area` = format(x$area, digits = 6)
  )
  if (!is.null(x$volume)) {
    lines <- c(lines,
               `interior volume` = format(x$volume[["interior"]], digits = 6),
               `exterior volume` = format(x$volume[["exterior"]], digits = 6))
  }
  lines <- c(lines,
             closed = if (x$closed) "yes" else "no",
             `consistently oriented` = if (x$oriented) "yes" else "no",
             `open edges` = big(x$boundary_edges),
             `non-manifold edges` = big(x$nonmanifold_edges),
             components = big(x$components))
  w <- max(nchar(names(lines)))
  cat(sprintf("  %-*s  %s\n", w, names(lines), lines), sep = "")
  invisible(x)
}
