#' Check the paths a function reads and writes
#'
#' The checks 'Tarnwick''s readers and writers run on a path before any
#' work. `check_input_file()` takes a file to read: it must exist and be a
#' regular file (a FIFO would block the reader, a device never end, a
#' folder cannot be read). `check_output_file()` takes a file to write: its
#' folder must exist and take a new file (checked by creating and removing
#' one), the path, when something is there, must be a regular file, and it
#' must not be one of `inputs` (the same file by its normalised path or by
#' its device and inode, so a symbolic or hard link to an input is caught
#' too). Every refusal is an error of class `tarnwick_error_file` (a bad
#' argument, `tarnwick_error_argument`) that names the path and what to do.
#'
#' Writers then write whole files or nothing: to a temporary file
#' `.<name>.tmp-XXXXXX` beside the target, every write, the flush and the
#' close checked, renamed onto the target only once all succeeded. A
#' failure (a full disk, an interrupt) leaves no temporary file and the
#' target as it was.
#'
#' @param path The path to check.
#' @param inputs Paths of the files the call reads, which the output must
#'   not be (`NULL` for none; those that do not exist are passed over).
#' @param ext `NULL`, or the extension the output must have (e.g. `"ply"`,
#'   in any case).
#' @param arg The argument's name, for messages.
#' @return The path, normalised (absolute, links resolved): for an output
#'   that does not exist yet, its folder's normalised path and its name.
#' @examples
#' f <- tempfile(fileext = ".ply")
#' check_output_file(f, ext = "ply")
#' writeLines("ply", f)
#' check_input_file(f)
#' try(check_output_file(f, inputs = f))
#' unlink(f)
#' @name check_paths
NULL

#' @rdname check_paths
#' @export
check_input_file <- function(path, arg = "file") {
  path <- check_path(path, arg)
  kind <- path_kind(path)
  if (kind == "none") stop_path("read", path, "there is no such file")
  if (kind != "file") stop_path("read", path, not_regular(kind))
  normalizePath(path)
}

#' @rdname check_paths
#' @export
check_output_file <- function(path, inputs = character(), ext = NULL, arg = "file") {
  path <- check_path(path, arg)
  if (is.null(inputs)) inputs <- character()
  if (!is.character(inputs) || is.object(inputs)) {
    stop_arg(sprintf("`inputs` must be a character vector of paths, not %s.", describe(inputs)))
  }
  if (!is.null(ext)) {
    if (!is.character(ext) || length(ext) != 1L || is.na(ext) || !nzchar(ext)) {
      stop_arg(sprintf("`ext` must be NULL or one extension such as \"ply\", not %s.",
                       describe_value(ext)))
    }
    if (!endsWith(tolower(path), paste0(".", tolower(ext)))) {
      stop_arg(sprintf("`%s` must end in .%s, not \"%s\".", arg, ext, path))
    }
  }
  dir <- dirname(path)
  if (!dir.exists(dir)) {
    stop_path("write", path, sprintf(
      "the folder \"%s\" does not exist. Create it first, e.g. dir.create(\"%s\", recursive = TRUE), or give another `%s`",
      dir, dir, arg))
  }
  kind <- path_kind(path)
  if (!kind %in% c("none", "file")) stop_path("write", path, not_regular(kind))
  out <- if (kind == "file") normalizePath(path) else file.path(normalizePath(dir), basename(path))
  inputs <- path.expand(inputs[!is.na(inputs) & nzchar(inputs)])
  if (kind == "file" && length(inputs)) {
    there <- .Call(`_TarnwickGeometry_path_info`, c(out, inputs))
    same <- there$kind[-1] != "none" &
      (normalizePath(inputs, mustWork = FALSE) == out |
         (there$device[-1] == there$device[1] & there$inode[-1] == there$inode[1]))
    if (any(same)) {
      stop_path("write", path, sprintf(
        "it is the input file \"%s\", which would be lost; give another `%s`",
        inputs[same][1], arg))
    }
  }
  native_files(.Call(`_TarnwickGeometry_probe_output`, out))
  out
}

# One string, not NA or empty, with `~` expanded. It is only ever opened as
# a file name by the routines, never handed to a shell.
check_path <- function(x, name) {
  if (!is.character(x) || is.object(x) || length(x) != 1L || is.na(x) || !nzchar(x)) {
    stop_arg(sprintf("`%s` must be a single file path, not %s.", name, describe_value(x)))
  }
  enc2native(path.expand(x))
}

path_kind <- function(path) .Call(`_TarnwickGeometry_path_info`, path)$kind

not_regular <- function(kind) {
  switch(kind,
         folder = "it is a folder, not a file",
         fifo = "it is a FIFO (a named pipe), not a regular file",
         device = "it is a device, not a regular file",
         socket = "it is a socket, not a regular file",
         "it is not a regular file")
}

# Errors about a file: "cannot read (or write) "<path>": <why>."
stop_path <- function(what, path, why) {
  stop_arg(sprintf("cannot %s \"%s\": %s.", what, path, why), class = "tarnwick_error_file")
}

# The tests' hook into the native writers (internal, not for users): with
# options(tarnwick.interrupt_write_after = k), a writer's k-th write is
# followed by an interrupt, as from a Ctrl-C (src/interrupts.h).
interrupt_write_after <- function() {
  k <- getOption("tarnwick.interrupt_write_after")
  if (is.numeric(k) && length(k) == 1L && !is.na(k) && k >= 1) as.double(k) else 0
}
