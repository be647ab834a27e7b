#' A watertight surface around a point cloud: the alpha wrap
#'
#' Wraps the points in a closed surface with CGAL's 3-D alpha wrapping: a
#' ball of the given radius carves the space around the points from
#' outside, and the surface that is left is refined until its vertices lie
#' at `offset` from the points. The result is watertight, 2-manifold,
#' free of self-intersections and oriented outwards by construction, and
#' holds every point inside. Unlike an alpha shape, it closes over holes in
#' a scan (where the scanner saw nothing, such as the base of a statue) as
#' long as the ball does not fit through them, without filling what is
#' concave elsewhere: it is the surface for measuring the volume of a scan
#' with holes and testing points against it.
#'
#' @section Radius and alpha:
#' `radius` is the radius of the carving ball, a length: what CGAL's
#' `alpha_wrap_3()` calls `alpha`. In this package `alpha` is always a
#' *squared* radius, as in [alpha_hull()], so `alpha_wrap(p, alpha = a)`
#' wraps with a ball of radius `sqrt(a)`, the same ball as
#' `alpha_hull(p, alpha = a)` rolls: pass `radius =` for the length.
#'
#' @section Choosing radius and offset:
#' The ball cannot pass between points closer than about twice its radius
#' (more precisely, through a triangle of the wrap's triangulation whose
#' smallest sphere is smaller than the ball), so:
#' * it must be larger than the gaps between neighbouring points of the
#'   scan, or it slips in between them and carves the object's inside,
#'   leaving a thin shell around the points; and larger than the holes the
#'   wrap should close over;
#' * it must be smaller than the gaps that should stay open: between two
#'   ears, the width of a dent;
#' * the surface follows the scan to about the radius: the wrap has
#'   triangles of about that size, and crevices narrower than twice the
#'   radius are bridged.
#'
#' The default radius is 3 times the 99th percentile of the points'
#' nearest-neighbour distances (taken over up to 20,000 points spread over
#' the cloud), times `sqrt(log(n) / log(100))` for `n` points: the largest
#' gaps of a randomly sampled scan grow with its unevenness, which a high
#' percentile follows where the median does not (and a few outliers do not
#' move it), and with the number of points. That is about 10 median
#' spacings on a random scan of 1e4 to 1e5 points with a density that
#' varies 4:1, 12 at 1e6 points, 4.5 on an evenly sampled one (the
#' kitten). Raise it for scans with holes to close over, lower it to follow
#' concave parts closer, down to where the volume collapses: when the ball
#' gets in between the points, the wrap is still closed and manifold, but
#' a shell around the points rather than a surface around the object, and
#' `alpha_wrap()` warns (class `"tarnwick_warning_wrap"`): when the wrap
#' has pieces facing inwards, or encloses less than 5% of its bounding box
#' (a solid object fills a third to a half of it; a hollow or a thin object
#' warns too). `offset` is the distance of the
#' vertices from the points: the volume is overstated by about the area
#' times the offset. Its default is `radius / 30`, CGAL's own; a smaller
#' one hugs the points closer at the cost of more triangles. See
#' `vignette("scans", package = "Tarnwick")` for pictures of both.
#'
#' @section Time and memory:
#' One call of CGAL's alpha wrapping, then a k-d tree of the points for
#' each vertex's nearest point. Measured with `bench/scans.R` on a noisy
#' blob ([blob_points()], density varying 4:1) at the default radius and
#' offset, one run each on a shared machine: 1e5 points in 0.5-0.6 s,
#' 1e6 in 7.8-11.7 s, 1.03-1.11 times a bare C++ program that calls
#' `CGAL::alpha_wrap_3()` with the same arguments; 330-360 bytes per point
#' at the peak beyond the session holding the points. The time and memory
#' grow with the triangles of the wrap, about `area / radius^2`: a smaller
#' radius or offset costs more. The memory planner (as for [alpha_hull()])
#' refuses a call estimated not to fit in the memory available, with an
#' error of class `"tarnwick_error_memory"`
#' (`options(tarnwick.check_memory = FALSE)` turns the check off). The
#' computation is sequential (CGAL's alpha wrapping is). A Ctrl-C is taken
#' between the stages and every few thousand steps of the wrapping itself.
#'
#' @param points The point cloud, in any form [alpha_hull()] accepts,
#'   including the path of a point file (read with the package's reader).
#' @param alpha The squared radius of the carving ball (see "Radius and
#'   alpha"). Give at most one of `alpha` and `radius`.
#' @param radius The radius of the carving ball. By default 3 times the
#'   99th percentile of the points' nearest-neighbour distances, grown with
#'   the number of points (see "Choosing radius and offset").
#' @param offset The distance of the surface from the points. By default
#'   `radius / 30`.
#' @param labels A numeric vector with one label per point (default: the
#'   row index); for a point file, the name of the vertex property (or
#'   column) holding them, as for [alpha_hull()].
#' @return An object of class `"alpha_wrap"`, which is also rgl's
#'   `"mesh3d"`: a list with `vb` (4 x v homogeneous vertex coordinates),
#'   `it` (3 x m vertex numbers per triangle, counter-clockwise seen from
#'   outside), `labels` (for each vertex, the label of the input point
#'   nearest to it; of one of them when several are equally near),
#'   `distance` (the distance from each vertex to that point, about the
#'   offset), and `radius`, `offset` and `n_points`. Its vertices are new
#'   points, not input points. [summary()][summary.alpha_wrap()] gives its
#'   area, enclosed volume and checks; [as.mesh3d()] a plain mesh;
#'   [write_ply()], [write_stl()] and [write_obj()] write it (labels
#'   included in PLY); [plot()][plot.alpha_wrap()] draws it; [inside()]
#'   tells whether points lie inside it (by the parity of a ray's crossings,
#'   with exact predicates; a point on the surface is inside).
#' @seealso [alpha_hull()], `critical_alpha(, "outer")` and
#'   [outer_surface()] for complete scans, [blob_points()] for a test scan.
#' @examples
#' b <- blob_points(3000)
#' w <- alpha_wrap(b)
#' w
#' summary(w)
#' attr(b, "volume") # the truth
#' inside(w, attr(b, "probes"))
#' @export
alpha_wrap <- function(points, alpha, radius, offset, labels) {
  # The points and labels through alpha_hull()'s intake: the same checks
  # and messages, a point file read by the same reader.
  source <- request_source(points)
  req <- list(source = source, labels = request_labels(labels, missing(labels), source))
  radius <- wrap_radius(alpha, radius, missing(alpha), missing(radius))
  if (missing(offset)) {
    offset <- NULL
  } else {
    offset <- check_positive_number(offset, "offset")
  }
  if (!is.null(source$las)) {
    req <- request_counts(req, sum(source$las$counts))
  } else if (!is.null(source$file)) {
    req <- request_counts(req, TarnwickGeometry::scan_points(source$file, file_label(req$labels), 1)$n)
  }
  n <- req$source$n
  if (n == 0) stop_arg("`points` has no points to wrap.")
  wrap_memory_check(n)
  got <- in_memory(list(request = req))
  pts <- got$points
  # (A LAS filter may keep none.)
  if (!ncol(pts)) stop_arg("`points` has no points to wrap.")
  labels <- got$labels %||% as.double(seq_len(n))
  w <- TarnwickGeometry::alpha_wrap_mesh(pts, radius, offset)
  out <- structure(
    c(unclass(mesh3d_list(vb = rbind(w$vertices, 1, deparse.level = 0), it = w$triangles,
                          labels = labels[w$nearest])),
      list(distance = w$distance, radius = w$radius, offset = w$offset, n_points = ncol(pts))),
    class = c("alpha_wrap", "mesh3d", "shape3d"))
  warn_shell(out)
  out
}

