// The outer boundary of an alpha shape: the regular facets whose exterior
// side is the outside itself, not a cavity. The outside is the piece of
// the complement of the interior cells that holds the infinite cells,
// joined through any facet between two cells that are not interior (a
// singular facet has no solid behind it and walls nothing off), as the
// alpha spectrum counts cavities.
#include "geometry.h"
#include "interrupts.h"
#include "point_hash.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header
#include "tarnwick/delaunay.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

typedef tarnwick::Delaunay Triangulation;
using tarnwick::Cell_handle;
using tarnwick::Vertex_handle;

// A cell's rank after rank_cells() with one alpha: 0 interior, 1 exterior,
// kNever infinite; the flood below marks the outside's cells.
const tarnwick::ranked::Rank kOutside = 2;

inline bool interior(const Cell_handle& c) { return tarnwick::rank(*c) == 0; }
inline bool outside(const Cell_handle& c) { return tarnwick::rank(*c) == kOutside; }

// Marks every cell of the outside: from the infinite cells, through the
// facets between cells that are not interior.
void flood_outside(Triangulation& tri) {
  std::vector<Cell_handle> stack;
  std::vector<Cell_handle> start;
  tri.incident_cells(tri.infinite_vertex(), std::back_inserter(start));
  for (const Cell_handle& c : start) {
    tarnwick::set_rank(*c, kOutside);
    stack.push_back(c);
  }
  InterruptCheck interrupt;
  while (!stack.empty()) {
    const Cell_handle c = stack.back();
    stack.pop_back();
    for (int i = 0; i < 4; ++i) {
      const Cell_handle n = c->neighbor(i);
      if (interior(n) || outside(n)) continue;
      tarnwick::set_rank(*n, kOutside);
      stack.push_back(n);
    }
    interrupt();
  }
}

struct Coordinates {
  double x, y, z;
  bool operator==(const Coordinates& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CoordinatesHash {
  std::size_t operator()(const Coordinates& p) const {
    return static_cast<std::size_t>(point_hash::of(p.x, p.y, p.z));
  }
};

}  // namespace

Rcpp::LogicalVector outer_triangles(Rcpp::NumericMatrix points, double alpha,
                                    Rcpp::NumericMatrix triangles) {
  if (triangles.ncol() % 3 != 0) {
    throw std::invalid_argument(tfm::format(
        "a triangle soup has three columns per triangle; %d is not a multiple of 3",
        triangles.ncol()));
  }
  const int m = triangles.ncol() / 3;
  const tarnwick::PointColumns columns = tarnwick::intake_points(points);
  tarnwick::check_alpha(alpha);
  Rcpp::LogicalVector out(m, NA_LOGICAL);
  Rcpp::checkUserInterrupt();
  // The triangulation the single call builds: the same insertion of the
  // same sequence, its cells classified by the same exact predicate.
  Triangulation tri;
  tri.insert(columns.begin(), columns.end());
  Rcpp::checkUserInterrupt();
  if (tri.dimension() != 3 || m == 0) return out;
  tarnwick::ranked::rank_cells(tri, &alpha, 1, nullptr, nullptr);
  Rcpp::checkUserInterrupt();
  flood_outside(tri);
  Rcpp::checkUserInterrupt();

  std::unordered_map<Coordinates, Vertex_handle, CoordinatesHash> vertex;
  vertex.reserve(tri.number_of_vertices());
  for (Triangulation::Finite_vertices_iterator v = tri.finite_vertices_begin();
       v != tri.finite_vertices_end(); ++v) {
    vertex.emplace(Coordinates{v->point().x(), v->point().y(), v->point().z()}, v);
  }
  const double* corners = REAL(triangles);
  InterruptCheck interrupt(std::size_t(1) << 14);
  for (int f = 0; f < m; ++f) {
    Vertex_handle u[3];
    bool known = true;
    for (int k = 0; k < 3 && known; ++k) {
      const double* p = corners + 3 * (3 * static_cast<std::size_t>(f) + k);
      const auto found = vertex.find(Coordinates{p[0], p[1], p[2]});
      known = found != vertex.end();
      if (known) u[k] = found->second;
    }
    Cell_handle c;
    int i, j, l;
    if (!known || u[0] == u[1] || u[1] == u[2] || u[0] == u[2]) continue;
    if (!tri.is_facet(u[0], u[1], u[2], c, i, j, l)) continue;
    const Cell_handle n = c->neighbor(6 - i - j - l);
    out[f] = (interior(c) && outside(n)) || (interior(n) && outside(c));
    interrupt();
  }
  return out;
}
