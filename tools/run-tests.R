# Runs the test suite against the package installed in .lib and ends with a
# line "N passed, M failed" (expectations; errors count as failures).
lib <- normalizePath(".lib")
.libPaths(c(lib, .libPaths()))
Sys.setenv(NOT_CRAN = "true")
library(testthat)
res <- testthat::test_dir("tests/testthat", package = "Tarnwick",
                          load_package = "installed", stop_on_failure = FALSE,
                          reporter = testthat::ProgressReporter$new(show_praise = FALSE))
df <- as.data.frame(res)
passed <- sum(df$passed)
failed <- sum(df$failed) + sum(df$error)
cat(sprintf("%d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0) 1 else 0)
