# Installs the peer package alphashape3d from CRAN into the bench-only
# library given as the argument, unless it is there already. Failure is
# reported, not fatal: the harness then skips that column.
lib <- commandArgs(trailingOnly = TRUE)[1]
if (!dir.exists(file.path(lib, "alphashape3d"))) {
  options(rgl.useNULL = TRUE)
  ok <- tryCatch({
    utils::install.packages("alphashape3d", lib = lib, repos = "https://cloud.r-project.org",
                            quiet = TRUE)
    dir.exists(file.path(lib, "alphashape3d"))
  }, error = function(e) FALSE, warning = function(w) FALSE)
  if (!ok) message("alphashape3d could not be installed into ", lib, "; the bench skips it")
}
