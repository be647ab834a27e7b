// Boundary surfaces at several alphas from one Delaunay triangulation,
// each cell and facet ranked once against the sorted alphas
// (ranked_boundary.h). `reference` adds the single call's results on
// CGAL's fixed-alpha shape (reference.cpp), which the tests hold the
// sweep's to.
#include "geometry.h"
#include "reference.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tarnwick/boundary.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"
#include "tarnwick/warning.h"

namespace {

using tarnwick::ranked::Candidate;
using tarnwick::ranked::Group;
using tarnwick::ranked::kGroup;
using tarnwick::ranked::Rank;
using tarnwick::Delaunay;
using tarnwick::Facet;
using tarnwick::Point;

Rcpp::List hull(const std::vector<Facet>& faced, const tarnwick::VertexLabels& labels,
                bool volume, double exterior, double interior) {
  const int m = tarnwick::triangle_count(faced);
  Rcpp::NumericMatrix vertices(Rcpp::no_init(3, 3 * m));
  Rcpp::NumericVector vertex_labels(Rcpp::no_init(3 * m));
  tarnwick::write_faced_triangles(faced, labels, REAL(vertices), REAL(vertex_labels));
  if (volume) tarnwick::set_volume(vertices, exterior, interior);
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

}  // namespace

Rcpp::List alpha_sweep(Rcpp::NumericMatrix points, Rcpp::NumericVector alphas,
                       Rcpp::NumericVector labels, bool volume, bool reference) {
  const tarnwick::PointColumns columns = tarnwick::intake(points, labels);
  for (R_xlen_t k = 0; k < alphas.size(); ++k) tarnwick::check_alpha(alphas[k]);
  Rcpp::checkUserInterrupt();

  const R_xlen_t n = alphas.size();
  Rcpp::List out(n);
  // The reference builds the fixed-alpha shape at each alpha on a
  // triangulation of its own, as the single call once did.
  if (reference) {
    std::vector<Point> seq;
    tarnwick::LabelMap<Point> map;
    reference_intake(columns, labels, seq, map);
    Rcpp::List shapes(n);
    for (R_xlen_t k = 0; k < n; ++k) {
      Rcpp::List r = reference_hull(seq, map, alphas[k], volume);
      shapes[k] = r.size() ? r : tarnwick::empty_hull();
      Rcpp::checkUserInterrupt();
    }
    out.attr("reference") = shapes;
  }

  Delaunay dt;
  dt.insert(columns.begin(), columns.end());
  Rcpp::checkUserInterrupt();

  if (dt.dimension() != 3) {  // flat, collinear or tiny: no boundary at any alpha
    for (R_xlen_t k = 0; k < n; ++k) {
      tarnwick::warning("No facets found in alpha shape");
      out[k] = tarnwick::empty_hull();
    }
    return out;
  }

  const tarnwick::PointLabels<Point> label_map = tarnwick::point_labels(columns, labels);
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
      out[k] = tarnwick::empty_hull();
    } else {
      out[k] = hulls[j];
    }
  }
  return out;
}
