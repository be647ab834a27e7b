#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib Tarnwick, .registration = TRUE
#' @importFrom Rcpp sourceCpp
## usethis namespace: end
NULL
