// The computations behind TarnwickGeometry's .Call routines, one per
// capability, each in its own file.
#ifndef TARNWICK_GEOMETRY_H
#define TARNWICK_GEOMETRY_H

#include <Rcpp.h>

// Mesh bookkeeping (mesh_topology.cpp). With `it` NULL, `xyz` is a triangle
// soup (3 x 3m corners): `vertices` merges corners into vertices by exact
// coordinates. Otherwise `it` (3 x m, 1-based) indexes the columns of `xyz`.
// `topology` adds edge uses, orientation and components; `area` the summed
// triangle area.
Rcpp::List mesh_topology(Rcpp::NumericMatrix xyz, SEXP it, bool vertices, bool topology,
                         bool area);

// The number of leading triangles (`it`: 1-based vertex numbers, three per
// triangle) that form a closed, consistently oriented surface, every edge
// traversed as often in each direction (closed_prefix.cpp).
int closed_prefix(Rcpp::IntegerVector it);

#endif
