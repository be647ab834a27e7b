# Runs the test suites of both packages, TarnwickGeometry's then Tarnwick's,
# against the packages installed in a library folder (default .lib; or
# --lib=PATH), and ends with one line "N passed, M failed" over both
# (expectations; errors count as failures).
args <- commandArgs(trailingOnly = TRUE)
lib_arg <- grep("^--lib=", args, value = TRUE)
lib <- normalizePath(if (length(lib_arg)) sub("^--lib=", "", lib_arg[1]) else ".lib")
.libPaths(c(lib, .libPaths()))
Sys.setenv(NOT_CRAN = "true")
library(testthat)
suites <- c(TarnwickGeometry = "TarnwickGeometry/tests/testthat", Tarnwick = "tests/testthat")
passed <- 0
failed <- 0
for (pkg in names(suites)) {
  cat(sprintf("\n== %s ==\n", pkg))
  res <- testthat::test_dir(suites[[pkg]], package = pkg, load_package = "installed",
                            stop_on_failure = FALSE,
                            reporter = testthat::ProgressReporter$new(show_praise = FALSE))
  df <- as.data.frame(res)
  passed <- passed + sum(df$passed)
  failed <- failed + sum(df$failed) + sum(df$error)
}
cat(sprintf("%d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0) 1 else 0)
