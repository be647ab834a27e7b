# rlas (LAS and LAZ files, suggested) from CRAN into the given library,
# when it is not there yet and CRAN can be reached; without it the tests
# that need it are skipped, so a failure here is reported, not fatal.
lib <- commandArgs(trailingOnly = TRUE)[1]
.libPaths(c(lib, .libPaths()))
if (!requireNamespace("rlas", quietly = TRUE)) {
  ok <- tryCatch({
    utils::install.packages("rlas", lib = lib, repos = "https://cloud.r-project.org", quiet = TRUE)
    requireNamespace("rlas", quietly = TRUE)
  }, error = function(e) FALSE, warning = function(w) FALSE)
  if (!isTRUE(ok)) message("rlas could not be installed from CRAN: the tests of LAS and LAZ files are skipped.")
}
