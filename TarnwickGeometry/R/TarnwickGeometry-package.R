#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib TarnwickGeometry, .registration = TRUE
#' @importFrom Rcpp sourceCpp
## usethis namespace: end
NULL
