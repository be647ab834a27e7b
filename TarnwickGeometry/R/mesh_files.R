#' Read and write triangle meshes
#'
#' The building blocks of 'Tarnwick''s `read_ply()`, `write_ply()`,
#' `write_stl()` and `write_obj()`: one reader of PLY and one writer of each
#' format, streaming between the file and R's matrices.
#'
#' `read_ply_mesh()` reads PLY in any of its three encodings with the same
#' rules as the point files' reader ([scan_points()]): the same header
#' grammar, the same elements read past (anything but `vertex` and `face`,
#' and list properties of the vertices), the same refusals, with errors of
#' class `tarnwick_error_file` that say what is wrong where. Faces with more
#' than three corners are fanned out from their first corner, keeping their
#' winding; the corners are the face's list property `vertex_indices` (or
#' `vertex_index`, or its only list). Coordinates are read as they are,
#' non-finite ones included.
#'
#' `write_mesh_file()` writes binary little-endian PLY with shared vertices
#' (coordinates as doubles, then the double vertex properties `label` and
#' `group` when given, and any named in `properties`; a header comment "written by Tarnwick", then one per
#' element of `comments`), binary STL (single-precision corners and the
#' unit normal of each triangle; coordinates beyond single precision's
#' largest number are refused), or OBJ text (`v` lines with 17 significant
#' digits, which read back exactly, and `f` lines). The file is written
#' whole or not at all (see [check_output_file()], which checks `file`
#' first).
#'
#' @param file The path of the file to read or write.
#' @param xyz A numeric matrix with 3 rows, every coordinate finite: the
#'   vertices, or with `it = NULL` a triangle soup (columns `3f - 2`,
#'   `3f - 1`, `3f` the corners of triangle `f`).
#' @param it `NULL`, or a matrix with 3 rows of 1-based vertex numbers (whole
#'   numbers), a column per triangle.
#' @param format `"ply"`, `"stl"` or `"obj"`.
#' @param labels,group For PLY: `NULL`, or one number per vertex, stored as
#'   the vertex property `label` (`group`).
#' @param comments For PLY: lines of header comments (no line breaks).
#' @param properties For PLY: `NULL`, or a named list of numeric vectors,
#'   one value per vertex each, stored as double vertex properties of
#'   those names after `label` and `group`.
#' @param inputs Paths the output must not be (see [check_output_file()]).
#' @return `read_ply_mesh()`: a list with `vb` (4 x n: x, y, z and a row of
#'   ones), `it` (3 x m integer, 1-based) and `properties` (the other scalar
#'   vertex properties, a named list of double vectors in the file's
#'   order). `write_mesh_file()`: the normalised path, invisibly.
#' @examples
#' tet <- cbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0, 0, 1))
#' it <- matrix(c(1L, 3L, 2L, 1L, 2L, 4L, 1L, 4L, 3L, 2L, 3L, 4L), 3)
#' f <- tempfile(fileext = ".ply")
#' write_mesh_file(f, tet, it, labels = c(10, 20, 30, 40))
#' m <- read_ply_mesh(f)
#' identical(m$vb[1:3, ], tet)
#' m$properties$label
#' write_mesh_file(tempfile(fileext = ".stl"), tet, it, "stl")
#' @name mesh_files
NULL

#' @rdname mesh_files
#' @export
read_ply_mesh <- function(file) {
  file <- check_input_file(file)
  native_files(.Call(`_TarnwickGeometry_read_ply_mesh`, file))
}

#' @rdname mesh_files
#' @export
write_mesh_file <- function(file, xyz, it = NULL, format = "ply", labels = NULL, group = NULL,
                            comments = character(), inputs = character(), properties = NULL) {
  file <- check_output_file(file, inputs)
  if (!is.character(format) || length(format) != 1L || !format %in% c("ply", "stl", "obj")) {
    stop_arg(sprintf("`format` must be \"ply\", \"stl\" or \"obj\", not %s.", describe_value(format)))
  }
  xyz <- check_xyz(xyz, "xyz", soup = is.null(it))
  if (!is.null(it)) {
    if (!is.matrix(it) || nrow(it) != 3L) {
      stop_arg(sprintf("`it` must be NULL or a matrix with 3 rows (vertex numbers per triangle), not %s.",
                       describe(it)))
    }
    it <- check_index(it, "it", n = ncol(xyz))
  }
  if (format != "ply" && (!is.null(labels) || !is.null(group) || length(comments) ||
                          length(properties))) {
    stop_arg(sprintf("`labels`, `group`, `properties` and `comments` are stored in PLY files only, not in %s.",
                     toupper(format)))
  }
  properties <- check_properties(properties, ncol(xyz), c(if (!is.null(labels)) "label",
                                                          if (!is.null(group)) "group"))
  if (!is.null(labels)) labels <- check_labels(labels, ncol(xyz))
  if (!is.null(group)) group <- check_labels(group, ncol(xyz), "group")
  if (!is.character(comments) || is.object(comments) || anyNA(comments) ||
      any(grepl("[\r\n]", comments))) {
    stop_arg(sprintf("`comments` must be lines of text (no NA, no line breaks), not %s.",
                     describe(comments)))
  }
  if (format == "stl") {
    big <- max(abs(range(xyz, 0)))
    if (big > float_max) {
      stop_arg(sprintf(
        "a binary STL stores single-precision numbers, which end at %.4g; these corners reach %.4g. Write a PLY or OBJ file instead, which keep doubles.",
        float_max, big))
    }
  }
  native_files(.Call(`_TarnwickGeometry_write_mesh_file`, file, format, xyz, it, labels, group,
                     enc2utf8(comments), interrupt_write_after(), properties))
  invisible(file)
}

# Further vertex properties: a named list of numeric vectors, one value
# per vertex, named by words a PLY header takes (letters, digits, `_`,
# starting with a letter or `_`), none named twice nor as x, y, z or
# `taken`. NULL or an empty list for none.
check_properties <- function(properties, n, taken = character()) {
  if (is.null(properties) || (is.list(properties) && !length(properties))) return(NULL)
  nms <- names(properties)
  if (!is.list(properties) || is.null(nms)) {
    stop_arg(sprintf("`properties` must be NULL or a named list of numeric vectors, not %s.",
                     describe(properties)))
  }
  bad <- !grepl("^[A-Za-z_][A-Za-z0-9_]*$", nms)
  if (any(bad)) {
    stop_arg(sprintf("the names of `properties` must be words of letters, digits and _ (a PLY header's), not %s.",
                     paste0("\"", nms[bad], "\"", collapse = ", ")))
  }
  clash <- nms[duplicated(nms) | nms %in% c("x", "y", "z", taken)]
  if (length(clash)) {
    stop_arg(sprintf("`properties` names %s, which the file has already or twice.",
                     paste0("\"", unique(clash), "\"", collapse = ", ")))
  }
  lapply(stats::setNames(seq_along(properties), nms), function(j) {
    v <- properties[[j]]
    if (!is.numeric(v) || is.object(v) || length(v) != n) {
      stop_arg(sprintf("`properties$%s` must be one number per vertex (%d), not %s.", nms[j], n,
                       describe(v)))
    }
    as.double(v)
  })
}

# The largest single-precision number.
float_max <- (2 - 2^-23) * 2^127
