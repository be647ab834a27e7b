// Boundary surfaces at several alphas from one Delaunay triangulation,
// each cell and facet ranked once against the sorted alphas
// (ranked_boundary.h). `reference` builds CGAL's fixed-alpha shape on the
// same triangulation as well, which the tests hold the results to.
#include "geometry.h"
#include "ranked_boundary.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/intake.h"
#include "tarnwick/warning.h"

namespace {

using tarnwick::ranked::Candidate;
using tarnwick::ranked::Group;
using tarnwick::ranked::Rank;
using tarnwick::AlphaShape;
using tarnwick::Cell_handle;
using tarnwick::Facet;
using tarnwick::Point;
using tarnwick::Triangulation;

// Alphas per group, so that every rank fits (more alphas: more groups).
const std::size_t kGroup = 254;

Rcpp::List empty_hull() {
  return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                            Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
}

Rcpp::List hull(const std::vector<Facet>& faced, const tarnwick::VertexLabels& labels,
                bool volume, double exterior, double interior) {
  const int m = tarnwick::triangle_count(faced);
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  tarnwick::write_faced_triangles([](const Facet& f) { return f; }, faced, labels,
                                  REAL(vertices), REAL(vertex_labels));
  if (volume) {
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

// The shape at one alpha, the way the single call builds it: CGAL's
// fixed-alpha shape takes the triangulation out of `dt`, classifies every
// simplex and hands the triangulation back when done.
Rcpp::List shape_hull(Triangulation& dt, double alpha, const tarnwick::PointLabels& label_map,
                      bool volume) {
  AlphaShape shape(dt, alpha);
  struct GiveBack {
    Triangulation& dt;
    AlphaShape& shape;
    ~GiveBack() { dt.swap(shape); }
  } give_back{dt, shape};
  std::vector<Facet> facets;
  tarnwick::boundary_facets(shape, facets);
  if (facets.empty()) return empty_hull();
  const tarnwick::VertexLabels labels(shape, facets, label_map, NA_REAL);
  for (Facet& f : facets) f = tarnwick::facing(shape, f);
  const double exterior = volume ? tarnwick::summed_volume(shape, AlphaShape::EXTERIOR) : 0.0;
  const double interior = volume ? tarnwick::summed_volume(shape, AlphaShape::INTERIOR) : 0.0;
  return hull(facets, labels, volume, exterior, interior);
}

}  // namespace

Rcpp::List alpha_sweep(Rcpp::NumericMatrix points, Rcpp::NumericVector alphas,
                       Rcpp::NumericVector labels, bool volume, bool reference) {
  std::vector<Point> seq;
  tarnwick::PointLabels label_map;
  tarnwick::intake(points, labels, seq, label_map);
  for (R_xlen_t k = 0; k < alphas.size(); ++k) tarnwick::check_alpha(alphas[k]);
  Rcpp::checkUserInterrupt();

  Triangulation dt;
  dt.insert(seq.begin(), seq.end());
  std::vector<Point>().swap(seq);
  Rcpp::checkUserInterrupt();

  const R_xlen_t n = alphas.size();
  Rcpp::List out(n);
  // The reference classifies first: the sweep reads nothing the shape
  // writes, and the labels are still in the map.
  if (reference) {
    Rcpp::List shapes(n);
    for (R_xlen_t k = 0; k < n; ++k) {
      shapes[k] = shape_hull(dt, alphas[k], label_map, volume);
      Rcpp::checkUserInterrupt();
    }
    out.attr("reference") = shapes;
  }

  if (dt.dimension() != 3) {  // flat, collinear or tiny: no boundary at any alpha
    for (R_xlen_t k = 0; k < n; ++k) {
      tarnwick::warning("No facets found in alpha shape");
      out[k] = empty_hull();
    }
    return out;
  }

  std::vector<double> sorted(alphas.begin(), alphas.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<Rcpp::List> hulls(sorted.size());
  std::vector<Facet> faced;
  for (std::size_t g = 0; g < sorted.size(); g += kGroup) {
    const std::size_t m = std::min(kGroup, sorted.size() - g);
    const Group group(dt, &sorted[g], m, volume, [] { Rcpp::checkUserInterrupt(); });
    Rcpp::checkUserInterrupt();
    // One label per vertex of every facet the group reports: each is the
    // one the map gives that vertex, whichever alpha it is written for.
    std::vector<Facet> all;
    all.reserve(group.candidates().size());
    for (const Candidate& f : group.candidates()) all.push_back(Facet(f.c, f.i));
    const tarnwick::VertexLabels corner_labels(dt, all, label_map, NA_REAL);
    std::vector<Facet>().swap(all);
    for (std::size_t j = 0; j < m; ++j) {
      group.boundary(static_cast<Rank>(j), faced);
      if (!faced.empty()) {
        hulls[g + j] = hull(faced, corner_labels, volume, group.exterior(static_cast<Rank>(j)),
                            group.interior(static_cast<Rank>(j)));
      }
      Rcpp::checkUserInterrupt();
    }
  }
  for (R_xlen_t k = 0; k < n; ++k) {
    const std::size_t j =
        std::lower_bound(sorted.begin(), sorted.end(), alphas[k]) - sorted.begin();
    if (hulls[j].size() == 0) {
      tarnwick::warning("No facets found in alpha shape");
      out[k] = empty_hull();
    } else {
      out[k] = hulls[j];
    }
  }
  return out;
}
