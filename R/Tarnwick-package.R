#' Tarnwick: boundary surfaces of 3-D alpha shapes
#'
#' Tarnwick turns a 3-D point cloud into a surface you can measure, draw and
#' save: the boundary of the cloud's alpha shape, as outward-oriented
#' triangles whose corners remember the input row (or your label) they
#' came from.
#'
#' @section Where to start:
#' \enumerate{
#'   \item Get the points: an n x 3 matrix, a data frame with columns x, y, z
#'     (any case), an `sf` POINT Z object or a lidR LAS object; see the
#'     `points` argument of [alpha_hull()]. [torus_points()] makes a test
#'     cloud.
#'   \item Compute the shape: `h <- alpha_hull(points, radius = r, volume =
#'     TRUE)`. The radius is measured against the spacing of the points
#'     ([point_spacing()]): about 2-3 times the typical nearest-neighbour
#'     distance covers a scanned surface, more fills a solid (section
#'     "Choosing alpha" of [alpha_hull()]). `radius = "auto"` takes the
#'     smallest radius that closes the surface around a solid
#'     ([critical_alpha()]); on a scan of a surface that is a shrink-wrap,
#'     webbing over concave parts. A second argument given by position is
#'     `alpha`, the squared radius; printing `h` shows both.
#'   \item Look at it: `h` and [summary()][summary.alpha_hull()] for the
#'     counts, area, volumes (what "interior" and "exterior" mean is in
#'     [alpha_hull()]), whether the surface is closed and how many pieces it
#'     has; [plot()][plot.alpha_hull()], with `axes = TRUE` for a box with
#'     scales.
#'   \item Measure and check: [surface_area()], [mesh_check()]; [as.mesh3d()]
#'     for a shared-vertex mesh whose `labels` link every vertex to a row of
#'     your data.
#'   \item Cut it and test points: [pieces()] measures each connected piece
#'     and tells which piece holds each input point,
#'     [split()][split.alpha_hull()] gives one hull per piece,
#'     [drop_singular()] removes sheets and fins, and [inside()] tells which
#'     of other points lie in the solid.
#'   \item One surface per object: when the points are already labelled
#'     (trees by `treeID`, cells, parts), `alpha_hull(points, radius = r, by =
#'     "treeID")` gives one hull per label, with a
#'     [summary()][summary.alpha_hull_groups()] table of one line per object (section
#'     "Groups" of [alpha_hull()]; [forest_points()] makes a test plot). When
#'     they are not, [pieces()] separates objects that the radius leaves
#'     apart.
#'   \item Save and read back: [write_ply()] (with labels), [write_stl()],
#'     [write_obj()]; [read_ply()] reads PLY files, labels included.
#' }
#'
#' The vignette "From a point cloud to measured pieces"
#' (`vignette("pieces", package = "Tarnwick")`) walks through crowns over a
#' ground sheet: pieces, a volume per crown, crowns per tree with `by`, a
#' second cloud tested with [inside()], and the files written.
#'
#' Scans of an object's surface (points on its skin only): the vignette
#' "Surfaces of scans" (`vignette("scans", package = "Tarnwick")`) compares
#' the closed shrink-wrap (`radius = "auto"`), the outer surface of a
#' scan's shell (`radius = "outer"` and [outer_surface()]) and the
#' watertight [alpha_wrap()], with their volumes against a blob of known
#' volume ([blob_points()]), the bunny and the kitten.
#'
#' Large clouds: `tiles =` in [alpha_hull()] computes the boundary tile by
#' tile, in parallel where the user's [future::plan()] says.
#'
#' @section Errors:
#' Arguments are checked in R before any computation, with messages that say
#' what to change; they are conditions of class `tarnwick_error_argument`
#' (files that cannot be written or read: `tarnwick_error_file`), so they can
#' be caught with [tryCatch()].
#'
#' @seealso The README, for the choice of alpha on a torus, a noisy sphere
#'   and a scanned bunny, for tiles and for the speed of grouped calls; the
#'   companion package TarnwickGeometry, which holds the shared native code.
"_PACKAGE"

## usethis namespace: start
#' @useDynLib Tarnwick, .registration = TRUE
#' @importFrom Rcpp sourceCpp
#' @importFrom TarnwickGeometry tarnwick_condition stop_arg describe describe_value check_flag
#'   check_labels check_scalar check_number check_positive_number check_whole warn_foreign_labels
## usethis namespace: end
NULL