# When the ball gets in between the points it carves the object's inside
# too, and what is left is a shell around the points, closed and manifold
# all the same: with pieces that face inwards (walls around carved space),
# or as one thin piece that encloses a small part of its bounding box (a
# solid object fills a third to a half of its box). A hollow or a thin
# object gives the same, so this warns; it says what to do.
warn_shell <- function(w) {
  xyz <- w$vb[1:3, , drop = FALSE]
  # The volume each piece encloses, each measured from a corner of its own.
  volumes <- TarnwickGeometry::mesh_topology(xyz, w$it, area = FALSE, pieces = TRUE)$piece_volume
  inward <- sum(volumes < 0)
  extent <- apply(xyz, 1L, function(v) diff(range(v)))
  share <- sum(volumes) / extent[1L] / extent[2L] / extent[3L]
  if (!inward && !(share < 0.05)) return(invisible())
  what <- if (inward) {
    sprintf("has %d piece%s facing inwards, walls around space carved out inside it", inward,
            if (inward == 1L) "" else "s")
  } else {
    sprintf("is a thin shell around the points (it encloses %.1f%% of its bounding box)",
            100 * share)
  }
  warning(tarnwick_condition("tarnwick_warning_wrap", type = "warning", sprintf(paste(
    "The wrap %s: either the object is %s, or the ball (radius %s) got in between the points",
    "and carved its inside. For the latter give a larger radius, e.g. radius = %s."),
    what, if (inward) "hollow" else "thin", format(w$radius, digits = 4),
    format(1.5 * w$radius, digits = 4))))
}

