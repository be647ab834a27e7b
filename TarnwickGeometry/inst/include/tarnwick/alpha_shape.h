// The CGAL configuration: kernel, vertex and cell bases, data structures
// and triangulations. Pure CGAL, no R. Every routine that builds a shape,
// in either package, and the benchmark's bare programs include it, so all
// of them build exactly the same triangulation.
//
// `Delaunay` is what the routines compute on: CGAL's plain Delaunay
// vertex and cell, the cell carrying seven bytes (its rank against the
// alphas of a call, and its place in the cell container) where the plain
// cell has padding, so it is no bigger.
// `AlphaShape` is CGAL's fixed-alpha shape over the same kernel; it
// classifies every simplex through a map of edges, at about four times
// the cost of the triangulation, and is kept only as the reference the
// tests hold the ranked classification to. Both triangulations insert the
// same points in the same order into containers that grow alike, so they
// enumerate their vertices, cells and facets in the same order.
#ifndef TARNWICK_ALPHA_SHAPE_H
#define TARNWICK_ALPHA_SHAPE_H

// Tarnwick's routine runs on R's thread only. With threads on, CGAL keeps
// a thread_local map that every point insertion touches, and in a shared
// library each touch is a call to __tls_get_addr (about 7% of the call's
// instructions); without them it is a plain static. So threads are off
// unless the code is built with CGAL_HAS_THREADS: TarnwickGeometry, which
// runs tiles and groups on threads, sets it for all of its files (one
// library must not mix the two). The exact predicates, hence the results,
// are the same either way.
#if !defined(CGAL_HAS_THREADS) && !defined(CGAL_HAS_NO_THREADS)
#define CGAL_HAS_NO_THREADS
#endif

#include "cgal_failures.h"  // before every other CGAL header

#ifdef CGAL_HAS_THREADS
// With threads, each use of a function's thread_local variable looks up
// its address again, in a shared library through a call to
// __tls_get_addr: CGAL's insertion of a point into a small hole uses its
// map of the hole's edges some hundred times a point (9% of a tile's
// instructions went to those calls). The same variable, its address looked
// up once per call of the function.
// (The empty asm hides where the address came from, so that the compiler
// keeps it instead of looking it up again at each use.)
#include <CGAL/tss.h>
namespace tarnwick {
template <class T>
inline T* address_once(T* p) {
#if defined(__GNUC__)
  __asm__("" : "+r"(p));
#endif
  return p;
}
}  // namespace tarnwick
#undef CGAL_STATIC_THREAD_LOCAL_VARIABLE_0
#define CGAL_STATIC_THREAD_LOCAL_VARIABLE_0(TYPE, VAR) \
  static thread_local TYPE VAR##_of_this_thread;       \
  TYPE& VAR = *::tarnwick::address_once(&VAR##_of_this_thread)
#endif

#include <cstdint>

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Delaunay_triangulation_cell_base_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Fixed_alpha_shape_3.h>
#include <CGAL/Fixed_alpha_shape_cell_base_3.h>
#include <CGAL/Fixed_alpha_shape_vertex_base_3.h>
#include <CGAL/Triangulation_cell_base_with_info_3.h>
#include <CGAL/Triangulation_data_structure_3.h>
#include <CGAL/Triangulation_vertex_base_3.h>

namespace tarnwick {

typedef CGAL::Epick K;
typedef CGAL::Triangulation_vertex_base_3<K> Vb0;
typedef CGAL::Fixed_alpha_shape_vertex_base_3<K, Vb0> Vb;
typedef CGAL::Delaunay_triangulation_cell_base_3<K> Cb0;
typedef CGAL::Fixed_alpha_shape_cell_base_3<K, Cb0> Cb;
typedef CGAL::Triangulation_data_structure_3<Vb, Cb, CGAL::Sequential_tag> Tds;
typedef CGAL::Delaunay_triangulation_3<K, Tds> Triangulation;
typedef CGAL::Fixed_alpha_shape_3<Triangulation> AlphaShape;
typedef K::Point_3 Point;

// What a cell of `Delaunay` carries: bytes only, so that it fits the
// padding after the plain cell's 65 bytes (a 72-byte cell either way).
struct CellTag {
  std::uint8_t rank;      // against the sorted alphas of a call
  std::uint8_t place[6];  // in the cell container, little end first
};

typedef CGAL::Triangulation_cell_base_with_info_3<CellTag, K, Cb0> DCb;
typedef CGAL::Triangulation_data_structure_3<Vb0, DCb, CGAL::Sequential_tag> DTds;
typedef CGAL::Delaunay_triangulation_3<K, DTds> Delaunay;

}  // namespace tarnwick

#endif
