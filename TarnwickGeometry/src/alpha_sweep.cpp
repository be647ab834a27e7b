// Boundary surfaces at several alphas from one Delaunay triangulation. Each
// alpha classifies the triangulation with the same fixed-alpha shape,
// boundary facets and output helpers as the single call, so each result
// holds the same triangles, labels and volumes.
#include "geometry.h"

#include <stdexcept>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/intake.h"
#include "tarnwick/warning.h"

namespace {

// The shape at one alpha. It takes the triangulation out of `dt`,
// classifies every simplex afresh (every status is set, none kept from an
// earlier alpha) and hands the triangulation back when done.
Rcpp::List one_hull(tarnwick::Triangulation& dt, double alpha,
                    const tarnwick::PointLabels& label_map, bool volume) {
  using tarnwick::AlphaShape;
  AlphaShape shape(dt, alpha);
  struct GiveBack {
    tarnwick::Triangulation& dt;
    AlphaShape& shape;
    ~GiveBack() { dt.swap(shape); }
  } give_back{dt, shape};
  std::vector<tarnwick::Facet> facets;
  tarnwick::boundary_facets(shape, facets);
  if (facets.empty()) {
    tarnwick::warning("No facets found in alpha shape");
    return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                              Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
  }
  const int m = tarnwick::triangle_count(facets);
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  tarnwick::write_triangles(shape, facets, label_map, NA_REAL, REAL(vertices),
                            REAL(vertex_labels));
  if (volume) {
    const double exterior = tarnwick::summed_volume(shape, AlphaShape::EXTERIOR);
    const double interior = tarnwick::summed_volume(shape, AlphaShape::INTERIOR);
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

}  // namespace

Rcpp::List alpha_sweep(Rcpp::NumericMatrix points, Rcpp::NumericVector alphas,
                       Rcpp::NumericVector labels, bool volume) {
  std::vector<tarnwick::Point> seq;
  tarnwick::PointLabels label_map;
  tarnwick::intake(points, labels, seq, label_map);
  for (R_xlen_t k = 0; k < alphas.size(); ++k) tarnwick::check_alpha(alphas[k]);
  Rcpp::checkUserInterrupt();

  tarnwick::Triangulation dt;
  dt.insert(seq.begin(), seq.end());
  std::vector<tarnwick::Point>().swap(seq);
  Rcpp::checkUserInterrupt();

  const R_xlen_t n = alphas.size();
  Rcpp::List out(n);
  for (R_xlen_t k = 0; k < n; ++k) {
    out[k] = one_hull(dt, alphas[k], label_map, volume);
    Rcpp::checkUserInterrupt();
  }
  return out;
}
