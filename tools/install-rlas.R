# rlas (LAS and LAZ files, suggested) from CRAN into the given library,
# when it is not there yet and CRAN can be reached; without it the tests
# that need it are skipped, so a failure here is reported, not fatal.
# Warnings along the way (a mirror without PACKAGES.rds falls back to
# PACKAGES.gz) are only shown when the package did not install.
lib <- commandArgs(trailingOnly = TRUE)[1]
.libPaths(c(lib, .libPaths()))
if (!requireNamespace("rlas", quietly = TRUE)) {
  said <- character()
  tryCatch(withCallingHandlers(
    utils::install.packages("rlas", lib = lib, repos = "https://cloud.r-project.org", quiet = TRUE),
    warning = function(w) {
      said <<- c(said, conditionMessage(w))
      invokeRestart("muffleWarning")
    }), error = function(e) said <<- c(said, conditionMessage(e)))
  if (!requireNamespace("rlas", quietly = TRUE)) {
    message("rlas could not be installed from CRAN (", paste(said, collapse = "; "),
            "): the tests of LAS and LAZ files are skipped.")
  }
}
