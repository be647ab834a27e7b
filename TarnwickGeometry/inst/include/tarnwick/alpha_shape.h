// The CGAL configuration of the alpha shape: kernel, vertex and cell bases,
// data structure and triangulation. Pure CGAL, no R. Every routine that
// builds a shape, in either package, and the benchmark's bare program
// include it, so all of them build exactly the same shape.
#ifndef TARNWICK_ALPHA_SHAPE_H
#define TARNWICK_ALPHA_SHAPE_H

// R runs this code on its main thread only. With threads on, CGAL keeps a
// thread_local map that every point insertion touches, and in a shared
// library each touch is a call to __tls_get_addr (about 7% of the call's
// instructions); without them it is a plain static. The exact predicates,
// hence the results, are the same either way.
#ifndef CGAL_HAS_NO_THREADS
#define CGAL_HAS_NO_THREADS
#endif

#include "cgal_failures.h"  // before every other CGAL header

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Delaunay_triangulation_cell_base_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Fixed_alpha_shape_3.h>
#include <CGAL/Fixed_alpha_shape_cell_base_3.h>
#include <CGAL/Fixed_alpha_shape_vertex_base_3.h>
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

}  // namespace tarnwick

#endif
