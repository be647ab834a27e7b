# A new folder for one test's files, removed when the calling test ends.
scratch_dir <- function(env = parent.frame()) {
  dir <- tempfile("tarnwick-test-")
  dir.create(dir)
  do.call(on.exit, list(substitute(unlink(d, recursive = TRUE), list(d = dir)), add = TRUE),
          envir = env)
  normalizePath(dir)
}
