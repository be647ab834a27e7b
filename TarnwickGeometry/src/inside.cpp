// Questions about the alpha shape that Tarnwick's alpha_hull() builds, asked
// of the same shape built again from the same points and alpha: which
// queries lie in the closed region of the interior cells, how the hull's
// triangles are classified, which connected interior region each query
// and each regular triangle belongs to, and for pieces() which piece each
// input point belongs to.
#include "geometry.h"
#include "tarnwick/interrupt.h"
#include "point_hash.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header
#include "tarnwick/boundary.h"
#include "tarnwick/delaunay.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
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

const std::uint32_t kNone = point_hash::PointTable::kNone;

// The rank of an interior cell whose region has been flooded. rank_cells()
// at one alpha ranks cells 0 (interior), 1 or kNever (infinite).
const std::uint8_t kFlooded = 2;

// A triangle's three corners as they are written: three columns of a soup.
inline const double* corner(const double* soup, std::size_t f, int k) {
  return soup + 3 * (3 * f + k);
}

inline bool same_point(const Point& p, const double* q) {
  return p.x() == q[0] && p.y() == q[1] && p.z() == q[2];
}

// The shape of the points at alpha, built as the single call builds it:
// the same insertion of the same sequence, so that its containers, and
// the boundary listed from them, are the call's. Each cell gets its rank
// (0: interior) and place; with `boundary`, the boundary facets are listed
// as the call lists them (regular ones first), by the same exact tests.
class Shape {
 public:
  Shape(const tarnwick::PointColumns& points, double alpha, bool boundary)
      : alpha_(alpha), regions_(0) {
    tri_.insert(points.begin(), points.end());
    Rcpp::checkUserInterrupt();
    solid_ = tri_.dimension() == 3;
    if (!solid_) return;
    if (boundary) {
      tarnwick::ranked::boundary_at(tri_, alpha, false, boundary_, Rcpp::checkUserInterrupt);
    } else {
      tarnwick::ranked::rank_cells(tri_, &alpha, 1, nullptr, nullptr);
    }
    Rcpp::checkUserInterrupt();
  }

  const Triangulation& tri() const { return tri_; }
  bool solid() const { return solid_; }
  const tarnwick::ranked::Boundary& boundary() const { return boundary_; }

  // The cell's class, as rank_cells() ranked it (0: interior; region()
  // marks the interior cells it has flooded); infinite cells are exterior.
  bool interior(const Cell_handle& c) const {
    const std::uint8_t r = tarnwick::rank(*c);
    return (r == 0 || r == kFlooded) && !tri_.is_infinite(c);
  }

  // A facet's class by the alpha shape's rule: interior between two
  // interior cells, regular with one, and otherwise singular when it is in
  // the alpha complex on its own (Gabriel, and its smallest circumscribing
  // sphere's squared radius at most alpha), else exterior. Infinite facets
  // are exterior.
  AlphaShape::Classification_type facet_class(const Facet& f) const {
    const int in = interior(f.first) + interior(f.first->neighbor(f.second));
    if (in == 2) return AlphaShape::INTERIOR;
    if (in == 1) return AlphaShape::REGULAR;
    if (tri_.is_infinite(f)) return AlphaShape::EXTERIOR;
    const tarnwick::ranked::Alone alone(tri_);
    return alone.small(f.first, f.second, alpha_) && alone.gabriel(f.first, f.second)
               ? AlphaShape::SINGULAR
               : AlphaShape::EXTERIOR;
  }

  // The connected region of interior cells (joined through the facets two
  // interior cells share) that holds interior cell `start`: 1, 2, ... in
  // the order they are first asked for. Only the regions asked for are
  // flooded.
  int region(const Cell_handle& start) {
    if (region_.empty()) region_.assign(tri_.tds().number_of_cells(), 0);
    if (tarnwick::rank(*start) == kFlooded) return region_[tarnwick::place(*start)];
    const int r = ++regions_;
    // A flooded cell is marked in its own rank, which the walk reads anyway,
    // and numbered in region_.
    tarnwick::set_rank(*start, kFlooded);
    region_[tarnwick::place(*start)] = r;
    std::vector<Cell_handle> stack(1, start);
    while (!stack.empty()) {
      const Cell_handle c = stack.back();
      stack.pop_back();
      for (int i = 0; i < 4; ++i) {
        const Cell_handle n = c->neighbor(i);
        if (tarnwick::rank(*n) != 0 || tri_.is_infinite(n)) continue;
        tarnwick::set_rank(*n, kFlooded);
        region_[tarnwick::place(*n)] = r;
        stack.push_back(n);
      }
    }
    return r;
  }

