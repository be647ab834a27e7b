# Places where writing fails: a small disk, a folder that takes no new file,
# and paths that are not regular files. Each is made in the session's
# temporary folder and undone when the calling test ends.

# Runs `expr` when the calling test ends.
defer <- function(expr, env = parent.frame(2)) {
  do.call(on.exit, list(substitute(expr), add = TRUE), envir = env)
}

# Everything in a folder, hidden files too.
listing <- function(dir) {
  sort(list.files(dir, all.files = TRUE, no.. = TRUE, recursive = TRUE, include.dirs = TRUE))
}

mount_tmpfs <- function(dir, options) {
  out <- suppressWarnings(system2("mount", c("-t", "tmpfs", "-o", options, "tmpfs", shQuote(dir)),
                                  stdout = TRUE, stderr = TRUE))
  is.null(attr(out, "status"))
}

# A folder on a disk of `kb` kilobytes (a tmpfs), unmounted when the
# calling test ends; the test is skipped where one cannot be mounted
# (mounting needs root).
small_disk <- function(kb, env = parent.frame()) {
  skip_on_os(c("windows", "mac", "solaris"))
  dir <- tempfile("tarnwick-disk-")
  dir.create(dir)
  if (!mount_tmpfs(dir, sprintf("size=%dk", kb))) {
    unlink(dir, recursive = TRUE)
    skip("a small disk (tmpfs) cannot be mounted here")
  }
  do.call(on.exit, list(substitute({
    system2("umount", shQuote(d))
    unlink(d, recursive = TRUE)
  }, list(d = dir)), add = TRUE), envir = env)
  dir
}

# A folder that takes no new file, holding the files `files` (names and
# contents). Root writes into any folder whatever its mode, so for root it
# is a tmpfs remounted read-only (skipped where that cannot be mounted);
# otherwise a folder of mode 0555.
read_only_dir <- function(files = character(), env = parent.frame()) {
  fill <- function(dir) for (f in names(files)) writeLines(files[[f]], file.path(dir, f))
  if (identical(unname(Sys.info()[["effective_user"]]), "root")) {
    dir <- small_disk(256, env)
    fill(dir)
    out <- suppressWarnings(system2("mount", c("-o", "remount,ro", shQuote(dir)), stdout = TRUE,
                                    stderr = TRUE))
    if (!is.null(attr(out, "status"))) skip("the small disk cannot be made read-only here")
    return(dir)
  }
  dir <- scratch_dir(env)
  fill(dir)
  Sys.chmod(dir, "0555")
  do.call(on.exit, list(substitute(Sys.chmod(d, "0755"), list(d = dir)), add = TRUE),
          envir = env)
  dir
}

# A FIFO (named pipe) at `path`, or a skip where none can be made.
make_fifo <- function(path) {
  ok <- nzchar(Sys.which("mkfifo")) &&
    is.null(attr(suppressWarnings(system2("mkfifo", shQuote(path), stdout = TRUE, stderr = TRUE)),
                 "status"))
  if (!ok) skip("no FIFO can be made here")
  path
}

# A character device every Unix has.
a_device <- function() {
  if (!file.exists("/dev/null")) skip("no /dev/null here")
  "/dev/null"
}

# The files of a folder with their bytes, to compare before and after
# (of anything else, what it is: a FIFO is not opened).
snapshot <- function(dir) {
  files <- listing(dir)
  structure(lapply(file.path(dir, files), function(f) {
    regular <- tryCatch(is.character(TarnwickGeometry::check_input_file(f)),
                        tarnwick_error_file = function(e) FALSE)
    if (!regular) return(if (dir.exists(f)) "folder" else "not a regular file")
    readBin(f, "raw", file.size(f))
  }), names = files)
}
