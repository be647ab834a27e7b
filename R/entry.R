# The one native routine, with its four arguments in order: point matrix
# (3 x n, one point per column), alpha, labels, volume flag.
fas_cpp_with_labels <- function(points, alpha, labels, volume) {
  .Call(`_Tarnwick_FAS_cpp_with_labels`, points, alpha, labels, volume)
}
