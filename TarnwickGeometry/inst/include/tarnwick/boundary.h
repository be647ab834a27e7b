// The boundary triangles of an alpha shape: which facets, which side they
// face, and how they are written out with their corners' labels. Pure CGAL
// and C++, no R, so every routine that reports boundary triangles reports
// the same ones, oriented the same way.
#ifndef TARNWICK_BOUNDARY_H
#define TARNWICK_BOUNDARY_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "alpha_shape.h"
#include "label_map.h"

namespace tarnwick {

typedef AlphaShape::Facet Facet;
typedef AlphaShape::Cell_handle Cell_handle;

// Every REGULAR facet, then every SINGULAR one, in the shape's enumeration
// order. Classifications exist only for a 3-D triangulation: flat,
// collinear or tiny inputs have no boundary facets.
inline void boundary_facets(const AlphaShape& shape, std::vector<Facet>& facets) {
  if (shape.dimension() != 3) return;
  shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::REGULAR);
  shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::SINGULAR);
}

// The number of triangles, refused when their corners would not fit the
// columns of an R matrix.
inline int triangle_count(const std::vector<Facet>& facets) {
  if (facets.size() > static_cast<std::size_t>(INT_MAX / 3)) {
    throw std::length_error("too many boundary triangles for an R matrix");
  }
  return static_cast<int>(facets.size());
}

struct AllFacets {
  bool operator()(const Facet&) const { return true; }
};

// The same list, keeping only the facets that `keep` accepts, in the same
// order (a tile keeps the triangles it owns).
template <class Keep>
void boundary_facets(const AlphaShape& shape, std::vector<Facet>& facets, const Keep& keep) {
  boundary_facets(shape, facets);
  std::size_t kept = 0;
  for (std::size_t f = 0; f < facets.size(); ++f) {
    if (keep(facets[f])) facets[kept++] = facets[f];
  }
  facets.erase(facets.begin() + kept, facets.end());
}

// Corners of facet (c, i) in an order that, with vertex i of c, is
// positively oriented: the triangle's normal points into c.
const int corner_index[4][3] = {{2, 1, 3}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};

// The side a boundary facet faces: away from the solid. A REGULAR facet
// reported from its interior cell is taken from the other side. A SINGULAR
// one has the exterior on both sides and keeps the side CGAL reported it
// from.
inline Facet facing(const AlphaShape& shape, const Facet& f) {
  if (shape.classify(f.first) == AlphaShape::EXTERIOR) return f;
  const Cell_handle n = f.first->neighbor(f.second);
  return Facet(n, n->index(f.first));
}

typedef AlphaShape::Vertex Vertex;
typedef AlphaShape::Cell Cell;

// A number for every element (vertex or cell) of the triangulation, dense
// from 0: its place in its container's order. CGAL's elements carry no
// index, so the number is found from the address: the container keeps its
// elements in blocks, each a run of consecutive addresses, and one binary
// search over the runs (a few hundred, in cache) gives the block and the
// offset.
template <class Element>
class AddressNumbering {
 public:
  template <class Iterator>
  AddressNumbering(Iterator first, Iterator last) : size_(0) {
    for (Iterator e = first; e != last; ++e, ++size_) {
      const std::uintptr_t a = address(&*e);
      if (!runs_.empty() && runs_.back().first + runs_.back().count * sizeof(Element) == a) {
        ++runs_.back().count;
      } else {
        const Run r = {a, 1, size_};
        runs_.push_back(r);
      }
    }
    std::sort(runs_.begin(), runs_.end(),
              [](const Run& x, const Run& y) { return x.first < y.first; });
  }

  std::size_t size() const { return size_; }

  // The element must be one of the container's.
  std::size_t operator()(const Element* e) const {
    const std::uintptr_t a = address(e);
    std::size_t lo = 0, n = runs_.size();
    while (n > 1) {  // the last run starting at or before a
      const std::size_t half = n / 2;
      if (runs_[lo + half].first <= a) lo += half;
      n -= half;
    }
    const Run& r = runs_[lo];
    return r.number + (a - r.first) / sizeof(Element);
  }

 private:
  struct Run {
    std::uintptr_t first;
    std::size_t count;
    std::size_t number;
  };
  static std::uintptr_t address(const Element* e) { return reinterpret_cast<std::uintptr_t>(e); }
  std::vector<Run> runs_;
  std::size_t size_;
};