  // The regions flooded so far, and the one holding cell c among them (0
  // when c is in none).
  int regions() const { return regions_; }
  int flooded(const Cell_handle& c) const {
    return tarnwick::rank(*c) == kFlooded ? region_[tarnwick::place(*c)] : 0;
  }

  // The first interior cell whose closure holds a located point (null
  // when none does); `cells` is scratch space. Locate returns the
  // lowest-dimensional feature that contains the point, so the cells whose
  // closure contains it are exactly the cells incident to that feature.
  Cell_handle interior_cell(const Cell_handle& c, Locate_type lt, int li, int lj,
                            std::vector<Cell_handle>& cells) const {
    switch (lt) {
      case Triangulation::CELL:
        return interior(c) ? c : Cell_handle();
      case Triangulation::FACET: {
        if (interior(c)) return c;
        const Cell_handle n = c->neighbor(li);
        return interior(n) ? n : Cell_handle();
      }
      case Triangulation::EDGE: {
        Triangulation::Cell_circulator first = tri_.incident_cells(Edge(c, li, lj)), it = first;
        do {
          if (interior(it)) return it;
        } while (++it != first);
        return Cell_handle();
      }
      case Triangulation::VERTEX:
        return interior(c) ? c : interior_cell(c->vertex(li), cells);
      default:  // outside the convex hull or the affine hull
        return Cell_handle();
    }
  }

  // The same for a point at vertex v: its own cell first, then the others
  // around it, nearest first (through the facets at v), until one is
  // interior.
  Cell_handle interior_cell(const Vertex_handle& v, std::vector<Cell_handle>& cells) const {
    const Cell_handle start = v->cell();
    if (interior(start)) return start;
    cells.assign(1, start);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Cell_handle c = cells[k];
      for (int i = 0; i < 4; ++i) {
        if (c->vertex(i) == v) continue;
        const Cell_handle n = c->neighbor(i);
        if (std::find(cells.begin(), cells.end(), n) != cells.end()) continue;
        if (interior(n)) return n;
        cells.push_back(n);
      }
    }
    return Cell_handle();
  }

  // The finite vertices by their exact coordinates: the number of each
  // (its place in the vertex container) from a point. Built once, when
  // first asked for.
  std::uint32_t vertex_at(const double* p, std::uint64_t h) {
    vertices();
    const std::uint32_t v = table_->find(p, h);
    return v == kNone ? kNone : place_of_[v];
  }
  const point_hash::PointTable& vertices() {
    if (!table_) {
      table_.reset(new point_hash::PointTable(tri_.number_of_vertices()));
      handle_.reserve(tri_.number_of_vertices() + 1);
      std::uint32_t j = 0;
      for (Triangulation::Vertex_iterator v = tri_.tds().vertices_begin();
           v != tri_.tds().vertices_end(); ++v, ++j) {
        handle_.push_back(v);
        if (tri_.is_infinite(v)) continue;
        const double p[3] = {v->point().x(), v->point().y(), v->point().z()};
        table_->find_or_add(p, point_hash::PointTable::hash(p));
        place_of_.push_back(j);
      }
      Rcpp::checkUserInterrupt();
    }
    return *table_;
  }
  // The vertex at a place (vertices() must have been asked for).
  const Vertex_handle& handle(std::uint32_t place) const { return handle_[place]; }

  // The place of each vertex in the vertex container.
  const tarnwick::VertexNumbering<Triangulation>& numbering() {
    if (!numbering_) numbering_.reset(new tarnwick::VertexNumbering<Triangulation>(tri_));
    return *numbering_;
  }

 private:
  Triangulation tri_;
  double alpha_;
  bool solid_ = false;
  tarnwick::ranked::Boundary boundary_;
  std::vector<int> region_;  // by cell place; 0: not flooded
  int regions_;
  std::unique_ptr<point_hash::PointTable> table_;
  std::vector<std::uint32_t> place_of_;  // of each vertex in the table
  std::vector<Vertex_handle> handle_;    // by place
  std::unique_ptr<tarnwick::VertexNumbering<Triangulation> > numbering_;
};

