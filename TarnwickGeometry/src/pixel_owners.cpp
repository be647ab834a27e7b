// Which triangles of a projected soup can be seen at a given resolution:
// those nearest to the viewer at the centre of at least one pixel (a depth
// buffer over the pixel grid). A triangle that covers no pixel centre
// competes at the pixel of its centroid, with its mean depth, so that specks
// are not lost. Drawing only these, in depth order, paints every pixel as
// drawing them all would, at a fraction of the cost when there are more
// triangles than pixels.
#include "geometry.h"
#include "tarnwick/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

// The depth buffer takes 12 bytes a pixel: 1e8 pixels (10,000 x 10,000) are
// 1.2 GB, more than any screen or print needs.
const double max_pixels = 1e8;

Rcpp::IntegerVector pixel_owners(Rcpp::NumericMatrix screen, Rcpp::NumericVector window,
                                 Rcpp::IntegerVector pixels) {
  if (screen.nrow() != 3 || screen.ncol() % 3 != 0) {
    throw std::invalid_argument(tfm::format(
        "screen must have 3 rows (x, y, depth) and three columns per triangle, not %d x %d",
        screen.nrow(), screen.ncol()));
  }
  if (window.size() != 4 || pixels.size() != 2 || pixels[0] == NA_INTEGER ||
      pixels[1] == NA_INTEGER || pixels[0] < 1 || pixels[1] < 1 ||
      static_cast<double>(pixels[0]) * pixels[1] > max_pixels) {
    throw std::invalid_argument(tfm::format(
        "pixels must be two counts >= 1, at most %.0f pixels in all", max_pixels));
  }
  const int nx = pixels[0], ny = pixels[1];
  const double sx = nx / (window[1] - window[0]), sy = ny / (window[3] - window[2]);
  const double x0 = window[0], y0 = window[2];
  // A pixel must have a finite, non-zero size on the screen (an infinite
  // window maps everything to one pixel, or to none).
  if (!std::isfinite(x0) || !std::isfinite(y0) || !(sx > 0) || !(sy > 0) ||
      !std::isfinite(sx) || !std::isfinite(sy)) {
    throw std::invalid_argument(
        "window must be (x0, x1, y0, y1), finite, with x0 < x1 and y0 < y1, and a pixel of it "
        "a finite non-zero size");
  }
  const std::size_t m = screen.ncol() / 3;
  const double* s = REAL(screen);
  const double far = -std::numeric_limits<double>::infinity();
  std::vector<double> depth(static_cast<std::size_t>(nx) * ny, far);
  std::vector<int> owner(depth.size(), -1);

  auto offer = [&](int px, int py, double d, int t) {
    if (px < 0 || py < 0 || px >= nx || py >= ny) return;
    const std::size_t cell = static_cast<std::size_t>(py) * nx + px;
    if (d > depth[cell]) {
      depth[cell] = d;
      owner[cell] = t;
    }
  };

  // A big triangle tests many pixel centres: the interrupt check counts
  // those tests.
  InterruptCheck interrupt;
  // Pixel index ranges are clamped as doubles before they become ints: a
  // corner far off the window is far beyond what an int holds.
  auto first_in = [](double lo, int n) {
    return static_cast<int>(std::min(std::max(std::ceil(lo - 0.5), 0.0), static_cast<double>(n)));
  };
  auto last_in = [](double hi, int n) {
    return static_cast<int>(std::max(std::min(std::floor(hi - 0.5), n - 1.0), -1.0));
  };
  for (std::size_t t = 0; t < m; ++t) {
    const double* p = s + 9 * t;
    // Corners in pixel units; pixel (i, j) has its centre at (i + 0.5, j + 0.5).
    const double ax = (p[0] - x0) * sx, ay = (p[1] - y0) * sy, az = p[2];
    const double bx = (p[3] - x0) * sx, by = (p[4] - y0) * sy, bz = p[5];
    const double cx = (p[6] - x0) * sx, cy = (p[7] - y0) * sy, cz = p[8];
    // A triangle with a corner that is not a finite point owns no pixel.
    const double all[9] = {ax, ay, az, bx, by, bz, cx, cy, cz};
    if (!std::all_of(all, all + 9, [](double v) { return std::isfinite(v); })) continue;
    // A triangle so much larger than the window that its area overflows is
    // tested on its corners scaled by a power of two, which the weights
    // below do not depend on.
    double k = 1;
    if (!std::isfinite((bx - ax) * (cy - ay) - (by - ay) * (cx - ax))) {
      int e = 0;
      std::frexp(std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by),
                           std::fabs(cx), std::fabs(cy)}), &e);
      k = std::ldexp(1.0, -e);
    }
    const double kax = ax * k, kay = ay * k, kbx = bx * k, kby = by * k, kcx = cx * k,
                 kcy = cy * k;
    const double area = (kbx - kax) * (kcy - kay) - (kby - kay) * (kcx - kax);
    const int i0 = first_in(std::min({ax, bx, cx}), nx);
    const int i1 = last_in(std::max({ax, bx, cx}), nx);
    const int j0 = first_in(std::min({ay, by, cy}), ny);
    const int j1 = last_in(std::max({ay, by, cy}), ny);
    interrupt();
    bool covered = false;
    if (area != 0 && std::isfinite(area)) {
      const double inv = 1 / area;
      for (int j = j0; j <= j1; ++j) {
        const double qy = (j + 0.5) * k;
        interrupt(i1 >= i0 ? static_cast<std::size_t>(i1 - i0 + 1) : 0);
        for (int i = i0; i <= i1; ++i) {
          const double qx = (i + 0.5) * k;
          // Barycentric weights; a centre on an edge belongs to both sides.
          const double wa = ((kbx - qx) * (kcy - qy) - (kby - qy) * (kcx - qx)) * inv;
          const double wb = ((kcx - qx) * (kay - qy) - (kcy - qy) * (kax - qx)) * inv;
          const double wc = 1 - wa - wb;
          if (wa < 0 || wb < 0 || wc < 0) continue;
          covered = true;
          offer(i, j, wa * az + wb * bz + wc * cz, static_cast<int>(t));
        }
      }
    }
    if (!covered) {
      const double i = std::floor((ax + bx + cx) / 3);
      const double j = std::floor((ay + by + cy) / 3);
      if (i >= 0 && i < nx && j >= 0 && j < ny) {
        offer(static_cast<int>(i), static_cast<int>(j), (az + bz + cz) / 3, static_cast<int>(t));
      }
    }
  }

  std::vector<char> seen(m, 0);
  for (std::size_t c = 0; c < owner.size(); ++c) {
    if (owner[c] >= 0) seen[owner[c]] = 1;
  }
  Rcpp::IntegerVector out(std::count(seen.begin(), seen.end(), 1));
  int k = 0;
  for (std::size_t t = 0; t < m; ++t) {
    if (seen[t]) out[k++] = static_cast<int>(t) + 1;
  }
  return out;
}
