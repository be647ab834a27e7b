// Boundary surface of the 3-D alpha shape: point intake, the Delaunay
// triangulation ranked at alpha (the fixed-alpha shape's classification of
// the cells and facets, by the same exact predicates, without classifying
// every edge and vertex too), outward orientation of the boundary
// triangles, corner labels and the interior/exterior volumes. The pieces
// live in TarnwickGeometry's headers, which its own routines share.
#include "alpha_hull.h"

#include "tarnwick/hull.h"

namespace {

// Ctrl-C is honoured between phases (CGAL's construction itself cannot be
// stopped half-way). R's own check would longjmp over the C++ frames and
// skip their destructors, so Rcpp runs it inside R_ToplevelExec and turns a
// pending interrupt into an exception; the call entry releases everything
// on the way out and then hands the interrupt to R.
void check_interrupt() { Rcpp::checkUserInterrupt(); }

}  // namespace

Rcpp::List FAS_cpp_with_labels(Rcpp::NumericMatrix points, double alpha,
                               Rcpp::NumericVector labels, bool volume) {
  return tarnwick::alpha_hull_call(points, alpha, labels, volume, check_interrupt);
}
