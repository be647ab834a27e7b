// Point-in-shape queries against the alpha shape that Tarnwick's
// alpha_hull() builds from the same points and alpha: which queries lie in
// the closed region of the interior cells, how the boundary triangles are
// classified, and which connected interior region each query and each
// regular triangle belongs to.
#include "geometry.h"
#include "point_hash.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header
#include "tarnwick/delaunay.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <CGAL/Spatial_sort_traits_adapter_3.h>
#include <CGAL/spatial_sort.h>

namespace {

using tarnwick::AlphaShape;
using tarnwick::Point;
typedef tarnwick::Delaunay Triangulation;
typedef Triangulation::Cell_handle Cell_handle;
typedef Triangulation::Vertex_handle Vertex_handle;
typedef Triangulation::Facet Facet;
typedef Triangulation::Edge Edge;
typedef Triangulation::Locate_type Locate_type;

// The cell's class, as classify_cells() ranked it (rank 0: interior).
// Infinite cells are exterior.
inline bool interior(const Triangulation& tri, const Cell_handle& c) {
  return !tri.is_infinite(c) && tarnwick::rank(*c) == 0;
}

// What the alpha shape's construction records for the cells of the same
// triangulation: a finite cell is interior when its circumscribing
// sphere's squared radius is at most alpha, by the same exact predicate
// (rank_cells() with alpha alone: rank 0 interior, 1 not; it fetches each
// cell's vertices ahead, where waiting for them is most of the time).
// Queries need no more, facets are classified from their cells
// (facet_class()), and the alpha shape's own classification of every
// facet, edge and vertex costs about three times the triangulation itself.
void classify_cells(Triangulation& tri, double alpha) {
  tarnwick::ranked::rank_cells(tri, &alpha, 1, nullptr, nullptr);
}

// Open-addressing map from cell address to region number, sized once for
// all interior cells: one probe sequence per look-up and no allocation per
// cell, where the flood of a region touches every interior cell four times.
class CellNumbers {
 public:
  explicit CellNumbers(std::size_t cells) {
    std::size_t size = 16;
    while (size < 2 * cells + 2) size *= 2;
    keys_.assign(size, nullptr);
    values_.assign(size, 0);
  }
  // The slot of `key`: its own, or the empty one where it belongs.
  std::size_t slot(const void* key) const {
    const std::size_t mask = keys_.size() - 1;
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    std::size_t s = static_cast<std::size_t>(h) & mask;
    while (keys_[s] != nullptr && keys_[s] != key) s = (s + 1) & mask;
    return s;
  }
  int get(std::size_t s) const { return keys_[s] != nullptr ? values_[s] : 0; }
  void set(std::size_t s, const void* key, int value) {
    keys_[s] = key;
    values_[s] = value;
  }

 private:
  std::vector<const void*> keys_;
  std::vector<int> values_;
};

// A facet's class by the alpha shape's rule: interior between two interior
// cells, regular with one, and otherwise singular when it is in the alpha
// complex on its own (Gabriel, and its smallest circumscribing sphere's
// squared radius at most alpha), else exterior. Infinite facets are
// exterior.
AlphaShape::Classification_type facet_class(const Triangulation& tri, const Facet& f,
                                            double alpha) {
  const int in = interior(tri, f.first) + interior(tri, f.first->neighbor(f.second));
  if (in == 2) return AlphaShape::INTERIOR;
  if (in == 1) return AlphaShape::REGULAR;
  if (tri.is_infinite(f)) return AlphaShape::EXTERIOR;
  const Cell_handle c = f.first;
  const int i = f.second;
  const bool small =
      tri.geom_traits().compare_squared_radius_3_object()(
          c->vertex(Triangulation::vertex_triple_index(i, 0))->point(),
          c->vertex(Triangulation::vertex_triple_index(i, 1))->point(),
          c->vertex(Triangulation::vertex_triple_index(i, 2))->point(), alpha) != CGAL::POSITIVE;
  return small && tri.is_Gabriel(f) ? AlphaShape::SINGULAR : AlphaShape::EXTERIOR;
}

// Connected regions of interior cells, joined through the facets two
// interior cells share; numbered 1, 2, ... in the order they are first met.
// Only the regions asked for are flooded.
class Regions {
 public:
  explicit Regions(const Triangulation& shape) : shape_(shape), count_(0) {}

  int of(const Cell_handle& start) {
    if (!id_) {
      std::size_t cells = 0;
      for (Triangulation::Finite_cells_iterator c = shape_.finite_cells_begin();
           c != shape_.finite_cells_end(); ++c) {
        cells += interior(shape_, c);
      }
      id_.reset(new CellNumbers(cells));
    }
    std::size_t s = id_->slot(&*start);
    if (const int known = id_->get(s)) return known;
    const int r = ++count_;
    id_->set(s, &*start, r);
    std::vector<Cell_handle> stack(1, start);
    while (!stack.empty()) {
      const Cell_handle c = stack.back();
      stack.pop_back();
      for (int i = 0; i < 4; ++i) {
        const Cell_handle n = c->neighbor(i);
        if (!interior(shape_, n)) continue;
        s = id_->slot(&*n);
        if (id_->get(s)) continue;
        id_->set(s, &*n, r);
        stack.push_back(n);
      }
    }
    return r;
  }

