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
#' A file is written whole or not at all: to a temporary file beside it,
#' renamed onto `file` only once every write has succeeded, so that a
#' failure (a full disk, an interrupt) leaves no partial file and an
#' earlier file of that name as it was. A file that cannot be written (its
#' folder does not exist or is not writable, a folder or FIFO at that path,
#' the file an `"alpha_hull_file"` `x` stands for) is refused before any
#' work, and every failure is an error of class `tarnwick_error_file` that
#' names the path and the reason. [read_ply()] reads PLY files back, labels
#' included.
#'
#' `write_ply()` also writes a plain cloud, a numeric matrix or a data
#' frame with one point per row (columns `x`, `y`, `z` as [alpha_hull()]
#' takes them): a PLY file of vertices without faces, every other named
#' numeric or logical column a double vertex property (`label` as the
#' labels, kept unless `labels = FALSE`), which [alpha_hull()] and
#' [read_ply()] read back.
#'
#' `write_ply()` also writes the result of `alpha_hull(..., by = )`: all
#' groups in one file, each vertex with the double property `group`, its
#' group's own value when the groups are numbers (tree IDs), else the
#' position of its group (1, 2, ...), and a header comment `group <value>
#' <name>` per group, as `alpha_hull(..., by = , filename = )` writes them.
#'
#' @param x An `"alpha_hull"` object, an `"alpha_hull_file"` (its file is
#'   read) or a triangle `mesh3d` (its vertices finite, its weights
#'   positive, its `it` whole vertex numbers in range; a plain list with
#'   `vb`, `it` and maybe `labels` is taken as one); for `write_ply()` also
#'   an `"alpha_hull_groups"` object, or a cloud of points (a numeric
#'   matrix or a data frame).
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
  if (is_point_table(x)) return(write_ply_points(x, file, labels))
  check_output(file, x)
  check_flag(labels, "labels")
  mesh <- as_mesh(writer_mesh(x))
  write_ply_mesh(mesh, file, labels)
}

# The PLY file of a mesh; `group` (one number per vertex) adds the vertex
# property "group", `comments` lines of header comments.
write_ply_mesh <- function(mesh, file, labels, group = NULL, comments = character()) {
  TarnwickGeometry::write_mesh_file(file, mesh_xyz(mesh), mesh$it, "ply",
                                    labels = if (labels) mesh$labels, group = group,
                                    comments = comments)
  invisible(file)
}

#' @rdname write_mesh
#' @export
write_stl <- function(x, file) {
  check_output(file, x)
  if (inherits(x, "alpha_hull")) {
    # STL has no shared vertices: the corners as they are.
    TarnwickGeometry::write_mesh_file(file, check_hull(x, "x")$vertices, NULL, "stl")
  } else {
    mesh <- as_mesh(writer_mesh(x))
    TarnwickGeometry::write_mesh_file(file, mesh_xyz(mesh), mesh$it, "stl")
  }
  invisible(file)
}

#' @rdname write_mesh
#' @export
write_obj <- function(x, file) {
  check_output(file, x)
  mesh <- as_mesh(writer_mesh(x))
  TarnwickGeometry::write_mesh_file(file, mesh_xyz(mesh), mesh$it, "obj")
  invisible(file)
}

# A plain cloud rather than a mesh: a numeric matrix or a data frame.
is_point_table <- function(x) {
  (is.matrix(x) && is.numeric(x)) || (is.data.frame(x) && !inherits(x, "sf"))
}

# A cloud as a PLY file of vertices without faces: x, y, z as the points
# argument of alpha_hull() takes them, every other named numeric column a
# double vertex property (logical columns as 0 and 1).
write_ply_points <- function(x, file, labels) {
  check_output(file)
  check_flag(labels, "labels")
  pts <- point_matrix(x)
  df <- if (is.matrix(x)) as.data.frame(x) else x
  xyz <- if (is.data.frame(x)) xyz_columns(x, "x") else matrix_columns(x)
  keep <- setdiff(seq_along(df), xyz)
  keep <- keep[vapply(df[keep], function(v) (is.numeric(v) || is.logical(v)) && !is.object(v), NA)]
  keep <- keep[!is.na(names(df)[keep]) & nzchar(names(df)[keep])]
  props <- lapply(df[keep], as.double)
  if (!labels) props <- props[names(props) != "label"]
  TarnwickGeometry::write_mesh_file(file, pts, matrix(0L, 3, 0), "ply",
                                    labels = props[["label"]],
                                    properties = props[names(props) != "label"])
  invisible(file)
}

# The writers' file, checked before any work; never the file `x` was read
# from.
check_output <- function(file, x = NULL) {
  from <- if (inherits(x, "alpha_hull_file") && is.character(x$path)) x$path else character()
  TarnwickGeometry::check_output_file(file, inputs = from)
}

# A plain list with `vb` and `it` (and maybe `labels`) is taken as the
# mesh3d it describes.
writer_mesh <- function(x) {
  if (is.list(x) && !is.object(x) && all(c("vb", "it") %in% names(x))) {
    class(x) <- c("mesh3d", "shape3d")
  }
  x
}