// Each triangle of a soup as a facet of the shape: its facet (cell -1
// where the three corners are not one) and class (-1 then), and the place
// of each corner's vertex (kNone where no vertex has its coordinates).
struct Matched {
  std::vector<Facet> facet;
  std::vector<int> cls;
  std::vector<std::uint32_t> vertex;
};

// Open-addressing map from the three vertex places of a facet (sorted) to
// its position in the boundary list.
class FacetTable {
 public:
  explicit FacetTable(std::size_t n) {
    std::size_t size = 16;
    while (size < 2 * n + 2) size *= 2;
    slots_.assign(size, Slot{{0, 0, 0}, kNone});
  }
  void add(const std::uint32_t* key, std::uint32_t value) {
    std::size_t s = hash(key);
    while (slots_[s].value != kNone) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = Slot{{key[0], key[1], key[2]}, value};
  }
  std::uint32_t find(const std::uint32_t* key) const {
    for (std::size_t s = hash(key);; s = (s + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[s];
      if (slot.value == kNone) return kNone;
      if (slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) {
        return slot.value;
      }
    }
  }

 private:
  struct Slot {
    std::uint32_t key[3];
    std::uint32_t value;
  };
  std::size_t hash(const std::uint32_t* key) const {
    const std::uint64_t h = point_hash::mix((std::uint64_t(key[0]) << 32 | key[1]) ^
                                            point_hash::mix(key[2] + 0x9e3779b97f4a7c15ULL));
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  std::vector<Slot> slots_;
};

// The triangles of `soup` (m of them) matched to the shape's facets. The
// call lists its boundary in the shape's order, so the triangles of a hull
// from it, or a part of one kept in order, are compared with the boundary
// list in step, which needs no look-ups. Any other triangle is looked up:
// each corner's vertex by its coordinates, then the facet on those three
// vertices among the boundary's, or failing that around the corner of
// lowest address.
Matched match_triangles(Shape& shape, const double* soup, std::size_t m) {
  Matched out;
  out.facet.assign(m, Facet(Cell_handle(), -1));
  out.cls.assign(m, -1);
  out.vertex.assign(3 * m, kNone);
  const Triangulation& tri = shape.tri();
  const std::vector<Facet>& list = shape.boundary().facets;
  const std::size_t regular = shape.boundary().regular;
  std::vector<std::size_t> rest;
  InterruptCheck interrupt;
  if (shape.solid()) {
    const tarnwick::VertexNumbering<Triangulation>& number = shape.numbering();
    // The cells a few facets ahead, then (once they have arrived) their
    // vertices.
    const std::size_t ahead = 8;
    std::size_t g = 0;
    for (std::size_t f = 0; f < m; ++f) {
      if (g + 2 * ahead < list.size()) tarnwick::prefetch_cell(*list[g + 2 * ahead].first);
      if (g + ahead < list.size()) {
        const Facet& next = list[g + ahead];
        for (int k = 0; k < 3; ++k) {
          tarnwick::prefetch(&next.first->vertex(tarnwick::corner_index[next.second][k])->point());
        }
      }
      bool same = g < list.size();
      for (int k = 0; k < 3 && same; ++k) {
        same = same_point(list[g].first->vertex(tarnwick::corner_index[list[g].second][k])->point(),
                          corner(soup, f, k));
      }
      if (!same) {
        rest.push_back(f);
        continue;
      }
      out.facet[f] = list[g];
      out.cls[f] = g < regular ? AlphaShape::REGULAR : AlphaShape::SINGULAR;
      for (int k = 0; k < 3; ++k) {
        out.vertex[3 * f + k] = static_cast<std::uint32_t>(
            number(&*list[g].first->vertex(tarnwick::corner_index[list[g].second][k])));
      }
      ++g;
      interrupt();
    }
  } else {
    rest.resize(m);
    std::iota(rest.begin(), rest.end(), std::size_t(0));
  }
  if (rest.empty()) return out;

  // Each corner's vertex, from its coordinates.
  for (std::size_t r = 0; r < rest.size(); ++r) {
    const std::size_t f = rest[r];
    for (int k = 0; k < 3; ++k) {
      const double* p = corner(soup, f, k);
      out.vertex[3 * f + k] = shape.vertex_at(p, point_hash::PointTable::hash(p));
    }
    interrupt();
  }
  if (!shape.solid()) return out;

  // The boundary's facets by their vertices.
  const tarnwick::VertexNumbering<Triangulation>& number = shape.numbering();
  FacetTable by_vertices(list.size());
  for (std::size_t g = 0; g < list.size(); ++g) {
    std::uint32_t key[3];
    for (int k = 0; k < 3; ++k) {
      key[k] = static_cast<std::uint32_t>(number(&*list[g].first->vertex((list[g].second + 1 + k) & 3)));
    }
    std::sort(key, key + 3);
    by_vertices.add(key, static_cast<std::uint32_t>(g));
    interrupt();
  }
  // Triangles on no boundary facet: the cells around a corner, walked
  // once per corner.
  std::vector<std::pair<const void*, std::size_t> > by_corner;
  for (std::size_t r = 0; r < rest.size(); ++r) {
    const std::size_t f = rest[r];
    std::uint32_t key[3] = {out.vertex[3 * f], out.vertex[3 * f + 1], out.vertex[3 * f + 2]};
    if (key[0] == kNone || key[1] == kNone || key[2] == kNone) continue;
    if (key[0] == key[1] || key[1] == key[2] || key[0] == key[2]) continue;  // no facet
    std::sort(key, key + 3);
    const std::uint32_t g = by_vertices.find(key);
    if (g != kNone) {
      out.facet[f] = list[g];
      out.cls[f] = g < regular ? AlphaShape::REGULAR : AlphaShape::SINGULAR;
      continue;
    }
    const void* lowest = &*shape.handle(out.vertex[3 * f]);
    for (int k = 1; k < 3; ++k) lowest = std::min(lowest, static_cast<const void*>(&*shape.handle(out.vertex[3 * f + k])));
    by_corner.push_back(std::make_pair(lowest, f));
  }
  std::sort(by_corner.begin(), by_corner.end());
  std::vector<Cell_handle> around;
  for (std::size_t g = 0; g < by_corner.size();) {
    if ((g & 0xffff) == 0) Rcpp::checkUserInterrupt();
    const std::size_t first = by_corner[g].second;
    Vertex_handle v;
    for (int k = 0; k < 3; ++k) {
      if (&*shape.handle(out.vertex[3 * first + k]) == by_corner[g].first) {
        v = shape.handle(out.vertex[3 * first + k]);
      }
    }
    around.clear();
    tri.incident_cells(v, std::back_inserter(around));
    for (; g < by_corner.size() && by_corner[g].first == &*v; ++g) {
      const std::size_t f = by_corner[g].second;
      Vertex_handle t[2];
      int n = 0;
      for (int k = 0; k < 3; ++k) {
        const Vertex_handle u = shape.handle(out.vertex[3 * f + k]);
        if (u != v) t[n++] = u;
      }
      for (std::size_t k = 0; k < around.size(); ++k) {
        int j, l;
        if (around[k]->has_vertex(t[0], j) && around[k]->has_vertex(t[1], l)) {
          const Facet facet(around[k], 6 - around[k]->index(v) - j - l);
          out.facet[f] = facet;
          out.cls[f] = static_cast<int>(shape.facet_class(facet));
          break;
        }
      }
    }
  }
  return out;
}

// The region on the interior side of a matched triangle (0 for none).
int triangle_region(Shape& shape, const Facet& facet) {
  if (facet.second < 0) return 0;
  if (shape.interior(facet.first)) return shape.region(facet.first);
  const Cell_handle n = facet.first->neighbor(facet.second);
  return shape.interior(n) ? shape.region(n) : 0;
}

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

std::size_t soup_triangles(int k) {
  if (k % 3 != 0) {
    throw std::invalid_argument(tfm::format(
        "a triangle soup has three columns per triangle; %d is not a multiple of 3", k));
  }
  return static_cast<std::size_t>(k / 3);
}

// Whether each query lies in the closed region of the interior cells (NA
// when not finite), and with `regions` the region of the first interior
// cell around it. With `at_vertices` (the queries are the points the
// shape was built from), a query at a vertex is answered from the cells
// around that vertex; the others are located, in spatial order so that
// each walk starts next to the previous answer. (Looking up queries
// anywhere else among the vertices costs more than the few it spares.)
void answer_queries(Shape& shape, const double* queries, int q, bool at_vertices, bool regions,
                    Rcpp::List& out) {
  Rcpp::LogicalVector inside(q, 0);
  Rcpp::IntegerVector region(regions ? q : 0, NA_INTEGER);
  std::vector<std::size_t> order;
  for (int j = 0; j < q; ++j) {
    const double* p = queries + 3 * static_cast<std::size_t>(j);
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) {
      inside[j] = NA_LOGICAL;
    }
  }
  if (shape.solid() && q > 0) {
    const Triangulation& tri = shape.tri();
    std::vector<Cell_handle> scratch;
    const auto answer = [&](std::size_t j, const Cell_handle& in) {
      if (in == Cell_handle()) return;
      inside[j] = 1;
      if (regions) region[j] = shape.region(in);
    };
    InterruptCheck interrupt;
    if (at_vertices) {
      point_hash::in_order(shape.vertices(), queries, static_cast<std::size_t>(q),
                           [&](std::size_t j, std::uint64_t h) {
                             const std::uint32_t v = shape.vertex_at(queries + 3 * j, h);
                             if (v == kNone) {
                               order.push_back(j);
                             } else {
                               answer(j, shape.interior_cell(shape.handle(v), scratch));
                             }
                             interrupt();
                           });
    } else {
      for (int j = 0; j < q; ++j) {
        if (inside[j] != NA_LOGICAL) order.push_back(j);
      }
    }
    if (!order.empty()) {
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
      for (std::size_t s = 0; s < idx.size(); ++s) {
        if ((s & 0xffff) == 0xffff) Rcpp::checkUserInterrupt();
        Locate_type lt;
        int li, lj;
        const Cell_handle c = tri.locate(qp[idx[s]], lt, li, lj, hint);
        hint = c;
        answer(order[idx[s]], shape.interior_cell(c, lt, li, lj, scratch));
      }
    }
  }
  out["inside"] = inside;
  if (regions) out["region"] = region;
}

}  // namespace

