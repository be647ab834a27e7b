# The checks of the paths read and written (R/paths.R, src/paths.cpp):
# what a path is, which file it is, and whether a folder takes a file.

fifo_in <- function(dir) {
  path <- file.path(dir, "pipe")
  made <- nzchar(Sys.which("mkfifo")) &&
    is.null(attr(suppressWarnings(system2("mkfifo", shQuote(path), stdout = TRUE, stderr = TRUE)),
                 "status"))
  if (made) path
}

test_that("an input must be a regular file; the refusal says what the path is", {
  dir <- scratch_dir()
  f <- file.path(dir, "in.ply")
  writeLines("ply", f)
  owd <- setwd(dir)
  on.exit(setwd(owd), add = TRUE)
  expect_identical(check_input_file(f), f)
  expect_identical(check_input_file("./in.ply"), f)
  fifo <- fifo_in(dir)
  cases <- list(missing = list(file.path(dir, "none.ply"), "there is no such file"),
                folder = list(dir, "it is a folder, not a file"),
                device = list("/dev/null", "it is a device, not a regular file"))
  if (!is.null(fifo)) cases$fifo <- list(fifo, "it is a FIFO (a named pipe), not a regular file")
  for (nm in names(cases)) {
    err <- expect_error(check_input_file(cases[[nm]][[1]], "points"), class = "tarnwick_error_file",
                        label = nm)
    expect_identical(conditionMessage(err),
                     sprintf("cannot read \"%s\": %s.", cases[[nm]][[1]], cases[[nm]][[2]]))
  }
  for (bad in list(NA_character_, "", 1, c("a", "b"), factor("a"), NULL)) {
    expect_error(check_input_file(bad, "points"), "`points` must be a single file path",
                 class = "tarnwick_error_argument")
  }
})

test_that("an output goes in a folder that exists, at a path that is nothing or a regular file, and leaves no trace", {
  dir <- scratch_dir()
  new <- file.path(dir, "out.PLY")
  expect_identical(check_output_file(new, ext = "ply"), new)
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), character())
  writeLines("old", new)
  file.symlink(new, file.path(dir, "link"))
  # A link is followed: the file it points to is the one written.
  expect_identical(check_output_file(file.path(dir, "link")), new)
  expect_identical(readLines(new), "old")
  missing <- file.path(dir, "no", "such")
  err <- expect_error(check_output_file(file.path(missing, "x.ply"), arg = "filename"),
                      class = "tarnwick_error_file")
  expect_match(conditionMessage(err), sprintf(
    "the folder \"%s\" does not exist. Create it first, e.g. dir.create(\"%s\", recursive = TRUE), or give another `filename`",
    missing, missing), fixed = TRUE)
  fifo <- fifo_in(dir)
  targets <- list(folder = list(dir, "it is a folder, not a file"),
                  device = list("/dev/null", "it is a device, not a regular file"))
  if (!is.null(fifo)) targets$fifo <- list(fifo, "it is a FIFO (a named pipe), not a regular file")
  for (nm in names(targets)) {
    err <- expect_error(check_output_file(targets[[nm]][[1]]), class = "tarnwick_error_file",
                        label = nm)
    expect_identical(conditionMessage(err),
                     sprintf("cannot write \"%s\": %s.", targets[[nm]][[1]], targets[[nm]][[2]]))
  }
  expect_error(check_output_file(file.path(dir, "out.stl"), ext = "ply", arg = "filename"),
               "`filename` must end in .ply", class = "tarnwick_error_argument")
  expect_error(check_output_file(new, inputs = 1), "`inputs` must be a character vector",
               class = "tarnwick_error_argument")
  expect_error(check_output_file(new, ext = c("a", "b")), "`ext` must be NULL or one extension",
               class = "tarnwick_error_argument")
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)),
                   sort(c("out.PLY", "link", if (!is.null(fifo)) "pipe")))
})

test_that("an output that is one of the inputs is refused, by any path to it", {
  dir <- scratch_dir()
  input <- file.path(dir, "in.ply")
  writeLines("the points", input)
  file.symlink(input, file.path(dir, "soft.ply"))
  file.link(input, file.path(dir, "hard.ply"))
  owd <- setwd(dir)
  on.exit(setwd(owd), add = TRUE)
  for (out in c(input, "in.ply", "./in.ply", "../", file.path(dir, "soft.ply"),
                file.path(dir, "hard.ply"))) {
    if (out == "../") out <- file.path("..", basename(dir), "in.ply")
    err <- expect_error(check_output_file(out, inputs = c(tempfile(), input)),
                        class = "tarnwick_error_file", label = out)
    expect_identical(conditionMessage(err), sprintf(
      "cannot write \"%s\": it is the input file \"%s\", which would be lost; give another `file`.",
      out, input))
    # The input named by another path to it, too.
    expect_error(check_output_file(input, inputs = out), "it is the input file",
                 class = "tarnwick_error_file", label = out)
  }
  other <- file.path(dir, "other.ply")
  writeLines("another file", other)
  expect_identical(check_output_file(other, inputs = c(input, NA, "", tempfile())), other)
  expect_identical(check_output_file(other, inputs = NULL), other)
  expect_identical(readLines(input), "the points")
})
