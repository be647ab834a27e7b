#' The alpha spectrum of a point cloud
#'
#' The values of alpha at which the boundary triangles of the alpha shape
#' change, with the state of the shape from each value up to the next. They
#' come from one Delaunay triangulation, with exact comparisons of alpha
#' values; the surfaces themselves are still built by [alpha_hull()].
#'
#' The triangles change when a tetrahedron becomes interior (at its squared
#' circumradius) or when a triangle enters the shape on its own, as a
#' singular triangle (at the squared radius of its smallest ball, when that
#' ball holds no other point). For any alpha from one value up to (not
#' including) the next, [alpha_hull()] gives the same triangles.
#'
#' @inheritParams alpha_hull
#' @return A data frame, one row per value in increasing order, with
#'   \describe{
#'     \item{`alpha`}{The value, rounded upwards to a double, so that
#'       `alpha_hull(points, alpha = )` at it includes what enters there.}
#'     \item{`radius`}{`sqrt(alpha)`.}
#'     \item{`solids`}{Pieces of the solid: interior tetrahedra joined
#'       through shared triangles.}
#'     \item{`cavities`}{Pockets of the outside enclosed by the solid.}
#'     \item{`singular`}{Triangles with the exterior on both sides.}
#'     \item{`open_edges`}{Edges used by a number of boundary triangles
#'       other than 0 or 2.}
#'     \item{`all_points`}{Every point on the boundary or inside.}
#'     \item{`closed`}{All the criteria of `critical_alpha(, "closed")`.}
#'   }
#'   A cloud that spans no volume (coplanar, collinear or fewer than four
#'   distinct points) has an empty spectrum.
#' @seealso [critical_alpha()], [point_spacing()].
#' @examples
#' tet <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' alpha_spectrum(tet)
#' @export
alpha_spectrum <- function(points) {
  ev <- spectrum_events(point_matrix(points), spectrum = TRUE)
  if (ev$dimension != 3L) {
    return(data.frame(alpha = double(), radius = double(), solids = integer(),
                      cavities = integer(), singular = integer(), open_edges = integer(),
                      all_points = logical(), closed = logical()))
  }
  g <- seq_along(ev$alpha)
  all_points <- g >= ev$all_points_index
  data.frame(
    alpha = ev$alpha,
    radius = sqrt(ev$alpha),
    solids = ev$solids,
    cavities = ev$cavities,
    singular = ev$singular,
    open_edges = ev$open_edges,
    all_points = all_points,
    closed = all_points & ev$singular == 0L & ev$open_edges == 0L & ev$cavities == 0L
  )
}

#' The smallest alpha that meets a criterion
#'
#' Searches the whole [alpha_spectrum()] for the smallest alpha at which
#' the shape meets a criterion. None of the three is monotone in alpha (a
#' larger alpha can split a solid or open a surface again), so the search
#' takes the first value of the spectrum where it holds, never a bisection.
#'
#' \describe{
#'   \item{`"all_points"`}{Every input point is on the boundary or in the
#'     interior: each point is a corner of an interior tetrahedron.}
#'   \item{`"one_piece"`}{At least the `"all_points"` value, and the
#'     interior tetrahedra form one solid, counting tetrahedra as connected
#'     through shared triangles.}
#'   \item{`"closed"`}{At least the `"all_points"` value, no singular
#'     triangles, every edge of the boundary used by exactly two boundary
#'     triangles (so the boundary is closed and, being the boundary of a
#'     solid, consistently oriented), and no cavities: the outside is one
#'     piece, which is the same as as many boundary pieces as solid pieces.
#'     A cloud of several objects meets it with one boundary per object.
#'     Solids that touch at a single vertex are allowed.}
#' }
#'
#' The exact critical value is a squared circumradius, rarely a double. The
#' value returned is the smallest double at or above it, so the shape built
#' at that double is the one where the criterion was found to hold.
#'
#' @inheritParams alpha_hull
#' @param criterion One of `"all_points"`, `"one_piece"` and `"closed"`.
#' @return A single number, alpha (a squared radius), with attributes
#'   `radius` (its square root) and `criterion`; usable directly as
#'   `alpha_hull(points, alpha = critical_alpha(points, "closed"))`. For a
#'   cloud that spans no volume, an error.
#' @seealso [alpha_spectrum()], [point_spacing()]; `radius = "auto"` in
#'   [alpha_hull()].
#' @examples
#' p <- torus_points(600)
#' a <- critical_alpha(p, "closed")
#' a
#' summary(alpha_hull(p, alpha = a))
#' @export
critical_alpha <- function(points, criterion = c("all_points", "one_piece", "closed")) {
  criterion <- check_criterion(criterion)
  critical_alpha_of(point_matrix(points), criterion)
}

# critical_alpha() on the checked 3 x n matrix.
critical_alpha_of <- function(pts, criterion) {
  ev <- spectrum_events(pts, spectrum = FALSE)
  if (ev$dimension != 3L) {
    stop_arg(sprintf(
      "the points span no volume (their triangulation is %d-dimensional: coplanar, collinear or fewer than four distinct points), so no alpha gives a solid.",
      ev$dimension), class = "tarnwick_error_flat")
  }
  a <- as.double(ev[[criterion]])
  if (is.na(a)) stop_no_alpha(pts, criterion)
  structure(a, radius = sqrt(a), criterion = criterion)
}

# The criterion holds only where a squared radius exceeds the largest
# double, so no double alpha reaches it: the coordinates are too large (or
# too far apart) for their squared distances. Scaled down, the points have
# the same shapes at correspondingly smaller radii.
stop_no_alpha <- function(pts, criterion) {
  extent <- max(abs(range(pts)))
  cond <- structure(
    class = c("tarnwick_error_no_alpha", "tarnwick_error", "error", "condition"),
    list(message = sprintf(paste(
      "no alpha meets criterion \"%s\": the squared radii it needs exceed the largest double",
      "(%.3g), as happens when coordinates reach beyond about 1e154 (these reach %.3g; one far",
      "point is enough). Remove such outliers, or rescale the points, e.g. points / 1e%d, and",
      "work in those units: the shapes are the same, with radii scaled alike."),
      criterion, .Machine$double.xmax, extent, floor(log10(extent))),
      call = NULL))
  stop(cond)
}

spectrum_events <- function(pts, spectrum) {
  if (ncol(pts) < 4L) return(list(dimension = -1L))
  TarnwickGeometry::alpha_events(pts, spectrum = spectrum)
}
