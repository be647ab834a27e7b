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
#' A uniform cloud has some 14 values per point, a scanned surface some 9;
#' the table takes 40 bytes per value. Every value is ordered, so this
#' takes longer than [critical_alpha()]: at 1e6 points
#' (`bench/critical_alpha.R`) 15.4 s and 905 bytes per point for uniform
#' points in a cube, 11 s and 741 bytes per point for a noisy spherical
#' shell.
#'
#' @inheritParams alpha_hull
#' @return A data frame, one row per value in increasing order, with
#'   \describe{
#'     \item{`alpha`}{The value, rounded upwards to a double, so that
#'       `alpha_hull(points, alpha = )` at it includes what enters there
#'       and nothing after: the smallest such double where the value was
#'       compared exactly with a close one, else the upper end of a
#'       floating-point bound of it, mostly a few units in the last place
#'       above. Several values can round up to the same double;
#'       only the state of the last of them is reached by [alpha_hull()]. A value
#'       above the largest double is `Inf`.}
#'     \item{`radius`}{`sqrt(alpha)`.}
#'     \item{`solids`}{Pieces of the solid: interior tetrahedra joined
#'       through shared triangles.}
#'     \item{`cavities`}{Pockets of the outside enclosed by the solid.}
#'     \item{`singular`}{Triangles with the exterior on both sides.}
#'     \item{`pinched_edges`}{Edges where more than two triangles of the
#'       solids' boundary meet: solids touching along an edge. Singular
#'       triangles are not counted here (they are `singular`), so where
#'       `singular` is 0 this is [summary()]'s `nonmanifold_edges` of the
#'       hull at that alpha. Not [summary()]'s "open edges"
#'       (`boundary_edges`, edges of one triangle only): the solids'
#'       boundary has none, while singular triangles can have them (the
#'       unit tetrahedron at alpha 0.5: three singular triangles, 0 pinched
#'       edges, 3 open edges).}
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
                      cavities = integer(), singular = integer(), pinched_edges = integer(),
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
    pinched_edges = ev$pinched_edges,
    all_points = all_points,
    closed = all_points & ev$singular == 0L & ev$pinched_edges == 0L & ev$cavities == 0L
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
#'     solid, consistently oriented; no `pinched_edges` of
#'     [alpha_spectrum()]), and no cavities: the outside is one
#'     piece, which is the same as as many boundary pieces as solid pieces.
#'     A cloud of several objects meets it with one boundary per object.
#'     Solids that touch at a single vertex are allowed.}
#' }
#'
#' The exact critical value is a squared circumradius, rarely a double. The
#' value returned is the smallest double at or above it, so the shape built
#' at that double is the one where the criterion was found to hold.
#'
#' # Time and memory
#' One Delaunay triangulation, then the values of the spectrum from about
#' the `"all_points"` one up, in exact order (exact numbers only where two
#' values are closer than their floating-point bounds); all values below
#' are applied at once, as no criterion is asked there. Measured with
#' `bench/critical_alpha.R` at 1e6 uniform points in a cube (medians of 3
#' interleaved runs under the bench lock, on a shared machine): 8.1 s and
#' a peak of 815 bytes per point (778 MB) above the session holding the
#' points, against 6.3 s (588 bytes per point) for one [alpha_hull()]
#' call at the alpha found, 1.31 times as long, and 5.9 s for the
#' Delaunay triangulation alone. A noisy spherical shell (one earlier
#' run): 8.1 s and 741 bytes per point, one call 8.4 s. At 1e5 points:
#' 0.8 to 1 s, under 800 bytes per point.
#'
#' # Coordinates
#' Any finite coordinates are taken, but squared radii must fit a double
#' to be an alpha: with coordinates beyond about 1e154 (one far point is
#' enough), the criteria may need squared radii above the largest double,
#' and then no alpha meets them. That is an error of class
#' `"tarnwick_error_no_alpha"` (also from `radius = "auto"`), which says
#' to remove the outliers or rescale the points. Squared radii below the
#' smallest double round up to it, where the shape is the convex hull.
#'
#' @inheritParams alpha_hull
#' @param criterion One of `"all_points"`, `"one_piece"` and `"closed"`.
#' @return A single number, alpha (a squared radius), with attributes
#'   `radius` (its square root) and `criterion`; usable directly as
#'   `alpha_hull(points, alpha = critical_alpha(points, "closed"))`. For a
#'   cloud that spans no volume, an error of class `"tarnwick_error_flat"`;
#'   where no double reaches the criterion, one of class
#'   `"tarnwick_error_no_alpha"`.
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
  stop(tarnwick_condition("tarnwick_error_no_alpha", sprintf(paste(
    "no alpha meets criterion \"%s\": the squared radii it needs exceed the largest double",
    "(%.3g), as happens when coordinates reach beyond about 1e154 (these reach %.3g; one far",
    "point is enough). Remove such outliers, or rescale the points, e.g. points / 1e%d, and",
    "work in those units: the shapes are the same, with radii scaled alike."),
    criterion, .Machine$double.xmax, extent, floor(log10(extent)))))
}

spectrum_events <- function(pts, spectrum) {
  if (ncol(pts) < 4L) return(list(dimension = -1L))
  TarnwickGeometry::alpha_events(pts, spectrum = spectrum)
}