# The radius of the carving ball: `radius`, the root of `alpha`, or NULL
# for the default.
wrap_radius <- function(alpha, radius, no_alpha, no_radius) {
  if (!no_alpha && !no_radius) stop_arg("give only one of `alpha` and `radius` (alpha = radius^2).")
  if (no_alpha && no_radius) return(NULL)
  name <- if (no_radius) "alpha" else "radius"
  value <- check_positive_number(plain_alpha(if (no_radius) alpha else radius), name)
  if (no_radius) sqrt(value) else value
}

# The memory planner's estimate for a wrap of n points, refused before
# anything is allocated when it does not fit.
wrap_memory_check <- function(n, m = memory_model) {
  memory <- memory_available()
  peak <- m$session + n * m$wrap_point
  guard_memory(list(tiles = 0L, peak = peak, fits = is.na(memory) || peak <= m$headroom * memory),
               memory, sprintf("alpha_wrap() on %s", points_text(n)), "wrap")
}

#' @export
print.alpha_wrap <- function(x, ...) {
  check_wrap(x, "x", finite = FALSE)
  big <- function(v) format(v, big.mark = ",")
  cat(sprintf(
    "<alpha_wrap> %s triangles, %s vertices around %s points; radius %s (alpha %s), offset %s.\n",
    big(ncol(x$it)), big(ncol(x$vb)), big(x$n_points), format(x$radius, digits = 4),
    format(x$radius^2, digits = 4), format(x$offset, digits = 4)))
  cat("summary() for area, volume and checks; as.mesh3d(), write_ply(), plot(), inside().\n")
  invisible(x)
}

#' Summary of an alpha wrap
#'
#' Measures and checks the wrap: its area, the volume it encloses (each
#' piece measured from a corner of its own, so it does not depend on where
#' the cloud sits), whether it is closed (every edge used by two triangles),
#' consistently oriented, and manifold (every edge used by two triangles
#' and the triangles around every vertex one fan), its pieces (triangles
#' joined through edges) and the vertices' distances to their nearest
#' points.
#'
#' @param object An `"alpha_wrap"` object from [alpha_wrap()].
#' @param x A `"summary.alpha_wrap"` object.
#' @param ... Unused.
#' @return A list of class `"summary.alpha_wrap"` with `n_points`,
#'   `radius`, `offset`, `triangles`, `vertices`, `area`, `volume`,
#'   `closed`, `oriented`, `manifold`, `components` and `distance` (the
#'   range of the vertices' distances to their nearest points).
#' @examples
#' w <- alpha_wrap(torus_points(2000), radius = 0.15)
#' s <- summary(w)
#' s$volume # the torus holds 2 pi^2 R r^2 = 2.42, the wrap a little more
#' s
#' @export
summary.alpha_wrap <- function(object, ...) {
  # (bookkeeping() checks the mesh itself.)
  check_wrap(object, "object", finite = FALSE)
  b <- bookkeeping(object, pieces = TRUE, arg = "object")
  structure(list(
    n_points = object$n_points, radius = object$radius, offset = object$offset,
    triangles = ncol(object$it), vertices = ncol(object$vb), area = b$area,
    volume = sum(b$piece_volume),
    closed = b$closed, oriented = b$oriented,
    manifold = b$closed && b$oriented && one_fan_per_vertex(object$it),
    components = b$components,
    distance = if (length(object$distance)) range(object$distance) else c(NA_real_, NA_real_)),
    class = "summary.alpha_wrap")
}

#' @rdname summary.alpha_wrap
#' @export
print.summary.alpha_wrap <- function(x, ...) {
  big <- function(v) format(v, big.mark = ",")
  yes <- function(v) if (isTRUE(v)) "yes" else "no"
  cat(sprintf("Alpha wrap of %s points, radius %s, offset %s\n", big(x$n_points),
              format(x$radius, digits = 4), format(x$offset, digits = 4)))
  lines <- c(triangles = big(x$triangles), vertices = big(x$vertices),
             `surface area` = format(x$area, digits = 6),
             `enclosed volume` = format(x$volume, digits = 6),
             closed = yes(x$closed), `consistently oriented` = yes(x$oriented),
             manifold = yes(x$manifold), components = big(x$components),
             `distance to points` = paste(format(x$distance, digits = 4), collapse = " to "))
  w <- max(nchar(names(lines)))
  cat(sprintf("  %-*s  %s\n", w, names(lines), lines), sep = "")
  invisible(x)
}

