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
#'     \item{`outer`}{All the criteria of `critical_alpha(, "outer")`: every
#'       point covered, one solid, no singular triangles and no pinched
#'       edges, cavities allowed.}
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
                      all_points = logical(), closed = logical(), outer = logical()))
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
    closed = all_points & ev$singular == 0L & ev$pinched_edges == 0L & ev$cavities == 0L,
    outer = all_points & ev$singular == 0L & ev$pinched_edges == 0L & ev$solids == 1L
  )
}

#' The smallest alpha that meets a criterion
#'
#' Searches the whole [alpha_spectrum()] for the smallest alpha at which
#' the shape meets a criterion. None of them is monotone in alpha (a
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
#'   \item{`"outer"`}{At least the `"all_points"` value, one solid, no
#'     singular triangles and no pinched edges: the outer boundary is a
#'     closed, oriented surface around all the points. Cavities inside it
#'     are allowed: on a scan of a surface they are the object's inside.
#'     [outer_surface()] keeps that outer boundary alone, and
#'     `alpha_hull(points, radius = "outer")` computes the shape at this
#'     alpha.}
#' }
#'
#' The exact critical value is a squared circumradius, rarely a double. The
#' value returned is the smallest double at or above it, so the shape built
#' at that double is the one where the criterion was found to hold; for
#' `"outer"` it is the smallest number of 7 significant digits at or above
#' it (see "Printed values").
#'
#' # When `"outer"` exists, and what it is for
#' On a scan of a surface (points on the skin of an object only: a laser or
#' photogrammetry scan) the alpha shape first covers the points as a thin
#' shell; where the scan is complete (no holes) and dense enough that the
#' shell closes before the radius reaches across the object's features,
#' the first state in which the shell is one solid without singular
#' triangles or pinched edges is a shell around one cavity, the object's
#' inside. Its outer boundary follows the scan closely: dents stay open and
#' features such as ears stay apart, where `"closed"` (no cavities
#' allowed) must bridge the object's thickest part and fills everything
#' concave. The volume that outer boundary encloses
#' (`summary(outer_surface(h))`) is the object's, overstated only by the
#' crevices the radius bridges.
#'
#' A scan with a hole (where the scanner saw nothing, such as the base of
#' a statue on its stand) has no inside to enclose: the shell first becomes
#' one solid as a sheet with two sides, and `"outer"` returns that state,
#' whose outer boundary encloses only the sheet. Use [alpha_wrap()] there,
#' which closes over holes smaller than its radius. A sparse or very uneven
#' scan can also need a radius that bridges features before the shell is
#' one solid; [point_spacing()] tells how even it is. So can a scan with
#' little noise: points almost exactly on a smooth surface make flat
#' tetrahedra, whose circumradii are large, and the shell stays a sheet of
#' singular triangles until the radius is about the shrink-wrap's (the
#' noise of a real scanner, a fraction of the spacing or more, fills it
#' with tetrahedra long before; [blob_points()] shows both). On one object
#' sampled through its volume (a crown, a cell) the `"closed"` state is
#' one solid, hence an `"outer"` one too, and `"outer"` comes no later.
#'
#' # Printed values
#' The result prints so that the printed number, typed back in, gives the
#' same shape. Any alpha from the value up to attribute `upper` gives the
#' same state; when that range is narrower than the seventh significant
#' digit (large clouds have many values close together), the value prints
#' with as many digits as it takes, and the print says so. For `"outer"`
#' the value itself is the smallest 7-digit number at or above the critical
#' value when one gives the same state (so it survives printing with the
#' default 7 digits, in a data frame or a message, too), else the smallest
#' with more digits. The radius printed is one whose square (as
#' `alpha_hull(radius = )` takes it) gives the state too, when one exists;
#' otherwise the print says to pass `alpha`. `alpha_spectrum()`'s table
#' prints 7 digits: take its values from the table (`sp$alpha[i]`), not
#' from its print.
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
#' 0.8 to 1 s, under 800 bytes per point. The four criteria come from the
#' same pass: `"outer"` costs what `"closed"` does. On a noisy blob of 1e6
#' points ([blob_points()], `bench/scans.R`, one run each on a shared
#' machine): 4.5-5.1 s and about 750 bytes per point, 1.25-1.32 times one
#' [alpha_hull()] call.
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
#' @param criterion One of `"all_points"`, `"one_piece"`, `"closed"` and
#'   `"outer"`.
#' @param x A `"critical_alpha"` object.
#' @param ... Unused.
#' @return A single number of class `"critical_alpha"`, alpha (a squared
#'   radius), with attributes `radius` (its square root), `criterion` and
#'   `upper` (the largest alpha that gives the same state,
#'   `.Machine$double.xmax` when every larger alpha does); usable directly as
#'   `alpha_hull(points, alpha = critical_alpha(points, "closed"))`, and
#'   `as.double()` drops the rest. For a cloud that spans no volume, an
#'   error of class `"tarnwick_error_flat"`; where no double reaches the
#'   criterion, one of class `"tarnwick_error_no_alpha"`.
#' @seealso [alpha_spectrum()], [point_spacing()]; `radius = "auto"` and
#'   `radius = "outer"` in [alpha_hull()]; [outer_surface()];
#'   [alpha_wrap()] for scans with holes.
#' @examples
#' p <- torus_points(600)
#' a <- critical_alpha(p, "closed")
#' a
#' summary(alpha_hull(p, alpha = a))
#'
#' # A scan of a blob's surface: the outer boundary of the shell around
#' # its inside
#' b <- blob_points(3000)
#' o <- critical_alpha(b, "outer")
#' o
#' h <- alpha_hull(b, alpha = o)
#' summary(outer_surface(h))$volume
#' attr(b, "volume") # the truth
#' @export
critical_alpha <- function(points, criterion = c("all_points", "one_piece", "closed", "outer")) {
  criterion <- check_criterion(criterion)
  structure(critical_alpha_of(point_matrix(points), criterion), class = "critical_alpha")
}

