// How many corners of a boundary differ from the input point their row
// names: the check behind Tarnwick's warning about labels, which reach the
// corners through a map that matches coordinates within 1e-9. One pass over
// the corners, in blocks on threads (threads.h); the rows are in no
// particular order, so each corner's point is fetched a few corners ahead,
// which hides most of the memory latency of clouds of millions of points.
#include "geometry.h"
#include "threads.h"

#include <algorithm>
#include <vector>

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

namespace {

// The corners [first, end): how many differ from the point of their row.
double count_foreign(const double* p, std::size_t n, const double* v, const double* r,
                     std::size_t first, std::size_t end) {
  const std::size_t ahead = 16;
  double foreign = 0;
  for (std::size_t j = first; j < end; ++j) {
    if (j + ahead < end) {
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
  }
  return foreign;
}

}  // namespace

double foreign_corners(Rcpp::NumericMatrix points, Rcpp::NumericMatrix vertices, SEXP rows,
                       const ThreadOptions& options) {
  if (points.nrow() != 3 || vertices.nrow() != 3 || XLENGTH(rows) != vertices.ncol()) {
    throw std::invalid_argument(
        "points and vertices must have 3 rows, and rows one number per vertex column");
  }
  const double* p = REAL(points);
  const double* v = REAL(vertices);
  const double* r = REAL(rows);
  const std::size_t n = static_cast<std::size_t>(points.ncol());
  const std::size_t k = static_cast<std::size_t>(vertices.ncol());
  // Blocks of corners on the threads (a count is exact in any order); a
  // boundary of one block is counted here, where a run would cost more
  // than the count.
  const std::size_t block = std::size_t(1) << 18;
  const std::size_t blocks = (k + block - 1) / block;
  if (blocks <= 1) return count_foreign(p, n, v, r, 0, k);
  std::vector<double> foreign(blocks, 0.0);
  threads::Runner runner(options.threads, options.progress,
                         threads::Hook{options.hook_phase, options.hook_after});
  runner.run(blocks, [&](std::size_t b, const threads::Stop&) {
    foreign[b] = count_foreign(p, n, v, r, b * block, std::min(k, (b + 1) * block));
  }, [](std::size_t) {});
  double sum = 0;
  for (std::size_t b = 0; b < blocks; ++b) sum += foreign[b];
  return sum;
}
