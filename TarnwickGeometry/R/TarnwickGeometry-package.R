#' @section Errors:
#' Every exported function checks its arguments before any native work and
#' refuses what it cannot take with a condition of class
#' `tarnwick_error_argument` (as 'Tarnwick' does), whose message says what
#' to change; the native routines refuse anything else on their own.
#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib TarnwickGeometry, .registration = TRUE
#' @importFrom Rcpp sourceCpp
#' @importFrom RcppParallel RcppParallelLibs
## usethis namespace: end
NULL
