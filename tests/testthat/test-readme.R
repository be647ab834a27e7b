# Every R block of the README runs as written: pasted in order into a fresh
# R session, in an empty working directory, without an error.

readme_blocks <- function(path) {
  lines <- readLines(path, warn = FALSE)
  open <- grep("^```r\\s*$", lines)
  close <- grep("^```\\s*$", lines)
  lapply(open, function(o) {
    end <- close[close > o][1]
    paste(lines[seq(o + 1L, end - 1L)], collapse = "\n")
  })
}

test_that("the README's R blocks run as written", {
  skip_on_cran()
  skip_if_not_installed("callr")
  skip_if_not_installed("future")
  skip_if_not_installed("progressr")
  path <- test_path("..", "..", "README.md")
  skip_if_not(file.exists(path), "the README is not beside the tests (an installed check)")
  blocks <- readme_blocks(path)
  expect_gt(length(blocks), 5L)
  dir <- tempfile("readme-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  failed <- callr::r(function(blocks, dir) {
    setwd(dir)
    grDevices::pdf(NULL)
    for (i in seq_along(blocks)) {
      err <- tryCatch({
        suppressMessages(suppressWarnings(eval(parse(text = blocks[[i]]), envir = globalenv())))
        NULL
      }, error = function(e) conditionMessage(e))
      if (!is.null(err)) return(sprintf("block %d:\n%s\nfailed: %s", i, blocks[[i]], err))
    }
    NULL
  }, args = list(blocks, dir), libpath = .libPaths())
  expect_null(failed)
  # The files it writes land in the working directory given.
  expect_true(all(c("torus.ply", "torus.stl", "crowns.ply") %in% list.files(dir)))
})