// Vertices numbered in the vertex container's order.
class VertexNumbering : public AddressNumbering<Vertex> {
 public:
  explicit VertexNumbering(const Triangulation& tri)
      : AddressNumbering<Vertex>(tri.tds().vertices_begin(), tri.tds().vertices_end()) {}
};

// Cells, infinite ones included, numbered in the cell container's order
// (which is also the order of the finite cells' enumeration).
class CellNumbering : public AddressNumbering<Cell> {
 public:
  explicit CellNumbering(const Triangulation& tri)
      : AddressNumbering<Cell>(tri.tds().cells_begin(), tri.tds().cells_end()) {}
};

// The label of every vertex of the facets, looked up once per vertex, not
// once per corner (a vertex is a corner of about six triangles). The map
// does not change meanwhile, so each answer is the one every corner of the
// vertex would get. The lookups run in coordinate order: consecutive ones
// walk down nearly the same path of the map, which stays in cache (at 1e6
// points four times faster than in the triangles' order). Once built, the
// map is no longer needed for the triangles.
class VertexLabels {
 public:
  template <class P>
  VertexLabels(const Triangulation& shape, const std::vector<Facet>& facets,
               const LabelMap<P>& label_map, double missing_label)
      : number_(shape) {
    std::vector<unsigned char> wanted(number_.size(), 0);
    for (std::size_t f = 0; f < facets.size(); ++f) {
      const Cell_handle c = facets[f].first;
      const int i = facets[f].second;
      for (int k = 1; k < 4; ++k) wanted[number_(&*c->vertex((i + k) & 3))] = 1;
    }
    typedef std::pair<const Vertex*, std::size_t> Numbered;
    std::vector<Numbered> seen;
    const Tds& tds = shape.tds();
    std::size_t j = 0;
    for (Tds::Vertex_iterator v = tds.vertices_begin(); v != tds.vertices_end(); ++v, ++j) {
      if (wanted[j]) seen.push_back(Numbered(&*v, j));
    }
    std::vector<unsigned char>().swap(wanted);
    std::sort(seen.begin(), seen.end(), [](const Numbered& a, const Numbered& b) {
      const Point& p = a.first->point();
      const Point& q = b.first->point();
      if (p.x() != q.x()) return p.x() < q.x();
      if (p.y() != q.y()) return p.y() < q.y();
      return p.z() < q.z();
    });
    label_.resize(number_.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      label_[seen[k].second] = label_map.lookup(seen[k].first->point(), missing_label);
    }
  }

  // The vertex must be one of the facets'.
  double operator()(const Vertex* v) const { return label_[number_(v)]; }

 private:
  VertexNumbering number_;
  std::vector<double> label_;
};

// Writes the triangle of every facet, in list order, seen from the side
// `face` turns it to (a facet on that side): its corners as three columns
// (x, y, z) of `out` and their labels into `out_labels`.
template <class Face>
void write_faced_triangles(const Face& face, const std::vector<Facet>& facets,
                           const VertexLabels& labels, double* out, double* out_labels) {
  const std::size_t m = facets.size();
  for (std::size_t f = 0; f < m; ++f) {
    const Facet side = face(facets[f]);
    const Cell_handle c = side.first;
    const int i = side.second;
    for (int k = 0; k < 3; ++k) {
      const Vertex* v = &*c->vertex(corner_index[i][k]);
      const Point& p = v->point();
      double* col = out + 3 * (3 * f + k);
      col[0] = p.x();
      col[1] = p.y();
      col[2] = p.z();
      out_labels[3 * f + k] = labels(v);
    }
  }
}

// Writes the oriented triangle of every facet of the shape, facing out.
inline void write_triangles(const AlphaShape& shape, const std::vector<Facet>& facets,
                            const VertexLabels& labels, double* out, double* out_labels) {
  write_faced_triangles([&shape](const Facet& f) { return facing(shape, f); }, facets, labels,
                        out, out_labels);
}

// The same, looking the labels up in `label_map` first.
template <class P>
void write_triangles(const AlphaShape& shape, const std::vector<Facet>& facets,
                     const LabelMap<P>& label_map, double missing_label, double* out,
                     double* out_labels) {
  const VertexLabels labels(shape, facets, label_map, missing_label);
  write_triangles(shape, facets, labels, out, out_labels);
}

}  // namespace tarnwick

#endif
