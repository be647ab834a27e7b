// Points and labels from R, checked once, for every routine that builds a
// shape: the point matrix read in place as a range of CGAL points, with
// the checks and warnings every routine gives alike.
#ifndef TARNWICK_INTAKE_H
#define TARNWICK_INTAKE_H

#include <Rcpp.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "alpha_shape.h"
#include "label_map.h"
#include "points.h"
#include "warning.h"

namespace tarnwick {

inline const char* describe_non_finite(double v) {
  if (R_IsNA(v)) return "NA";
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "Inf" : "-Inf";
}

// Column j's x, y, z must be finite: CGAL's predicates are undefined on
// anything else, and with its assertions compiled out a NaN can kill the
// process.
inline void check_finite_point(const double* col, R_xlen_t j) {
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

// The single call's intake: a matrix with columns must have at least
// three rows; every column's x, y, z must be finite; a column without a
// label (the label vector is shorter) warns, in column order, and its
// points will get NA as label. The checks and warnings come column by
// column, as the columns are read.
inline PointColumns intake(const Rcpp::NumericMatrix& points, const Rcpp::NumericVector& labels) {
  const int nrow = points.nrow();
  const int ncol = points.ncol();
  if (ncol > 0 && nrow < 3) {
    throw Rcpp::index_out_of_bounds("Index out of bounds: [index=%i; extent=%i].", 2, nrow);
  }
  const double* data = REAL(points);
  const R_xlen_t nlab = labels.size();
  for (int j = 0; j < ncol; ++j) {
    check_finite_point(data + static_cast<R_xlen_t>(j) * nrow, j);
    if (j >= nlab) warning("subscript out of bounds (index %s >= vector size %s)", j, nlab);
  }
  return PointColumns(data, static_cast<std::size_t>(nrow), static_cast<std::size_t>(ncol));
}

// The labels of the intake's points: the label vector's, NA past its end.
inline PointLabels<Point> point_labels(const PointColumns& cols,
                                       const Rcpp::NumericVector& labels) {
  return PointLabels<Point>(cols.data(), cols.nrow(), cols.size(), REAL(labels),
                            static_cast<std::size_t>(labels.size()), NA_REAL);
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

// The points of a 3-row matrix, checked as intake() checks them, for
// routines that take points without labels.
inline PointColumns intake_points(const Rcpp::NumericMatrix& points) {
  const int nrow = points.nrow();
  const int ncol = points.ncol();
  if (nrow != 3) throw std::invalid_argument("the point matrix must have 3 rows (x, y, z)");
  const double* data = REAL(points);
  for (int j = 0; j < ncol; ++j) check_finite_point(data + 3 * static_cast<R_xlen_t>(j), j);
  return PointColumns(data, 3, static_cast<std::size_t>(ncol));
}

// The same points as a sequence of their own.
inline void intake_points(const Rcpp::NumericMatrix& points, std::vector<Point>& seq) {
  const PointColumns cols = intake_points(points);
  seq.assign(cols.begin(), cols.end());
}

}  // namespace tarnwick

#endif
