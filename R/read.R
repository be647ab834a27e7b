#' Read a PLY mesh file
#'
#' Reads a polygon file (PLY) in any of its three encodings (ASCII, binary
#' little-endian, binary big-endian), as written by [write_ply()] or by
#' other tools, and returns its vertices, its faces and every numeric
#' vertex property it carries, such as the `label` that [write_ply()]
#' stores.
#'
#' The result is a triangle mesh in the layout of rgl's `mesh3d` class, the
#' same as [as.mesh3d()] gives, so it goes straight to [mesh_check()],
#' [surface_area()], the writers, or `rgl::shade3d()`. For a file written
#' by [write_ply()] the vertices, their labels and the triangles come back
#' exactly as they were written: `read_ply(write_ply(h, f))` has the `vb`,
#' `it` and `labels` of `as.mesh3d(h)`, bit for bit.
#'
#' Faces with more than three corners (quads, polygons) are split into
#' triangles as a fan from their first corner, keeping their winding.
#' Elements other than `vertex` and `face` (edges, materials, ...) are
#' read past and left out, as are face properties other than the corner
#' list and vertex properties that are lists. A file without a `face`
#' element is read as a point cloud: a mesh without triangles.
#'
#' The reader is the one [alpha_hull()] reads point files with: the same
#' header grammar (blanks at the ends of lines and CRLF line ends are
#' taken; `comment` and `obj_info` lines are skipped) and the same rules on
#' the body, so a PLY file is accepted or refused by both alike. Vertex
#' coordinates are read as they are; `alpha_hull()` then refuses points
#' that are not finite, as it does in memory. The file is read in a stream:
#' the session holds the mesh, not the file.
#'
#' @param file Path of a PLY file, or an `"alpha_hull_file"` from
#'   `alpha_hull(..., filename = )`.
#' @return A list of class `c("mesh3d", "shape3d")` with
#'   \describe{
#'     \item{`vb`}{4 x n vertex coordinates (x, y, z and a row of ones), as
#'       doubles whatever their type in the file.}
#'     \item{`it`}{3 x m integer matrix of 1-based vertex indices, one column
#'       per triangle.}
#'     \item{`labels`}{The `label` vertex property when the file has one
#'       (as [as.mesh3d()] gives it), else `NULL`.}
#'     \item{`vertex_properties`}{A data frame with one row per vertex and
#'       one column per scalar vertex property other than x, y and z, named
#'       as in the file (possibly with no columns).}
#'   }
#'   and rgl's `material`, `normals`, `texcoords` and `meshColor`.
#'   A path that is not a regular file (a folder, a FIFO, a device), or a
#'   file that is not PLY, is cut short or refers to vertices it does not
#'   have is an error of class `tarnwick_error_file` that says what is wrong
#'   where.
#' @seealso [write_ply()], [as.mesh3d()], [mesh_check()].
#' @examples
#' h <- alpha_hull(torus_points(500), radius = 0.3)
#' f <- write_ply(h, tempfile(fileext = ".ply"))
#' m <- read_ply(f)
#' dim(m$it)
#' head(m$labels) # the input row of each vertex
#' identical(m$labels, as.mesh3d(h)$labels)
#' mesh_check(m)$closed
#' @export
read_ply <- function(file) {
  if (inherits(file, "alpha_hull_file")) file <- file$path
  m <- TarnwickGeometry::read_ply_mesh(file)
  nv <- ncol(m$vb)
  props <- structure(m$properties, class = "data.frame", row.names = .set_row_names(nv))
  mesh <- mesh3d_list(m$vb, m$it, labels = m$properties[["label"]])
  mesh$vertex_properties <- props
  mesh
}

# Errors about a file's contents: the file and what is wrong with it.
stop_file <- function(file, what) {
  stop_arg(sprintf("cannot read \"%s\": %s.", file, what), class = "tarnwick_error_file")
}
