// Nearest-neighbour distances of a point cloud from its Delaunay
// triangulation: a point's nearest neighbour is joined to it by a Delaunay
// edge, so one pass over the edges finds every one.
#include "geometry.h"
#include "tarnwick/interrupt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/intake.h"

#include <CGAL/Triangulation_vertex_base_with_info_3.h>

namespace {

using tarnwick::K;
typedef CGAL::Triangulation_vertex_base_with_info_3<int, K> SVb;
typedef CGAL::Delaunay_triangulation_cell_base_3<K> SCb;
typedef CGAL::Triangulation_data_structure_3<SVb, SCb, CGAL::Sequential_tag> STds;
typedef CGAL::Delaunay_triangulation_3<K, STds> SDt;

// |p - q| where the squares of the differences neither overflow (around
// 1e154 and beyond) nor underflow (1e-154 and below): then the differences
// are scaled by the power of two of the largest before squaring, which is
// exact, and the length scaled back. Elsewhere it is the plain formula.
double distance(const tarnwick::Point& p, const tarnwick::Point& q) {
  double d[3] = {p.x() - q.x(), p.y() - q.y(), p.z() - q.z()};
  const double plain = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if ((plain >= 0x1p-960 && plain <= 0x1p960) || (d[0] == 0 && d[1] == 0 && d[2] == 0)) {
    return std::sqrt(plain);
  }
  double factor = 1;
  if (!std::isfinite(d[0] + d[1] + d[2])) {
    // Differences near the largest double: from halved coordinates.
    factor = 2;
    d[0] = 0.5 * p.x() - 0.5 * q.x();
    d[1] = 0.5 * p.y() - 0.5 * q.y();
    d[2] = 0.5 * p.z() - 0.5 * q.z();
  }
  const double big = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
  int e = 0;
  std::frexp(big, &e);
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double s = std::ldexp(d[k], -e);
    sum += s * s;
  }
  return std::ldexp(std::sqrt(sum), e) * factor;
}

}  // namespace

Rcpp::NumericVector point_spacing(Rcpp::NumericMatrix points) {
  std::vector<tarnwick::Point> seq;
  tarnwick::intake_points(points, seq);
  const int n = static_cast<int>(seq.size());
  Rcpp::NumericVector out(n, NA_REAL);
  if (n < 2) return out;

  std::vector<std::pair<tarnwick::Point, int> > indexed;
  indexed.reserve(n);
  for (int i = 0; i < n; ++i) indexed.push_back(std::make_pair(seq[i], i));
  std::vector<tarnwick::Point>().swap(seq);
  Rcpp::checkUserInterrupt();

  // Repeated points are inserted once: the others are found afterwards.
  SDt dt(indexed.begin(), indexed.end());
  Rcpp::checkUserInterrupt();

  std::vector<double> best(n, std::numeric_limits<double>::infinity());
  InterruptCheck interrupt;
  for (SDt::Finite_edges_iterator e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
    const SDt::Vertex_handle a = e->first->vertex(e->second);
    const SDt::Vertex_handle b = e->first->vertex(e->third);
    const double d = distance(a->point(), b->point());
    if (d < best[a->info()]) best[a->info()] = d;
    if (d < best[b->info()]) best[b->info()] = d;
    interrupt();
  }
  std::vector<char> present(n, 0);
  for (SDt::Finite_vertices_iterator v = dt.finite_vertices_begin(); v != dt.finite_vertices_end();
       ++v) {
    present[v->info()] = 1;
  }
  for (int i = 0; i < n; ++i) {
    if (present[i]) continue;
    SDt::Vertex_handle v;
    if (dt.is_vertex(indexed[i].first, v)) best[v->info()] = 0;
    best[i] = 0;
  }
  double* o = REAL(out);
  for (int i = 0; i < n; ++i) o[i] = best[i];
  return out;
}