# A critical_alpha() result given as a value of alpha: the number itself.
plain_alpha <- function(x) if (inherits(x, "critical_alpha")) as.vector(unclass(x)) else x

# critical_alpha() on the checked 3 x n matrix: the value with attributes
# radius, criterion and upper.
critical_alpha_of <- function(pts, criterion) {
  ev <- spectrum_events(pts, spectrum = FALSE)
  if (ev$dimension != 3L) {
    stop_arg(sprintf(
      "the points span no volume (their triangulation is %d-dimensional: coplanar, collinear or fewer than four distinct points), so no alpha gives a solid.",
      ev$dimension), class = "tarnwick_error_flat")
  }
  a <- ev[[criterion]]
  if (is.na(a)) stop_no_alpha(pts, criterion)
  upper <- attr(a, "upper")
  a <- as.double(a)
  if (criterion == "outer") a <- printable_alpha(a, upper)
  structure(a, radius = sqrt(a), criterion = criterion, upper = upper)
}

# The smallest number of 7 significant digits (else of the fewest more
# digits) in [lo, upper], all of whose doubles give one state: the value
# prints as itself with R's default digits whenever it can.
printable_alpha <- function(lo, upper) {
  for (k in 7:15) {
    x <- decimal_ceiling(lo, k)
    if (x <= upper) return(x)
  }
  lo
}

# The smallest number of `k` significant digits at or above `x` (k <= 15,
# so that the digits are a whole number held exactly), as R reads it.
decimal_ceiling <- function(x, k) {
  s <- sprintf("%.*e", k - 1L, x)
  near <- as.numeric(s)
  if (near >= x) return(near)
  digits <- as.numeric(gsub("[.]|e.*$", "", s))
  e <- as.integer(sub("^.*e", "", s)) - (k - 1L)
  as.numeric(sprintf("%.0fe%d", digits + 1, e))
}

# The fewest significant digits (at least R's default) with which `x`
# prints as a number in [lo, upper]; with `square`, one whose square is.
state_digits <- function(x, lo, upper, square = FALSE) {
  for (k in max(7L, getOption("digits", 7L)):17) {
    y <- as.numeric(format(x, digits = k))
    if (square) y <- y^2
    if (y >= lo && y <= upper) return(k)
  }
  NA_integer_
}

# Arithmetic on a critical alpha is arithmetic on the number: the result
# is a plain number, not a critical alpha whose radius and range no longer
# hold.
#' @export
Ops.critical_alpha <- function(e1, e2) {
  if (missing(e2)) return(get(.Generic)(plain_alpha(e1)))
  get(.Generic)(plain_alpha(e1), plain_alpha(e2))
}

#' @export
Math.critical_alpha <- function(x, ...) get(.Generic)(plain_alpha(x), ...)

#' @rdname critical_alpha
#' @export
print.critical_alpha <- function(x, ...) {
  a <- as.double(x)
  upper <- attr(x, "upper")
  r <- attr(x, "radius")
  if (!is.numeric(upper) || length(upper) != 1L || !is.numeric(r) || length(r) != 1L) {
    print(unclass(x))
    return(invisible(x))
  }
  # Any alpha from the smallest double of the state up to `upper` gives it;
  # the value is one of them, at or above the critical value.
  lo <- a
  k <- state_digits(a, lo, upper)
  kr <- state_digits(r, lo, upper, square = TRUE)
  cat(sprintf("[1] %s
", format(a, digits = k)))
  notes <- c(
    sprintf("radius %s", if (is.na(kr)) {
      paste(format(r, digits = 7), "(no printed radius gives exactly this shape: pass alpha)")
    } else format(r, digits = kr)),
    sprintf("criterion \"%s\"", attr(x, "criterion")),
    if (upper < .Machine$double.xmax) {
      sprintf("the same shape for alpha up to about %s (attr(, \"upper\"))", format(upper, digits = 7))
    } else "the same shape for every larger alpha",
    if (k > 7L) sprintf("printed with %d digits: fewer do not give this shape", k))
  cat(paste(notes, collapse = "; "), "
", sep = "")
  invisible(x)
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
