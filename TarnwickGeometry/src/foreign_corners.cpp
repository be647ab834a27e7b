// How many corners of a boundary differ from the input point their row
// names: the check behind Tarnwick's warning about labels, which reach the
// corners through a map that matches coordinates within 1e-9. One pass over
// the corners; the rows are in no particular order, so each corner's point
// is fetched a few corners ahead, which hides most of the memory latency
// of clouds of millions of points.
#include "geometry.h"
#include "tarnwick/interrupt.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace {

inline void fetch(const double* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace

double foreign_corners(Rcpp::NumericMatrix points, Rcpp::NumericMatrix vertices, SEXP rows) {
  if (points.nrow() != 3 || vertices.nrow() != 3 || XLENGTH(rows) != vertices.ncol()) {
    throw std::invalid_argument(
        "points and vertices must have 3 rows, and rows one number per vertex column");
  }
  const double* p = REAL(points);
  const double* v = REAL(vertices);
  const double* r = REAL(rows);
  const std::size_t n = static_cast<std::size_t>(points.ncol());
  const std::size_t k = static_cast<std::size_t>(vertices.ncol());
  const std::size_t ahead = 16;
  InterruptCheck interrupt;
  double foreign = 0;
  for (std::size_t j = 0; j < k; ++j) {
    if (j + ahead < k) {
      const double a = r[j + ahead];
      if (a >= 1 && a <= n) fetch(p + 3 * (static_cast<std::size_t>(a) - 1));
    }
    const double row = r[j];
    if (std::isnan(row)) continue;  // a corner without a row
    if (!(row >= 1 && row <= n && row == std::floor(row))) {
      throw std::invalid_argument(tfm::format(
          "rows[%.0f] is %g, which is not a column of points (1 to %.0f)", static_cast<double>(j + 1),
          row, static_cast<double>(n)));
    }
    const double* q = p + 3 * (static_cast<std::size_t>(row) - 1);
    const double* c = v + 3 * j;
    foreign += (q[0] != c[0]) | (q[1] != c[1]) | (q[2] != c[2]);
    interrupt();
  }
  return foreign;
}
