#' Part files of a grouped call, joined into one PLY file
#'
#' Building blocks of 'Tarnwick''s `alpha_hull(by = , filename = )`: each
#' batch of groups saves its shared-vertex meshes as one part file, and the
#' parts are joined by streaming into one binary little-endian PLY file
#' with `label` and `group` vertex properties (the session holds one chunk
#' of one part at a time). Groups share no vertices: the parts' vertices
#' are written in order, their triangles moved past the vertices before
#' them. Parts and output are written whole or not at all (see
#' [check_output_file()]).
#'
#' @param path The part file to write.
#' @param records A numeric matrix with 5 rows (x, y, z, label, group), one
#'   vertex per column; coordinates must be finite.
#' @param faces An integer matrix with 3 rows, one triangle per column, of
#'   0-based vertex numbers (columns of `records`).
#' @param parts The part files, in the order their vertices are written.
#' @param file The PLY file to write.
#' @param comments Header comments, one line each.
#' @return `write_group_part()`: `path`, invisibly. `join_group_parts()`: a
#'   list with `path`, `vertices` and `triangles`.
#' @examples
#' tet <- rbind(c(0, 1, 0, 0), c(0, 0, 1, 0), c(0, 0, 0, 1), 1:4, 7)
#' faces <- matrix(c(0L, 2L, 1L, 0L, 1L, 3L, 0L, 3L, 2L, 1L, 2L, 3L), 3)
#' a <- write_group_part(tempfile(), tet, faces)
#' b <- write_group_part(tempfile(), tet + c(2, 0, 0, 4, 1), faces)
#' out <- join_group_parts(c(a, b), tempfile(fileext = ".ply"), "two groups")
#' out$vertices   # 8
#' @name group_parts
NULL

#' @rdname group_parts
#' @export
write_group_part <- function(path, records, faces) {
  path <- check_path(path, "path")
  if (!is.matrix(records) || !is.numeric(records) || nrow(records) != 5L) {
    stop_arg(sprintf(
      "`records` must be a numeric matrix with 5 rows (x, y, z, label, group), one vertex per column, not %s.",
      describe(records)))
  }
  if (storage.mode(records) != "double") storage.mode(records) <- "double"
  check_finite(records[1:3, , drop = FALSE], "records")
  if (!is.matrix(faces) || nrow(faces) != 3L) {
    stop_arg(sprintf("`faces` must be a matrix with 3 rows, one triangle per column, not %s.",
                     describe(faces)))
  }
  faces <- check_index(faces, "faces", n = ncol(records), base = 0L)
  dim(faces) <- c(3L, length(faces) %/% 3L)
  native_files(.Call(`_TarnwickGeometry_write_group_part`, path, records, faces))
  invisible(path)
}

#' @rdname group_parts
#' @export
join_group_parts <- function(parts, file, comments = character()) {
  parts <- check_paths(parts, "parts")
  file <- check_output_file(file, inputs = parts)
  if (!is.character(comments) || anyNA(comments)) {
    stop_arg(sprintf("`comments` must be a character vector without NA, not %s.",
                     describe(comments)))
  }
  comments <- gsub("[\r\n]", " ", comments)
  native_files(.Call(`_TarnwickGeometry_join_group_parts`, parts, file, comments,
                     interrupt_write_after()))
}
