// A compact copy of a 3-D Delaunay triangulation for the alpha spectrum:
// per cell its four vertices and four neighbours as 32-bit numbers (32
// bytes instead of CGAL's 72), the points in one array. The spectrum walks
// the cells many times in orders that have nothing to do with memory
// (by value, around edges); on these arrays that touches a fraction of the
// cache lines, and CGAL's triangulation can be released before the
// spectrum's own arrays are made.
//
// Vertices are numbered in the order of CGAL's container; the cells keep
// CGAL's vertex order, in an order of their own (copy_mesh()).
#ifndef TARNWICK_SPECTRUM_MESH_H
#define TARNWICK_SPECTRUM_MESH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tarnwick/delaunay.h"

namespace tarnwick {
namespace spectrum {

// The place of a container element from its address, as
// tarnwick::AddressNumbering finds it (a binary search over the
// container's blocks), first trying the blocks of the last few lookups:
// walking a triangulation, lookups mostly fall in blocks just used.
template <class Element>
class BlockNumbering {
 public:
  template <class Iterator>
  BlockNumbering(Iterator first, Iterator last) : next_(0) {
    std::size_t number = 0;
    for (Iterator e = first; e != last; ++e, ++number) {
      const std::uintptr_t a = address(&*e);
      if (!blocks_.empty() && blocks_.back().end == a) {
        blocks_.back().end += sizeof(Element);
      } else {
        const Block b = {a, a + sizeof(Element), number};
        blocks_.push_back(b);
      }
    }
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Block& x, const Block& y) { return x.begin < y.begin; });
    for (std::size_t k = 0; k < kRecent; ++k) recent_[k] = 0;
  }

  std::size_t operator()(const Element* e) const {
    const std::uintptr_t a = address(e);
    for (std::size_t k = 0; k < kRecent; ++k) {
      const Block& b = blocks_[recent_[k]];
      if (a - b.begin < b.end - b.begin) return b.number + (a - b.begin) / sizeof(Element);
    }
    std::size_t lo = 0, n = blocks_.size();
    while (n > 1) {
      const std::size_t half = n / 2;
      if (blocks_[lo + half].begin <= a) lo += half;
      n -= half;
    }
    recent_[next_] = lo;
    next_ = (next_ + 1) % kRecent;
    const Block& b = blocks_[lo];
    return b.number + (a - b.begin) / sizeof(Element);
  }

 private:
  struct Block {
    std::uintptr_t begin, end;
    std::size_t number;
  };
  static const std::size_t kRecent = 4;
  static std::uintptr_t address(const Element* e) { return reinterpret_cast<std::uintptr_t>(e); }
  std::vector<Block> blocks_;
  mutable std::size_t recent_[kRecent];
  mutable std::size_t next_;
};

struct MeshCell {
  std::int32_t vertex[4];
  std::int32_t neighbor[4];
};

struct Mesh {
  std::vector<Point> points;   // by vertex number; the infinite vertex's is unused
  std::vector<MeshCell> cells;  // by place, infinite cells included
  std::int32_t infinite;        // the infinite vertex's number
  std::size_t finite_cells;

  bool is_infinite(const MeshCell& c) const {
    return c.vertex[0] == infinite || c.vertex[1] == infinite || c.vertex[2] == infinite ||
           c.vertex[3] == infinite;
  }
  const Point& point(const MeshCell& c, int i) const { return points[c.vertex[i]]; }
};

// Copies a 3-D triangulation (its cells numbered by number_cells()), the
// cells in the container's order, and each cell's last vertex (its largest
// finite vertex number) into `last`.
inline void copy_mesh(const Delaunay& dt, Mesh& mesh, std::vector<std::int32_t>& last) {
  const Delaunay::Triangulation_data_structure& tds = dt.tds();
  const std::size_t n_cells = tds.number_of_cells(), n_vertices = tds.number_of_vertices() + 1;
  if (n_cells >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      n_vertices >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("too many cells in the triangulation for the alpha spectrum");
  }
  const BlockNumbering<Vertex> vertex_number(tds.vertices_begin(), tds.vertices_end());
  mesh.points.clear();
  mesh.points.reserve(n_vertices);
  for (Delaunay::Vertex_iterator v = tds.vertices_begin(); v != tds.vertices_end(); ++v) {
    mesh.points.push_back(dt.is_infinite(v) ? Point(0, 0, 0) : v->point());
  }
  mesh.infinite = static_cast<std::int32_t>(vertex_number(&*dt.infinite_vertex()));
  mesh.finite_cells = dt.number_of_finite_cells();
  mesh.cells.resize(n_cells);
  last.resize(n_cells);
  // The neighbours' places are read from them, a few cells ahead.
  const int ahead = 8;
  Delaunay::Cell_iterator next = tds.cells_begin();
  for (int k = 0; k < ahead && next != tds.cells_end(); ++k) ++next;
  std::size_t k = 0;
  for (Delaunay::Cell_iterator c = tds.cells_begin(); c != tds.cells_end(); ++c, ++k) {
    if (next != tds.cells_end()) {
      for (int i = 0; i < 4; ++i) prefetch(&next->neighbor(i)->info());
      ++next;
    }
    MeshCell& m = mesh.cells[k];
    std::int32_t top = -1;
    for (int i = 0; i < 4; ++i) {
      m.vertex[i] = static_cast<std::int32_t>(vertex_number(&*c->vertex(i)));
      m.neighbor[i] = static_cast<std::int32_t>(place(*c->neighbor(i)));
      if (m.vertex[i] != mesh.infinite) top = std::max(top, m.vertex[i]);
    }
    last[k] = top;
  }
}

// Orders the cells by their last vertex. CGAL inserts the points in a
// spatial order and numbers vertices alike, so cells that share vertices,
// and neighbours, come near each other, which the container's own order
// (free slots reused as the triangulation grows) does not give. Ties keep
// the container's order, so the order depends on the triangulation alone.
inline void order_cells(Mesh& mesh, std::vector<std::int32_t>& last) {
  const std::size_t n_cells = mesh.cells.size();
  std::vector<std::int32_t>& place = last;  // each cell's last vertex, then its new place
  {
    std::vector<std::int32_t> start(mesh.points.size() + 1, 0);
    for (std::size_t c = 0; c < n_cells; ++c) ++start[place[c] + 1];
    for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    for (std::size_t c = 0; c < n_cells; ++c) place[c] = start[place[c]]++;
  }
  std::vector<MeshCell> ordered(n_cells);
  for (std::size_t c = 0; c < n_cells; ++c) {
    if (c + 8 < n_cells) prefetch(&ordered[place[c + 8]]);
    MeshCell& m = ordered[place[c]];
    m = mesh.cells[c];
    for (int i = 0; i < 4; ++i) m.neighbor[i] = place[m.neighbor[i]];
  }
  mesh.cells.swap(ordered);
}

}  // namespace spectrum
}  // namespace tarnwick

#endif