#' @rdname as.mesh3d
#' @export
as.mesh3d.alpha_wrap <- function(x, ...) {
  check_wrap(x, "x")
  mesh3d_list(vb = x$vb, it = x$it, labels = x$labels)
}

#' Draw an alpha wrap
#'
#' Draws the wrap as [plot.alpha_hull()] draws a boundary: base graphics by
#' default (no display needed), rgl with `interactive = TRUE`. All its
#' triangles face outwards, so those facing away from the viewer are left
#' out.
#'
#' @param x An `"alpha_wrap"` object from [alpha_wrap()].
#' @param ... Passed to [plot.alpha_hull()]: `theta`, `phi`, `col`,
#'   `main`, `axes`, `interactive`, ...
#' @return `x`, invisibly.
#' @examples
#' w <- alpha_wrap(torus_points(1500), radius = 0.2)
#' plot(w, theta = 30, phi = 35, main = "wrap")
#' @export
plot.alpha_wrap <- function(x, ...) {
  check_wrap(x, "x")
  # As a boundary of its own, every triangle a regular one.
  soup <- mesh_xyz(x)[, as.vector(x$it), drop = FALSE]
  one <- structure(list(vertices = soup, vertex_labels = numeric(ncol(soup)), volume = NULL,
                        alpha = x$radius^2, n_points = x$n_points),
                   class = "alpha_hull")
  plot.alpha_hull(one, ...)
  invisible(x)
}

# An "alpha_wrap" whose parts agree, as alpha_wrap() makes it: a mesh with
# finite vertices and triangles in range (as_mesh()), one label and one
# distance per vertex, and a positive radius and offset.
check_wrap <- function(x, arg = "x", finite = TRUE) {
  if (!inherits(x, "alpha_wrap") || !is.list(x)) {
    stop_arg(sprintf("`%s` must be an alpha_wrap object from alpha_wrap(), not %s.", arg,
                     describe(x)))
  }
  changed <- function(what, must) {
    stop_arg(sprintf("`%s$%s` must be %s; the wrap was changed by hand. Compute it again with alpha_wrap().",
                     arg, what, must))
  }
  if (!is.matrix(x$vb) || nrow(x$vb) != 4L || !is.matrix(x$it) || nrow(x$it) != 3L) {
    changed("vb", "a 4-row matrix of vertices, with `it` a 3-row matrix of triangles")
  }
  nv <- ncol(x$vb)
  for (what in c("labels", "distance")) {
    v <- x[[what]]
    if (!is.numeric(v) || length(v) != nv) changed(what, sprintf("one number per vertex (%d)", nv))
  }
  for (what in c("radius", "offset")) {
    v <- x[[what]]
    if (!is.numeric(v) || length(v) != 1L || !is.finite(v) || v <= 0) changed(what, "a positive number")
  }
  if (finite) as_mesh(x, arg)
  invisible(x)
}

# Whether the triangles around every vertex of a closed, oriented mesh
# (`it`, each directed edge once and its reverse once) form one fan: around
# a vertex, a triangle is followed by the one across its edge out of the
# vertex, and the vertex is manifold when that walk visits all of its
# triangles before it returns. The walk's cycles are counted by pointer
# jumping, all vertices at once.
one_fan_per_vertex <- function(it) {
  m <- ncol(it)
  if (!m) return(TRUE)
  v <- as.vector(it)
  # Corner k (1-based, 3 per triangle) sits at v[k]; the corner after it
  # in its triangle is at succ[k].
  succ <- as.vector(rbind(3L * seq_len(m) - 1L, 3L * seq_len(m), 3L * seq_len(m) - 2L))
  nv <- max(v)
  key <- function(from, to) (as.double(from) - 1) * nv + to
  # The corner whose directed edge runs from v[k] to v[succ[k]].
  edge <- key(v, v[succ])
  # Around v[k]: the triangle holding the reverse edge, v[succ[k]] to v[k],
  # and in it the corner at v[k], which follows that edge's first corner.
  across <- match(key(v[succ], v), edge)
  if (anyNA(across)) return(FALSE)
  nxt <- succ[across]
  # After k steps each corner holds the least corner of the 2^k it leads
  # through; no cycle is longer than the most corners at one vertex.
  label <- seq_along(v)
  for (k in seq_len(ceiling(log2(max(tabulate(v)))) + 1L)) {
    label <- pmin(label, label[nxt])
    nxt <- nxt[nxt]
  }
  length(unique(label)) == length(unique(v))
}