 private:
  const Triangulation& shape_;
  std::unique_ptr<CellNumbers> id_;
  int count_;
};

// A located query's answer: the first interior cell whose closure holds it
// (null when none does); `cells` is scratch space. Locate returns the lowest-dimensional feature that
// contains the point, so the cells whose closure contains it are exactly the
// cells incident to that feature.
Cell_handle interior_cell(const Triangulation& shape, const Cell_handle& c, Locate_type lt, int li,
                          int lj, std::vector<Cell_handle>& cells) {
  switch (lt) {
    case Triangulation::CELL:
      return interior(shape, c) ? c : Cell_handle();
    case Triangulation::FACET: {
      if (interior(shape, c)) return c;
      const Cell_handle n = c->neighbor(li);
      return interior(shape, n) ? n : Cell_handle();
    }
    case Triangulation::EDGE: {
      Triangulation::Cell_circulator first = shape.incident_cells(Edge(c, li, lj)), it = first;
      do {
        if (interior(shape, it)) return it;
      } while (++it != first);
      return Cell_handle();
    }
    case Triangulation::VERTEX: {
      const Vertex_handle v = c->vertex(li);
      if (interior(shape, c)) return c;
      cells.clear();
      shape.incident_cells(v, std::back_inserter(cells));
      for (std::size_t k = 0; k < cells.size(); ++k) {
        if (interior(shape, cells[k])) return cells[k];
      }
      return Cell_handle();
    }
    default:  // outside the convex hull or the affine hull
      return Cell_handle();
  }
}

struct PointKey {
  double x, y, z;
  bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointKeyHash {
  std::size_t operator()(const PointKey& p) const {
    return static_cast<std::size_t>(point_hash::of(p.x, p.y, p.z));
  }
};

void read_matrix(SEXP x, const char* what, const double*& data, int& n) {
  if (Rf_isNull(x)) {
    data = nullptr;
    n = 0;
    return;
  }
  if (!Rf_isReal(x) || !Rf_isMatrix(x) || Rf_nrows(x) != 3) {
    throw std::invalid_argument(tfm::format("%s must be a double matrix with 3 rows", what));
  }
  data = REAL(x);
  n = Rf_ncols(x);
}

}  // namespace

Rcpp::List inside_shape(Rcpp::NumericMatrix points, double alpha, SEXP queries_sexp,
                        SEXP triangles_sexp, bool regions) {
  const double* queries;
  const double* corners;
  int q = 0, k = 0;
  read_matrix(queries_sexp, "query", queries, q);
  read_matrix(triangles_sexp, "triangles", corners, k);
  if (k % 3 != 0) {
    throw std::invalid_argument(tfm::format(
        "a triangle soup has three columns per triangle; %d is not a multiple of 3", k));
  }
  const int m = k / 3;

  const tarnwick::PointColumns columns = tarnwick::intake_points(points);
  tarnwick::check_alpha(alpha);
  Rcpp::checkUserInterrupt();
  // The triangulation the single call builds: the same insertion of the
  // same sequence.
  Triangulation tri;
  tri.insert(columns.begin(), columns.end());
  Rcpp::checkUserInterrupt();
  const bool solid = tri.dimension() == 3;
  if (solid) classify_cells(tri, alpha);
  Rcpp::checkUserInterrupt();
  Regions region_of(tri);

  Rcpp::List out;
  {
    // Only asked for without queries: the singular facets need a test each.
    const bool counts = queries == nullptr;
    double regular = counts ? 0 : NA_REAL, singular = counts ? 0 : NA_REAL;
    if (counts && solid) {
      for (Triangulation::Finite_facets_iterator f = tri.finite_facets_begin();
           f != tri.finite_facets_end(); ++f) {
        const AlphaShape::Classification_type type = facet_class(tri, *f, alpha);
        regular += type == AlphaShape::REGULAR;
        singular += type == AlphaShape::SINGULAR;
      }
    }
    out["regular"] = regular;
    out["singular"] = singular;
  }

  if (queries != nullptr) {
    Rcpp::LogicalVector inside(q, 0);
    Rcpp::IntegerVector region(regions ? q : 0, NA_INTEGER);
    // Finite queries in spatial order, so that each walk starts next to the
    // previous answer; non-finite ones answer NA and are never located.
    std::vector<std::size_t> order;
    order.reserve(q);
    for (int j = 0; j < q; ++j) {
      const double* p = queries + 3 * static_cast<std::size_t>(j);
      if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) {
        order.push_back(j);
      } else {
        inside[j] = NA_LOGICAL;
      }
    }
    if (solid && !order.empty()) {
      std::vector<Point> qp;
      qp.reserve(order.size());
      for (std::size_t j = 0; j < order.size(); ++j) {
        const double* p = queries + 3 * order[j];
        qp.push_back(Point(p[0], p[1], p[2]));
      }
      std::vector<std::ptrdiff_t> idx(order.size());
      std::iota(idx.begin(), idx.end(), std::ptrdiff_t(0));
      typedef CGAL::Spatial_sort_traits_adapter_3<tarnwick::K, const Point*> Sort_traits;
      CGAL::spatial_sort(idx.begin(), idx.end(), Sort_traits(qp.data()));
      Cell_handle hint;
      std::vector<Cell_handle> scratch;
      for (std::size_t s = 0; s < idx.size(); ++s) {
        if ((s & 0xffff) == 0xffff) Rcpp::checkUserInterrupt();
        Locate_type lt;
        int li, lj;
        const Cell_handle c = tri.locate(qp[idx[s]], lt, li, lj, hint);
        hint = c;
        const Cell_handle in = interior_cell(tri, c, lt, li, lj, scratch);
        if (in == Cell_handle()) continue;
        const std::size_t j = order[idx[s]];
        inside[j] = 1;
        if (regions) region[j] = region_of.of(in);
      }
    }
    out["inside"] = inside;
    if (regions) out["region"] = region;
  }

