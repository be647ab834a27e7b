// The lean Delaunay triangulation every routine computes on (alpha_shape.h)
// and how it is walked: each cell's rank and place, the vertices numbered
// by their place in the vertex container, and the finite facets listed in
// an order that depends on the triangulation alone. Pure CGAL and C++, no R.
//
// Why places and not addresses: CGAL's facet iterator reports each facet
// from the one of its two cells at the lower address, and the addresses of
// the container's blocks are whatever malloc returned, so two builds of the
// same triangulation (or builds with cells of another size) list the
// facets in different orders and from different sides. The containers
// themselves fill alike in every build: the same points inserted in the
// same order make and free the same slots. Comparing places where CGAL
// compares addresses gives CGAL's listing as a build whose blocks ascend in
// memory would give it, the same in every build and for every cell type.
#ifndef TARNWICK_DELAUNAY_H
#define TARNWICK_DELAUNAY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "alpha_shape.h"

namespace tarnwick {

typedef Delaunay::Cell_handle Cell_handle;
typedef Delaunay::Vertex_handle Vertex_handle;
typedef Delaunay::Facet Facet;
typedef Delaunay::Cell Cell;
typedef Delaunay::Vertex Vertex;

// A hint to bring memory that will be read soon into the cache.
inline void prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

inline std::uint64_t place(const Cell& c) {
  std::uint64_t p = 0;
  for (int k = 5; k >= 0; --k) p = (p << 8) | c.info().place[k];
  return p;
}

inline void set_place(Cell& c, std::uint64_t p) {
  for (int k = 0; k < 6; ++k, p >>= 8) c.info().place[k] = static_cast<std::uint8_t>(p);
}

inline std::uint8_t rank(const Cell& c) { return c.info().rank; }
inline void set_rank(Cell& c, std::uint8_t r) { c.info().rank = r; }

// Gives every cell, infinite ones included, its place in the container.
inline void number_cells(Delaunay& dt) {
  if (dt.tds().number_of_cells() >= (std::uint64_t(1) << 48)) {
    throw std::length_error("too many cells in the triangulation");
  }
  std::uint64_t k = 0;
  for (Delaunay::Cell_iterator c = dt.tds().cells_begin(); c != dt.tds().cells_end(); ++c) {
    set_place(*c, k++);
  }
}

// Calls f(c, i, n) for every finite facet (c, i) of a 3-D triangulation, n
// being the cell across it: the cells in container order, the facets of
// each in index order, each facet from the cell of lower place. That is
// CGAL's finite facet iterator with places for addresses. The cells must
// have been numbered (number_cells()).
template <class F>
void for_each_finite_facet(const Delaunay& dt, F f) {
  // The cells' neighbours and vertices lie anywhere in memory, and waiting
  // for them is most of the time: they are asked for a few cells ahead.
  const int ahead = 8;
  Delaunay::Cell_iterator next = dt.tds().cells_begin();
  for (int k = 0; k < ahead && next != dt.tds().cells_end(); ++k) ++next;
  for (Delaunay::Cell_iterator c = dt.tds().cells_begin(); c != dt.tds().cells_end(); ++c) {
    if (next != dt.tds().cells_end()) {
      for (int i = 0; i < 4; ++i) {
        prefetch(&next->neighbor(i)->info());
        prefetch(&next->vertex(i)->point());
      }
      ++next;
    }
    const std::uint64_t here = place(*c);
    for (int i = 0; i < 4; ++i) {
      const Cell_handle n = c->neighbor(i);
      if (place(*n) < here || dt.is_infinite(c, i)) continue;
      f(Cell_handle(c), i, n);
    }
  }
}

// A number for every element (vertex or cell) of a triangulation, dense
// from 0: its place in its container. CGAL's elements carry no index, so
// the number is found from the address: the container keeps its elements
// in blocks, each a run of consecutive addresses, and one binary search
// over the runs (a few hundred, in cache) gives the block and the offset.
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

// Vertices numbered in the vertex container's order, the infinite one
// included.
template <class Tri>
class VertexNumbering : public AddressNumbering<typename Tri::Vertex> {
 public:
  explicit VertexNumbering(const Tri& tri)
      : AddressNumbering<typename Tri::Vertex>(tri.tds().vertices_begin(),
                                               tri.tds().vertices_end()) {}
};

}  // namespace tarnwick

#endif
