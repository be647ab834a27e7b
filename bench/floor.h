// The floor's computation, for floor.cpp (the whole cloud) and
// floor-parallel.cpp (tiles): CGAL's Delaunay triangulation of the points
// and nothing else. The same kernel, compiler, flags and thread
// configuration as Tarnwick's single call (alpha_shape.h), but CGAL's plain
// vertex and cell bases: no ranks, no places, no boundary, no labels, no
// output. The points go in by range insertion (spatially sorted, as the
// package's do); the triangulation is then destroyed.
#ifndef TARNWICK_BENCH_FLOOR_H
#define TARNWICK_BENCH_FLOOR_H

#include "tarnwick/alpha_shape.h"  // CGAL_HAS_NO_THREADS and the kernel

#include <cstddef>
#include <vector>

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Delaunay_triangulation_cell_base_3.h>
#include <CGAL/Triangulation_data_structure_3.h>
#include <CGAL/Triangulation_vertex_base_3.h>

typedef tarnwick::K K;
typedef tarnwick::Point Point;
typedef CGAL::Triangulation_vertex_base_3<K> Vb;
typedef CGAL::Delaunay_triangulation_cell_base_3<K> Cb;
typedef CGAL::Triangulation_data_structure_3<Vb, Cb, CGAL::Sequential_tag> Tds;
typedef CGAL::Delaunay_triangulation_3<K, Tds> Plain;

struct Result {
  std::size_t cells;
  int dimension;
};

// The whole measured work, in one function that callgrind can be told to
// count alone (--toggle-collect=floor_work).
__attribute__((noinline)) inline Result floor_work(const std::vector<Point>& points) {
  Plain dt;
  dt.insert(points.begin(), points.end());
  const Result r = {dt.number_of_finite_cells(), dt.dimension()};
  return r;
}

#endif