Rcpp::List inside_shape(Rcpp::NumericMatrix points, double alpha, SEXP queries_sexp,
                        SEXP triangles_sexp, bool regions) {
  const double* queries;
  const double* corners;
  int q = 0, k = 0;
  read_matrix(queries_sexp, "query", queries, q);
  read_matrix(triangles_sexp, "triangles", corners, k);
  const std::size_t m = soup_triangles(k);

  const tarnwick::PointColumns columns = tarnwick::intake_points(points);
  tarnwick::check_alpha(alpha);
  Rcpp::checkUserInterrupt();
  // The counts (asked for without queries) and the triangles need the
  // boundary; queries need the cells' classes alone.
  Shape shape(columns, alpha, queries == nullptr || corners != nullptr);

  Rcpp::List out;
  {
    const bool counts = queries == nullptr;
    const tarnwick::ranked::Boundary& b = shape.boundary();
    out["regular"] = counts ? static_cast<double>(b.regular) : NA_REAL;
    out["singular"] = counts ? static_cast<double>(b.facets.size() - b.regular) : NA_REAL;
  }
  if (queries != nullptr) {
    answer_queries(shape, queries, q, queries == columns.data() && q == static_cast<int>(columns.size()),
                   regions, out);
  }

  if (corners != nullptr) {
    Rcpp::IntegerVector classification(m, NA_INTEGER);
    Rcpp::IntegerVector triangle_region(regions ? m : 0, NA_INTEGER);
    if (shape.solid() && m > 0) {
      const Matched matched = match_triangles(shape, corners, m);
      // In the triangles' order, as the regions are numbered as first met.
      for (std::size_t f = 0; f < m; ++f) {
        if (matched.cls[f] < 0) continue;
        classification[f] = matched.cls[f];
        if (!regions) continue;
        const int r = ::triangle_region(shape, matched.facet[f]);
        if (r) triangle_region[f] = r;
      }
    }
    out["classification"] = classification;
    if (regions) out["triangle_region"] = triangle_region;
  }
  return out;
}

