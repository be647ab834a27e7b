// The boundary triangles of an alpha shape as they are written out: which
// corners in which order, with their corners' labels, either each vertex
// once (a Surface) or corner by corner. Pure CGAL and C++, no R, so every
// routine that reports boundary triangles reports them alike.
#ifndef TARNWICK_BOUNDARY_H
#define TARNWICK_BOUNDARY_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "delaunay.h"

namespace tarnwick {

// The number of triangles, refused when their corners would not fit the
// columns of an R matrix.
inline int triangle_count(std::size_t m) {
  if (m > static_cast<std::size_t>(INT_MAX / 3)) {
    throw std::length_error("too many boundary triangles for an R matrix");
  }
  return static_cast<int>(m);
}

template <class F>
int triangle_count(const std::vector<F>& facets) {
  return triangle_count(facets.size());
}

// Corners of facet (c, i) in an order that, with vertex i of c, is
// positively oriented: the triangle's normal points into c.
const int corner_index[4][3] = {{2, 1, 3}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};

// Lexicographic order of vertices by their points.
inline bool point_less(const Point& p, const Point& q) {
  if (p.x() != q.x()) return p.x() < q.x();
  if (p.y() != q.y()) return p.y() < q.y();
  return p.z() < q.z();
}

// Looks up the label of each of some points once, in coordinate order:
// consecutive lookups then walk the label map in order, which stays in
// cache (at 1e6 points four times faster than in the triangles' order). The
// map does not change meanwhile, so each answer is the one every corner at
// the point would get. `point(k)` is the k-th point (k < count), and
// `put(k, label)` receives its answer.
template <class Labels, class PointOf, class Put>
void look_up_labels(std::size_t count, const PointOf& point, const Labels& labels, double missing,
                    const Put& put) {
  // (x, y, z and the point's number, for a sort by value: the points
  // themselves may lie anywhere in memory.)
  struct Query {
    double px, py, pz;
    std::uint32_t k;
    double x() const { return px; }
    double y() const { return py; }
    double z() const { return pz; }
  };
  std::vector<Query> queries(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Point p = point(k);
    const Query q = {p.x(), p.y(), p.z(), static_cast<std::uint32_t>(k)};
    queries[k] = q;
  }
  std::sort(queries.begin(), queries.end(), [](const Query& a, const Query& b) {
    if (a.px != b.px) return a.px < b.px;
    if (a.py != b.py) return a.py < b.py;
    return a.pz < b.pz;
  });
  labels.lookup_in_order(queries.begin(), queries.end(), missing,
                         [&put](const Query& q, double label) { put(q.k, label); });
}

// Boundary triangles with each vertex once: the vertices' coordinates and
// labels, and three vertex numbers (from 0) per triangle, corner by corner
// in the order the triangles are written. Enough to write the result once
// the triangulation is gone, and a quarter of the bytes of the corners
// written out.
struct Surface {
  std::vector<double> xyz;            // x, y, z of each vertex
  std::vector<double> label;          // of each vertex
  std::vector<std::uint32_t> corner;  // three per triangle
  std::size_t regular = 0;            // the leading triangles that are regular
  double exterior = 0.0, interior = 0.0;

  std::size_t triangles() const { return corner.size() / 3; }
  std::size_t vertices() const { return label.size(); }
};

// The triangles of facets, each already turned to the side it faces,
// into `s`: vertices numbered in the order they are first met.
template <class Labels>
void collect_surface(const Delaunay& dt, const std::vector<Facet>& faced, const Labels& labels,
                     double missing, Surface& s) {
  triangle_count(faced);
  const VertexNumbering<Delaunay> number(dt);
  std::vector<std::uint32_t> slot(number.size(), UINT32_MAX);
  std::vector<const Vertex*> used;
  s.corner.resize(3 * faced.size());
  for (std::size_t f = 0; f < faced.size(); ++f) {
    const Cell_handle c = faced[f].first;
    const int i = faced[f].second;
    for (int k = 0; k < 3; ++k) {
      const Vertex* v = &*c->vertex(corner_index[i][k]);
      std::uint32_t& at = slot[number(v)];
      if (at == UINT32_MAX) {
        at = static_cast<std::uint32_t>(used.size());
        used.push_back(v);
      }
      s.corner[3 * f + k] = at;
    }
  }
  std::vector<std::uint32_t>().swap(slot);
  s.xyz.resize(3 * used.size());
  for (std::size_t k = 0; k < used.size(); ++k) {
    const Point& p = used[k]->point();
    s.xyz[3 * k] = p.x();
    s.xyz[3 * k + 1] = p.y();
    s.xyz[3 * k + 2] = p.z();
  }
  s.label.resize(used.size());
  look_up_labels(
      used.size(),
      [&s](std::size_t k) { return Point(s.xyz[3 * k], s.xyz[3 * k + 1], s.xyz[3 * k + 2]); },
      labels, missing, [&s](std::uint32_t k, double l) { s.label[k] = l; });
}

// Writes a Surface's corners as three columns (x, y, z) of `out` per
// triangle and their labels into `out_labels`; with `first` and `count`,
// the triangles first .. first + count - 1 only.
inline void write_surface(const Surface& s, std::size_t first, std::size_t count, double* out,
                          double* out_labels) {
  for (std::size_t j = 3 * first, to = 0; j < 3 * (first + count); ++j, ++to) {
    const std::uint32_t v = s.corner[j];
    out[3 * to] = s.xyz[3 * v];
    out[3 * to + 1] = s.xyz[3 * v + 1];
    out[3 * to + 2] = s.xyz[3 * v + 2];
    out_labels[to] = s.label[v];
  }
}

// The label of every vertex of some facets, looked up once per vertex (a
// vertex is a corner of about six triangles), for routines that write
// several lists of triangles from one triangulation.
class VertexLabels {
 public:
  template <class Labels>
  VertexLabels(const Delaunay& dt, const std::vector<Facet>& facets, const Labels& labels,
               double missing)
      : number_(dt) {
    std::vector<unsigned char> wanted(number_.size(), 0);
    for (std::size_t f = 0; f < facets.size(); ++f) {
      const Cell_handle c = facets[f].first;
      const int i = facets[f].second;
      for (int k = 1; k < 4; ++k) wanted[number_(&*c->vertex((i + k) & 3))] = 1;
    }
    std::vector<const Vertex*> seen;
    std::vector<std::size_t> at;
    std::size_t j = 0;
    for (DTds::Vertex_iterator v = dt.tds().vertices_begin(); v != dt.tds().vertices_end();
         ++v, ++j) {
      if (wanted[j]) {
        seen.push_back(&*v);
        at.push_back(j);
      }
    }
    std::vector<unsigned char>().swap(wanted);
    label_.resize(number_.size());
    look_up_labels(
        seen.size(), [&seen](std::size_t k) { return seen[k]->point(); }, labels,
        missing, [&](std::uint32_t k, double l) { label_[at[k]] = l; });
  }

  // The vertex must be one of the facets'.
  double operator()(const Vertex* v) const { return label_[number_(v)]; }

 private:
  VertexNumbering<Delaunay> number_;
  std::vector<double> label_;
};

// Writes the triangle of every facet, in list order (each already turned
// to the side it faces): its corners as three columns (x, y, z) of `out`
// and their labels into `out_labels`.
inline void write_faced_triangles(const std::vector<Facet>& faced, const VertexLabels& labels,
                                  double* out, double* out_labels) {
  for (std::size_t f = 0; f < faced.size(); ++f) {
    const Cell_handle c = faced[f].first;
    const int i = faced[f].second;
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

}  // namespace tarnwick

#endif
