// Points and labels from R, checked once, for every routine that builds a
// shape: the points as a sequence for CGAL and each point's label in the
// tolerant label map.
#ifndef TARNWICK_INTAKE_H
#define TARNWICK_INTAKE_H

#include <Rcpp.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "alpha_shape.h"
#include "label_map.h"
#include "warning.h"

namespace tarnwick {

typedef LabelMap<Point> PointLabels;

inline const char* describe_non_finite(double v) {
  if (R_IsNA(v)) return "NA";
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "Inf" : "-Inf";
}

// Column j's x, y, z must be finite: CGAL's predicates are undefined on
// anything else, and with its assertions compiled out a NaN can kill the
// process.
inline void check_finite_point(const double* col, int j) {
  static const char* const axis[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(col[k])) {
      throw std::invalid_argument(tfm::format(
          "point %d (column %d of the point matrix) has a non-finite %s "
          "coordinate (%s); every coordinate must be a finite number",
          j + 1, j + 1, axis[k], describe_non_finite(col[k])));
    }
  }
}

// Reads every column's x, y, z in place (no per-point copy) and records its
// label. Non-finite values are refused here: CGAL's predicates are undefined
// on them, and with its assertions compiled out a NaN can kill the process.
// A column without a label (the label vector is shorter) warns and gets NA.
inline void intake(const Rcpp::NumericMatrix& points, const Rcpp::NumericVector& labels,
                   std::vector<Point>& seq, PointLabels& label_map) {
  const int nrow = points.nrow();
  const int ncol = points.ncol();
  if (ncol > 0 && nrow < 3) {
    throw Rcpp::index_out_of_bounds("Index out of bounds: [index=%i; extent=%i].", 2, nrow);
  }
  const double* data = REAL(points);
  const double* lab = REAL(labels);
  const R_xlen_t nlab = labels.size();

  seq.reserve(ncol);
  for (int j = 0; j < ncol; ++j) {
    const double* col = data + static_cast<R_xlen_t>(j) * nrow;
    check_finite_point(col, j);
    seq.push_back(Point(col[0], col[1], col[2]));

    double label = NA_REAL;
    if (j < nlab) {
      label = lab[j];
    } else {
      warning("subscript out of bounds (index %s >= vector size %s)", j, nlab);
    }
    label_map.record(seq.back(), label);
  }
}

// CGAL's exact fallback cannot take an infinite alpha: it kills the process
// as soon as a squared radius overflows the floating-point filter.
inline void check_alpha(double alpha) {
  if (std::isnan(alpha)) {
    throw std::invalid_argument(tfm::format(
        "alpha is %s; it must be a finite number (a squared radius)", describe_non_finite(alpha)));
  }
  if (std::isinf(alpha)) {
    throw std::invalid_argument(tfm::format(
        "alpha is %s; it must be a finite number (a squared radius). For the convex hull, "
        "use a value at least the largest squared circumradius, e.g. .Machine$double.xmax",
        describe_non_finite(alpha)));
  }
}

// The points alone, checked as intake() checks them, for routines that
// rebuild a shape without carrying labels.
inline void intake_points(const Rcpp::NumericMatrix& points, std::vector<Point>& seq) {
  const int nrow = points.nrow();
  const int ncol = points.ncol();
  if (nrow != 3) throw std::invalid_argument("the point matrix must have 3 rows (x, y, z)");
  const double* data = REAL(points);
  seq.reserve(ncol);
  for (int j = 0; j < ncol; ++j) {
    const double* col = data + static_cast<R_xlen_t>(j) * nrow;
    check_finite_point(col, j);
    seq.push_back(Point(col[0], col[1], col[2]));
  }
}

}  // namespace tarnwick

#endif
