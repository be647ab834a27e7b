// Boundary surfaces of many groups of points in one call: each group's
// columns go through the single call's computation (hull.h) on their own,
// so each result is the one Tarnwick's routine gives on that group alone.
// One call for a batch of groups saves the R-level work of a call per
// group, which for groups of a few hundred points costs as much as the
// geometry.
#include "geometry.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarnwick/boundary.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"

namespace {

// Ctrl-C between the phases of a group and between groups (see hull.h).
void check_interrupt() { Rcpp::checkUserInterrupt(); }

// The group's columns as the single call's `points`: its own matrix.
Rcpp::NumericMatrix group_points(const tarnwick::PointColumns& cols) {
  const int n = static_cast<int>(cols.size());
  Rcpp::NumericMatrix out(Rcpp::no_init(3, n));
  std::copy(cols.data(), cols.data() + 3 * cols.size(), REAL(out));
  return out;
}

// A group's record, laid out as the single call's hull: the corners, their
// labels, the volumes (NULL when not asked for, or without triangles), the
// alpha, the number of points and the points.
Rcpp::List group_hull(const tarnwick::PointColumns& cols, const double* labels, double alpha,
                      bool volume, bool& empty) {
  tarnwick::Surface s;
  empty = !tarnwick::hull_surface(cols, labels, cols.size(), alpha, volume, s, check_interrupt);
  Rcpp::List h = empty ? tarnwick::empty_hull() : tarnwick::hull_list(s, volume);
  Rcpp::NumericMatrix vertices = h["vertices"];
  SEXP vol = Rf_getAttrib(vertices, Rf_install("volume"));
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = h["vertex_labels"],
                            Rcpp::Named("volume") = vol,
                            Rcpp::Named("alpha") = alpha,
                            Rcpp::Named("n_points") = static_cast<int>(cols.size()),
                            Rcpp::Named("points") = group_points(cols));
}

}  // namespace

Rcpp::List alpha_hull_groups(Rcpp::NumericMatrix points, Rcpp::NumericVector labels,
                             Rcpp::NumericVector alphas, bool volume,
                             Rcpp::IntegerVector sizes) {
  const tarnwick::PointColumns all = tarnwick::intake_points(points);
  const R_xlen_t groups = sizes.size();
  if (static_cast<std::size_t>(labels.size()) != all.size()) {
    throw std::invalid_argument("`labels` must have one value per point (column)");
  }
  if (alphas.size() != groups) {
    throw std::invalid_argument("`alphas` must have one value per group");
  }
  std::size_t total = 0;
  for (R_xlen_t g = 0; g < groups; ++g) {
    if (sizes[g] == NA_INTEGER || sizes[g] < 0) {
      throw std::invalid_argument("the group sizes must be whole numbers >= 0");
    }
    total += static_cast<std::size_t>(sizes[g]);
    tarnwick::check_alpha(alphas[g]);
    if (alphas[g] < 0) throw std::invalid_argument("every alpha must be >= 0");
  }
  if (total != all.size()) {
    throw std::invalid_argument("the group sizes must add up to the number of points");
  }

  Rcpp::List out(groups);
  std::vector<int> empty;
  std::size_t first = 0;
  for (R_xlen_t g = 0; g < groups; ++g) {
    const std::size_t n = static_cast<std::size_t>(sizes[g]);
    const tarnwick::PointColumns cols(all.column(first), 3, n);
    bool none = false;
    try {
      out[g] = group_hull(cols, REAL(labels) + first, alphas[g], volume, none);
    } catch (const std::exception& e) {
      throw std::runtime_error(tfm::format("group %d: %s", g + 1, e.what()));
    }
    if (none) empty.push_back(static_cast<int>(g + 1));
    first += n;
  }
  // The groups without facets, for the caller to say once, not per group.
  out.attr("empty") = Rcpp::IntegerVector(empty.begin(), empty.end());
  return out;
}
