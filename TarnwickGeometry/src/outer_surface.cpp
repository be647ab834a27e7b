// The outer boundary of an alpha shape: the regular facets whose exterior
// side is the outside itself, not a cavity. The outside is the piece of
// the complement of the interior cells that holds the infinite cells,
// joined through any facet between two cells that are not interior (a
// singular facet has no solid behind it and walls nothing off), as the
// alpha spectrum counts cavities.
#include "geometry.h"
#include "tarnwick/interrupt.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header
#include "tarnwick/delaunay.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

typedef tarnwick::Delaunay Triangulation;
using tarnwick::Cell_handle;
using tarnwick::Point;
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

// The vertex of the triangulation at p (null when p is none), located from
// `hint`, which is moved there.
Vertex_handle vertex_at(const Triangulation& tri, const Point& p, Cell_handle& hint) {
  Triangulation::Locate_type lt;
  int li, lj;
  hint = tri.locate(p, lt, li, lj, hint);
  return lt == Triangulation::VERTEX ? hint->vertex(li) : Vertex_handle();
}

// The neighbour of u at p (null when none is).
Vertex_handle neighbour_at(const Triangulation& tri, const Vertex_handle& u, const Point& p,
                           std::vector<Vertex_handle>& scratch) {
  scratch.clear();
  tri.finite_adjacent_vertices(u, std::back_inserter(scratch));
  for (const Vertex_handle& v : scratch) {
    if (v->point() == p) return v;
  }
  return Vertex_handle();
}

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

  // Each triangle's first corner is located (from the last one: the
  // triangles of a boundary come in the order of the cells, close
  // together), the other two are among its neighbours.
  const double* corners = REAL(triangles);
  auto corner = [corners](int f, int k) {
    const double* p = corners + 3 * (3 * static_cast<std::size_t>(f) + k);
    return Point(p[0], p[1], p[2]);
  };
  Cell_handle hint;
  std::vector<Vertex_handle> scratch;
  InterruptCheck interrupt(std::size_t(1) << 14);
  for (int f = 0; f < m; ++f) {
    interrupt();
    Vertex_handle u[3];
    u[0] = vertex_at(tri, corner(f, 0), hint);
    if (u[0] == Vertex_handle()) continue;
    u[1] = neighbour_at(tri, u[0], corner(f, 1), scratch);
    u[2] = neighbour_at(tri, u[0], corner(f, 2), scratch);
    Cell_handle c;
    int i, j, l;
    if (u[1] == Vertex_handle() || u[2] == Vertex_handle() || u[1] == u[2] ||
        !tri.is_facet(u[0], u[1], u[2], c, i, j, l)) {
      continue;
    }
    const Cell_handle n = c->neighbor(6 - i - j - l);
    out[f] = (interior(c) && outside(n)) || (interior(n) && outside(c));
  }
  return out;
}
