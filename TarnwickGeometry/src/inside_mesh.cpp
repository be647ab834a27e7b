// Point-in-solid queries against a closed triangle surface (a watertight
// wrap, the outer boundary of an alpha shape): a ray from the query
// crosses the surface an odd number of times exactly when the query is
// inside. CGAL's ray cast decides each crossing with exact predicates and
// casts another ray whenever one meets an edge or a vertex, as its
// Side_of_triangle_mesh does on a face graph; here the triangles are a
// plain list, which needs neither a manifold surface nor a consistent
// orientation (a parity does not see either).
#include "geometry.h"
#include "tarnwick/interrupt.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Polygon_mesh_processing/internal/Side_of_triangle_mesh/Point_inside_vertical_ray_cast.h>

namespace {

using tarnwick::K;
using tarnwick::Point;
typedef K::Triangle_3 Triangle;
typedef std::vector<Triangle>::const_iterator TriangleIterator;
typedef CGAL::AABB_triangle_primitive<K, TriangleIterator> Primitive;
typedef CGAL::AABB_traits<K, Primitive> Traits;
typedef CGAL::AABB_tree<Traits> Tree;

}  // namespace

Rcpp::LogicalVector inside_mesh(Rcpp::NumericMatrix xyz, SEXP it, Rcpp::NumericMatrix query) {
  const double* v = REAL(xyz);
  const std::size_t nv = static_cast<std::size_t>(xyz.ncol());
  std::vector<Triangle> triangles;
  auto point = [v](std::size_t j) { return Point(v[3 * j], v[3 * j + 1], v[3 * j + 2]); };
  for (std::size_t j = 0; j < 3 * nv; ++j) {
    if (!std::isfinite(v[j])) throw std::invalid_argument("the surface's vertices must be finite");
  }
  if (Rf_isNull(it)) {
    if (nv % 3 != 0) throw std::invalid_argument("a triangle soup has three columns per triangle");
    triangles.reserve(nv / 3);
    for (std::size_t f = 0; f < nv / 3; ++f) {
      triangles.push_back(Triangle(point(3 * f), point(3 * f + 1), point(3 * f + 2)));
    }
  } else {
    const int* t = INTEGER(it);
    const std::size_t m = static_cast<std::size_t>(XLENGTH(it)) / 3;
    triangles.reserve(m);
    for (std::size_t k = 0; k < 3 * m; ++k) {
      if (t[k] < 1 || static_cast<std::size_t>(t[k]) > nv) {
        throw std::invalid_argument("the triangles' vertex numbers must be from 1 to the vertices'");
      }
    }
    for (std::size_t f = 0; f < m; ++f) {
      triangles.push_back(Triangle(point(t[3 * f] - 1), point(t[3 * f + 1] - 1),
                                   point(t[3 * f + 2] - 1)));
    }
  }
  // A triangle without area has no side and would stop every ray that
  // meets it.
  for (const Triangle& tr : triangles) {
    if (tr.is_degenerate()) throw std::invalid_argument("the surface has a triangle without area");
  }

  const int q = query.ncol();
  const double* p = REAL(query);
  Rcpp::LogicalVector out(q, 0);
  std::vector<int> finite;
  finite.reserve(q);
  for (int j = 0; j < q; ++j) {
    const double* c = p + 3 * static_cast<std::size_t>(j);
    if (std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) {
      finite.push_back(j);
    } else {
      out[j] = NA_LOGICAL;
    }
  }
  if (triangles.empty() || finite.empty()) return out;
  Rcpp::checkUserInterrupt();
  Tree tree(triangles.begin(), triangles.end());
  tree.build();
  Rcpp::checkUserInterrupt();
  const CGAL::Bbox_3 box = tree.bbox();
  const CGAL::internal::Point_inside_vertical_ray_cast<K, Tree> side;
  InterruptCheck interrupt(std::size_t(1) << 12);
  for (const int j : finite) {
    const double* c = p + 3 * static_cast<std::size_t>(j);
    const bool in_box = c[0] >= box.xmin() && c[0] <= box.xmax() && c[1] >= box.ymin() &&
                        c[1] <= box.ymax() && c[2] >= box.zmin() && c[2] <= box.zmax();
    out[j] = in_box && side(Point(c[0], c[1], c[2]), tree) != CGAL::ON_UNBOUNDED_SIDE;
    interrupt();
  }
  return out;
}
