// The computation behind the package's one .Call routine.
#ifndef TARNWICK_ALPHA_HULL_H
#define TARNWICK_ALPHA_HULL_H

#include <Rcpp.h>

// Boundary triangles of the alpha shape of the points (one per column, rows
// 1-3 are x, y, z), outward-oriented, with each corner's label and, when
// `volume` is true, the interior and exterior volumes as the "volume"
// attribute of the `vertices` matrix.
Rcpp::List FAS_cpp_with_labels(Rcpp::NumericMatrix points, double alpha,
                               Rcpp::NumericVector labels, bool volume);

#endif