  if (corners != nullptr) {
    // Each corner back to its vertex by exact coordinates, then each
    // triangle to its facet.
    Rcpp::IntegerVector classification(m, NA_INTEGER);
    Rcpp::IntegerVector triangle_region(regions ? m : 0, NA_INTEGER);
    if (solid && m > 0) {
      const Triangulation& shape = tri;
      std::unordered_map<PointKey, Vertex_handle, PointKeyHash> vertex;
      vertex.reserve(shape.number_of_vertices());
      for (Triangulation::Finite_vertices_iterator v = shape.finite_vertices_begin();
           v != shape.finite_vertices_end(); ++v) {
        const Point& p = v->point();
        vertex.emplace(PointKey{p.x(), p.y(), p.z()}, v);
      }
      // Asking is_facet() of each triangle walks the cells around a corner
      // every time; the triangles are grouped by their corner of lowest
      // address instead, and the cells around it walked once per group.
      std::vector<Vertex_handle> u(3 * static_cast<std::size_t>(m));
      std::vector<std::pair<const void*, int> > by_corner;
      by_corner.reserve(m);
      for (int f = 0; f < m; ++f) {
        bool known = true;
        for (int c = 0; c < 3 && known; ++c) {
          const double* p = corners + 3 * (3 * static_cast<std::size_t>(f) + c);
          const auto found = vertex.find(PointKey{p[0], p[1], p[2]});
          known = found != vertex.end();
          if (known) u[3 * static_cast<std::size_t>(f) + c] = found->second;
        }
        if (!known) continue;
        Vertex_handle* t = &u[3 * static_cast<std::size_t>(f)];
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;  // no facet
        if (&*t[1] < &*t[0]) std::swap(t[0], t[1]);
        if (&*t[2] < &*t[0]) std::swap(t[0], t[2]);
        by_corner.push_back(std::make_pair(static_cast<const void*>(&*t[0]), f));
      }
      std::sort(by_corner.begin(), by_corner.end());
      std::vector<Facet> facet_of(m, Facet(Cell_handle(), -1));
      std::vector<Cell_handle> around;
      for (std::size_t g = 0; g < by_corner.size();) {
        if ((g & 0xffff) == 0) Rcpp::checkUserInterrupt();
        const Vertex_handle v = u[3 * static_cast<std::size_t>(by_corner[g].second)];
        around.clear();
        shape.incident_cells(v, std::back_inserter(around));
        for (; g < by_corner.size() && by_corner[g].first == &*v; ++g) {
          const int f = by_corner[g].second;
          const Vertex_handle* t = &u[3 * static_cast<std::size_t>(f)];
          for (std::size_t k = 0; k < around.size(); ++k) {
            int i, j, l;
            if (around[k]->has_vertex(t[1], j) && around[k]->has_vertex(t[2], l)) {
              i = around[k]->index(v);
              facet_of[f] = Facet(around[k], 6 - i - j - l);
              break;
            }
          }
        }
      }
      // In the triangles' order, as the regions are numbered as first met.
      for (int f = 0; f < m; ++f) {
        if (facet_of[f].second < 0) continue;
        const Facet& facet = facet_of[f];
        const Cell_handle cell = facet.first;
        classification[f] = static_cast<int>(facet_class(shape, facet, alpha));
        if (!regions) continue;
        if (interior(shape, cell)) {
          triangle_region[f] = region_of.of(cell);
        } else {
          const Cell_handle n = cell->neighbor(facet.second);
          if (interior(shape, n)) triangle_region[f] = region_of.of(n);
        }
      }
    }
    out["classification"] = classification;
    if (regions) out["triangle_region"] = triangle_region;
  }
  return out;
}
