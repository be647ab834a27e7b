// Boundary surface of the 3-D alpha shape: point intake, CGAL's fixed-alpha
// shape, outward orientation of the boundary triangles, corner labels and
// the interior/exterior volumes. The pieces live in TarnwickGeometry's
// headers, which its own routines share.
#include "alpha_hull.h"

#include <stdexcept>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/intake.h"
#include "tarnwick/warning.h"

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
  using tarnwick::AlphaShape;
  std::vector<tarnwick::Point> seq;
  tarnwick::PointLabels label_map;
  tarnwick::intake(points, labels, seq, label_map);
  tarnwick::check_alpha(alpha);
  check_interrupt();

  AlphaShape shape(seq.begin(), seq.end(), alpha);
  // The points are in the triangulation now; the intake copy is not needed.
  std::vector<tarnwick::Point>().swap(seq);
  check_interrupt();

  std::vector<tarnwick::Facet> facets;
  tarnwick::boundary_facets(shape, facets);

  if (facets.empty()) {
    tarnwick::warning("No facets found in alpha shape");
    return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                              Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
  }
  const int m = tarnwick::triangle_count(facets);

  // The labels are looked up before the result is allocated, so that the
  // label map is gone by then: at 1e7 points it is over 600 MB.
  const tarnwick::VertexLabels corner_labels(shape, facets, label_map, NA_REAL);
  label_map.release();
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  tarnwick::write_triangles(shape, facets, corner_labels, REAL(vertices), REAL(vertex_labels));
  check_interrupt();

  if (volume) {
    const double exterior = tarnwick::summed_volume(shape, AlphaShape::EXTERIOR);
    const double interior = tarnwick::summed_volume(shape, AlphaShape::INTERIOR);
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }

  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}