Rcpp::List shape_pieces(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericMatrix triangles,
                        Rcpp::IntegerVector piece, Rcpp::NumericVector term) {
  const std::size_t m = soup_triangles(triangles.ncol());
  if (triangles.nrow() != 3) throw std::invalid_argument("triangles must have 3 rows");
  if (static_cast<std::size_t>(piece.size()) != m || static_cast<std::size_t>(term.size()) != m) {
    throw std::invalid_argument("piece and signed must have one value per triangle");
  }
  int k = 0;
  for (std::size_t f = 0; f < m; ++f) {
    if (piece[f] == NA_INTEGER || piece[f] < 1) {
      throw std::invalid_argument("pieces are numbered from 1");
    }
    k = std::max(k, piece[f]);
  }
  const tarnwick::PointColumns columns = tarnwick::intake_points(points);
  tarnwick::check_alpha(alpha);
  Rcpp::checkUserInterrupt();
  const std::size_t n = columns.size();
  Rcpp::IntegerVector singular(k, 0);
  Rcpp::IntegerVector point_piece(n, NA_INTEGER);
  Rcpp::List out;
  out["singular"] = singular;
  out["point"] = point_piece;
  if (m == 0 || n == 0) return out;

  Shape shape(columns, alpha, true);
  const Matched matched = match_triangles(shape, REAL(triangles), m);
  for (std::size_t f = 0; f < m; ++f) singular[piece[f] - 1] += matched.cls[f] == AlphaShape::SINGULAR;

  // A point on the boundary goes to the lowest piece among the triangles
  // it is a corner of, by the vertex at its coordinates.
  const std::size_t places = shape.tri().tds().number_of_vertices() + 1;
  std::vector<int> at_vertex(places, std::numeric_limits<int>::max());
  for (std::size_t j = 0; j < 3 * m; ++j) {
    const std::uint32_t v = matched.vertex[j];
    if (v != kNone) at_vertex[v] = std::min(at_vertex[v], piece[j / 3]);
  }
  std::vector<std::uint32_t> point_vertex(n, kNone);
  std::vector<std::size_t> rest;
  point_hash::in_order(shape.vertices(), columns.data(), n, [&](std::size_t j, std::uint64_t h) {
    const std::uint32_t v = shape.vertex_at(columns.data() + 3 * j, h);
    point_vertex[j] = v;
    if (v != kNone && at_vertex[v] != std::numeric_limits<int>::max()) {
      point_piece[j] = at_vertex[v];
    } else {
      rest.push_back(j);
    }
  });
  std::vector<int>().swap(at_vertex);
  if (rest.empty() || !shape.solid()) return out;

  // A point inside the solid goes to the piece that bounds its connected
  // solid from outside: among the pieces of the regular triangles on the
  // region's boundary, the one whose regular triangles enclose the most
  // volume (the skins of cavities enclose negative volume), the first such
  // triangle on a tie; pieces whose volume is not a number are passed over.
  std::vector<double> skin(k, 0.0);
  for (std::size_t f = 0; f < m; ++f) {
    if (matched.cls[f] == AlphaShape::REGULAR) skin[piece[f] - 1] += term[f];
  }
  // Only the regions holding such points are flooded; a regular triangle
  // counts for the region its interior cell was found in.
  std::vector<Cell_handle> scratch;
  std::vector<int> region_of(rest.size(), 0);
  for (std::size_t r = 0; r < rest.size(); ++r) {
    const std::uint32_t v = point_vertex[rest[r]];
    if (v == kNone) continue;
    const Cell_handle in = shape.interior_cell(shape.handle(v), scratch);
    if (in != Cell_handle()) region_of[r] = shape.region(in);
  }
  std::vector<int> best(shape.regions(), 0);  // by region: the piece, 0 for none yet
  for (std::size_t f = 0; f < m; ++f) {
    if (matched.cls[f] != AlphaShape::REGULAR) continue;
    const Cell_handle c = matched.facet[f].first;
    const int r = shape.flooded(shape.interior(c) ? c : c->neighbor(matched.facet[f].second));
    const double s = skin[piece[f] - 1];
    if (r == 0 || std::isnan(s)) continue;
    int& b = best[r - 1];
    if (b == 0 || s > skin[b - 1]) b = piece[f];
  }
  for (std::size_t r = 0; r < rest.size(); ++r) {
    if (region_of[r] != 0 && best[region_of[r] - 1] != 0) point_piece[rest[r]] = best[region_of[r] - 1];
  }
  return out;
}
