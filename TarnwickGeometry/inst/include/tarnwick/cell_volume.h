// Volumes of the cells of an alpha shape, and their sums by classification.
// Pure CGAL and C++, no R. Build with -ffp-contract=off: every operation is
// rounded on its own, so the same cells in the same order give the same
// sums bit for bit.
#ifndef TARNWICK_CELL_VOLUME_H
#define TARNWICK_CELL_VOLUME_H

#include <cmath>
#include <iterator>
#include <vector>

#include "alpha_shape.h"

namespace tarnwick {

// |det(p1 - p0, p2 - p0, p3 - p0)| / 6, expanded along z.
inline double tetra_volume(const double (&p)[4][3]) {
  const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const double bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
  const double cx = p[3][0] - p[0][0], cy = p[3][1] - p[0][1], cz = p[3][2] - p[0][2];
  const double X = ax * by - ay * bx;
  const double Y = ax * cy - ay * cx;
  const double Z = bx * cy - by * cx;
  const double D = (X * cz - Y * bz) + Z * az;
  return std::fabs(D / 6.0);
}

// Volume of one cell, its vertices taken in index order. With coordinates
// around 1e150 and beyond the products overflow and the formula can meet
// Inf - Inf (NaN); such a cell is measured again on coordinates scaled by a
// power of two. That scaling is exact, so the rounding is that of the plain
// formula without overflow (barring underflow of tiny differences), and the
// result is Inf only when the volume itself does not fit a double.
template <class CellHandle>
double cell_volume(const CellHandle& c) {
  double p[4][3];
  for (int k = 0; k < 4; ++k) {
    const Point& q = c->vertex(k)->point();
    p[k][0] = q.x();
    p[k][1] = q.y();
    p[k][2] = q.z();
  }
  const double v = tetra_volume(p);
  if (std::isfinite(v)) return v;

  double big = 0.0;
  for (int k = 0; k < 4; ++k) {
    for (int d = 0; d < 3; ++d) big = std::fmax(big, std::fabs(p[k][d]));
  }
  int e = 0;
  std::frexp(big, &e);
  for (int k = 0; k < 4; ++k) {
    for (int d = 0; d < 3; ++d) p[k][d] = std::ldexp(p[k][d], -e);
  }
  return std::ldexp(tetra_volume(p), 3 * e);
}

struct AllCells {
  template <class CellHandle>
  bool operator()(const CellHandle&) const {
    return true;
  }
};

// Left-to-right sum of the volumes of the finite cells of one
// classification that `keep` accepts, in the shape's enumeration order.
template <class Keep>
double summed_volume(const AlphaShape& shape, AlphaShape::Classification_type type,
                     const Keep& keep) {
  std::vector<AlphaShape::Cell_handle> cells;
  shape.get_alpha_shape_cells(std::back_inserter(cells), type);
  double sum = 0.0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (keep(cells[k])) sum = sum + cell_volume(cells[k]);
  }
  return sum;
}

inline double summed_volume(const AlphaShape& shape, AlphaShape::Classification_type type) {
  return summed_volume(shape, type, AllCells());
}

}  // namespace tarnwick

#endif
