#' Write a boundary surface to a mesh file
#'
#' Save an alpha-shape boundary (or any triangle `mesh3d`) in a format that
#' mesh viewers and other tools read:
#' \describe{
#'   \item{`write_ply()`}{Binary little-endian PLY with shared vertices.
#'     Coordinates are stored as doubles; each vertex's label (see
#'     [as.mesh3d()]) is stored as the double vertex property `label`.}
#'   \item{`write_stl()`}{Binary STL: single-precision corners and a unit
#'     normal per triangle, as the format prescribes. STL has no shared
#'     vertices and no labels, and no coordinates beyond about 3.4e38:
#'     those are refused.}
#'   \item{`write_obj()`}{Wavefront OBJ text: `v` and `f` lines, coordinates
#'     with 17 significant digits so they read back exactly.}
#' }
#' All three keep the outward (counter-clockwise) winding of the triangles.
#' A file that cannot be written (its folder does not exist, no permission)
#' is an error of class `tarnwick_error_file` that names the path and the
#' reason. [read_ply()] reads PLY files back, labels included.
#'
#' `write_ply()` also writes the result of `alpha_hull(..., by = )`: all
#' groups in one file, each vertex with the double property `group`, its
#' group's own value when the groups are numbers (tree IDs), else the
#' position of its group (1, 2, ...), and a header comment `group <value>
#' <name>` per group, as `alpha_hull(..., by = , filename = )` writes them.
#'
#' @param x An `"alpha_hull"` object or a triangle `mesh3d` (its vertices
#'   finite, its weights positive, its `it` whole vertex numbers in range);
#'   for `write_ply()` also an `"alpha_hull_groups"` object.
#' @param file Path of the file to write (overwritten if it exists).
#' @param labels For `write_ply()`: `TRUE` or `FALSE`, whether to store the
#'   `label` property (when the mesh has labels).
#' @return `file`, invisibly.
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' f <- tempfile(fileext = ".ply")
#' write_ply(h, f)
#' readLines(f, n = 3)
#' write_stl(h, tempfile(fileext = ".stl"))
#' write_obj(h, tempfile(fileext = ".obj"))
#' @name write_mesh
NULL

#' @rdname write_mesh
#' @export
write_ply <- function(x, file, labels = TRUE) {
  if (inherits(x, "alpha_hull_groups")) return(write_ply_groups(x, file, labels))
  mesh <- as_mesh(x)
  check_file(file)
  check_flag(labels, "labels")
  write_ply_mesh(mesh, file, labels)
}

# The PLY file of a mesh; `group` (one number per vertex) adds the vertex
# property "group", `comments` lines of header comments.
write_ply_mesh <- function(mesh, file, labels, group = NULL, comments = NULL) {
  xyz <- mesh_xyz(mesh)
  it <- mesh$it
  n <- ncol(xyz)
  m <- ncol(it)
  lab <- mesh$labels
  with_labels <- labels && !is.null(lab)
  header <- c(
    "ply",
    "format binary_little_endian 1.0",
    "comment written by Tarnwick",
    if (length(comments)) paste("comment", comments),
    sprintf("element vertex %d", n),
    "property double x",
    "property double y",
    "property double z",
    if (with_labels) "property double label",
    if (!is.null(group)) "property double group",
    sprintf("element face %d", m),
    "property list uchar int vertex_indices",
    "end_header"
  )
  con <- open_output(file, "wb")
  on.exit(close(con))
  writeBin(charToRaw(paste0(paste(header, collapse = "\n"), "\n")), con)
  vert <- rbind(xyz, if (with_labels) as.double(lab), if (!is.null(group)) as.double(group))
  writeBin(as.double(vert), con, size = 8L, endian = "little")
  if (m > 0L) {
    # Each face record is one count byte and three 4-byte indices.
    idx <- writeBin(as.integer(it) - 1L, raw(), size = 4L, endian = "little")
    rec <- rbind(as.raw(3L), matrix(idx, nrow = 12L))
    writeBin(as.vector(rec), con)
  }
  invisible(file)
}

#' @rdname write_mesh
#' @export
write_stl <- function(x, file) {
  # (a mesh3d is checked by triangle_corners(), through as_mesh())
  if (inherits(x, "alpha_hull")) check_hull(x, "x")
  tri <- triangle_corners(x)
  check_file(file)
  m <- ncol(tri$a)
  big <- max(abs(range(tri$a, tri$b, tri$c, 0)))
  if (big > float_max) {
    stop_arg(sprintf(
      "a binary STL stores single-precision numbers, which end at %.4g; these corners reach %.4g. Write a PLY or OBJ file instead (write_ply(), write_obj()), which keep doubles.",
      float_max, big))
  }
  nrm <- triangle_normals(tri)
  len <- sqrt(colSums(nrm^2))
  len[len == 0] <- 1
  nrm <- nrm / rep(len, each = 3L)
  con <- open_output(file, "wb")
  on.exit(close(con))
  # The header must not start with "solid": readers take that for ASCII STL.
  head <- charToRaw("binary STL written by Tarnwick")
  writeBin(c(head, raw(80L - length(head))), con)
  writeBin(as.integer(m), con, size = 4L, endian = "little")
  if (m > 0L) {
    floats <- writeBin(as.double(rbind(nrm, tri$a, tri$b, tri$c)), raw(),
                       size = 4L, endian = "little")
    rec <- rbind(matrix(floats, nrow = 48L), raw(1L), raw(1L))
    writeBin(as.vector(rec), con)
  }
  invisible(file)
}

# The largest single-precision number.
float_max <- (2 - 2^-23) * 2^127

#' @rdname write_mesh
#' @export
write_obj <- function(x, file) {
  mesh <- as_mesh(x)
  check_file(file)
  xyz <- mesh_xyz(mesh)
  it <- mesh$it
  con <- open_output(file, "w")
  on.exit(close(con))
  writeLines("# written by Tarnwick", con)
  if (ncol(xyz)) {
    writeLines(sprintf("v %.17g %.17g %.17g", xyz[1L, ], xyz[2L, ], xyz[3L, ]), con)
  }
  if (ncol(it)) {
    writeLines(sprintf("f %d %d %d", it[1L, ], it[2L, ], it[3L, ]), con)
  }
  invisible(file)
}
