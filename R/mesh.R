#' Shared-vertex mesh of an alpha-shape boundary
#'
#' Turns the triangle soup of [alpha_hull()] (three corners per triangle)
#' into an indexed triangle mesh in the layout of rgl's `mesh3d` class:
#' corners with identical coordinates become one vertex, and triangles refer
#' to vertices by index. The outward winding of every triangle is kept.
#'
#' The list is built here, so rgl is not needed; when rgl is installed the
#' method is also registered for rgl's own `as.mesh3d()` generic, so
#' `rgl::shade3d(as.mesh3d(h))` works whichever package was attached last.
#'
#' Vertices are sorted by their coordinates (x, then y, then z), so the mesh
#' does not depend on the order in which the triangles were listed; the
#' order of the columns of `it` still does.
#'
#' @param x An `"alpha_hull"` object, or an `"alpha_hull_file"` (its PLY
#'   file is read with [read_ply()]). A `mesh3d` is returned as it is once
#'   it is checked (`vb` a numeric matrix of 3 or 4 rows, finite vertices,
#'   positive finite weights; `it` whole vertex numbers in range, returned
#'   as integers; `labels`, if any, one number per vertex), and refused
#'   with a classed error otherwise; other objects are handed to rgl's
#'   generic when rgl is installed.
#' @param ... Passed on by the default method; unused otherwise.
#' @return A list of class `c("mesh3d", "shape3d")` with `vb` (4 x n
#'   homogeneous vertex coordinates), `it` (3 x m integer, 1-based vertex
#'   indices per triangle), `material`, `normals`, `texcoords`, `meshColor`,
#'   and `labels`: the label of each vertex's input point.
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' m <- as.mesh3d(h)
#' dim(m$vb)
#' dim(m$it)
#' m$labels
#' @export
as.mesh3d <- function(x, ...) UseMethod("as.mesh3d")

#' @rdname as.mesh3d
#' @export
as.mesh3d.alpha_hull <- function(x, ...) hull_mesh3d(check_hull(x, "x"))

#' @rdname as.mesh3d
#' @export
as.mesh3d.alpha_hull_file <- function(x, ...) as_mesh(x, "x")

hull_mesh3d <- function(x) {
  v <- x$vertices
  idx <- TarnwickGeometry::mesh_topology(v, topology = FALSE, area = FALSE)
  mesh3d_list(
    vb = rbind(v[, idx$first, drop = FALSE], rep.int(1, length(idx$first)),
               deparse.level = 0),
    it = matrix(idx$vertex, nrow = 3L),
    labels = x$vertex_labels[idx$first]
  )
}

#' @rdname as.mesh3d
#' @export
as.mesh3d.default <- function(x, ...) {
  if (inherits(x, "mesh3d")) return(as_mesh(x, "x"))
  if (!requireNamespace("rgl", quietly = TRUE)) {
    stop_arg(sprintf(
      "as.mesh3d() has no method for an object of class %s here; rgl (not installed) may have one.",
      class(x)[1]))
  }
  # Called from rgl's namespace, so that rgl's generic dispatches to rgl's
  # own methods and not back to this one.
  do.call(rgl::as.mesh3d, list(x, ...), envir = asNamespace("rgl"))
}

mesh3d_list <- function(vb, it, labels = NULL) {
  dimnames(vb) <- NULL
  storage.mode(it) <- "integer"
  structure(
    list(vb = vb, it = it, material = list(), normals = NULL, texcoords = NULL,
         meshColor = "vertices", labels = labels),
    class = c("mesh3d", "shape3d")
  )
}

# Euclidean vertex coordinates (3 x n) of a mesh3d, dividing by w if present.
mesh_xyz <- function(mesh) {
  vb <- mesh$vb
  xyz <- vb[1:3, , drop = FALSE]
  if (nrow(vb) >= 4L && any(vb[4L, ] != 1)) xyz <- xyz / rep(vb[4L, ], each = 3L)
  xyz
}

# (b - a) x (c - a) per triangle: twice the area, pointing outwards.
triangle_normals <- function(tri) {
  u <- tri$b - tri$a
  w <- tri$c - tri$a
  rbind(u[2L, ] * w[3L, ] - u[3L, ] * w[2L, ],
        u[3L, ] * w[1L, ] - u[1L, ] * w[3L, ],
        u[1L, ] * w[2L, ] - u[2L, ] * w[1L, ],
        deparse.level = 0)
}

#' Surface area of a triangle mesh
#'
#' The summed area of the triangles of an alpha-shape boundary or a
#' `mesh3d`. A singular triangle (one with the exterior on both sides) counts
#' once.
#'
#' @param x An `"alpha_hull"` object, an `"alpha_hull_file"` (its PLY file
#'   is read) or a `mesh3d` (its vertices finite, its
#'   weights positive, its `it` whole vertex numbers in range, its labels,
#'   if any, one per vertex; anything else is refused with a message).
#' @return A single number: `Inf` only when the area does not fit a double.
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' surface_area(h) # 6 faces of area 1
#' @export
surface_area <- function(x) bookkeeping(x, topology = FALSE)$area

#' Check a triangle mesh: closed, manifold, connected
#'
#' Edges are identified by their two end vertices (corners with identical
#' coordinates are one vertex), regardless of direction.
#'
#' @param x An `"alpha_hull"` object, an `"alpha_hull_file"` (its PLY file
#'   is read) or a `mesh3d` (its vertices finite, its
#'   weights positive, its `it` whole vertex numbers in range, its labels,
#'   if any, one per vertex; anything else is refused with a message).
#' @return A list with
#'   \describe{
#'     \item{`closed`}{`TRUE` when there is at least one triangle and every
#'       edge is used by exactly two triangles.}
#'     \item{`oriented`}{`TRUE` when no edge is traversed twice in the same
#'       direction, i.e. neighbouring triangles wind consistently.}
#'     \item{`edges`}{The number of distinct edges.}
#'     \item{`boundary_edges`}{Edges used by one triangle only (open
#'       borders).}
#'     \item{`nonmanifold_edges`}{Edges used by more than two triangles.}
#'     \item{`components`}{The number of connected components, triangles
#'       being connected when they share an edge.}
#'     \item{`component`}{The component (1, 2, ...) of each triangle.}
#'   }
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' str(mesh_check(h))
#' @export
mesh_check <- function(x) {
  bookkeeping(x, area = FALSE)[c("closed", "oriented", "edges", "boundary_edges",
                                 "nonmanifold_edges", "components", "component")]
}

# The companion's native bookkeeping of an alpha_hull's triangle soup
# (corners merged into vertices by exact coordinates) or of a mesh3d's
# index matrix: vertices, edge uses, orientation, components, area, and
# with `pieces` what each component encloses.
bookkeeping <- function(x, topology = TRUE, area = TRUE, pieces = FALSE, arg = "x") {
  if (inherits(x, "alpha_hull")) {
    # The companion scans every corner once; the message that names the
    # hull is only needed when that scan fails (millions of corners: the
    # second scan was a good part of summary()).
    check_hull(x, arg, corners = FALSE)
    return(withCallingHandlers(
      TarnwickGeometry::mesh_topology(x$vertices, vertices = FALSE, topology = topology,
                                      area = area, pieces = pieces),
      tarnwick_error_non_finite = function(e) check_hull(x, arg)))
  }
  mesh <- as_mesh(x, arg)
  TarnwickGeometry::mesh_topology(mesh_xyz(mesh), mesh$it, topology = topology, area = area,
                                  pieces = pieces)
}
