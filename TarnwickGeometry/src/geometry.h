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

// Point-in-shape queries (inside.cpp) against the alpha shape of `points`
// (3 x n) at `alpha`, built as alpha_hull() builds it. `queries` (3 x q or
// NULL): whether each lies in the closed region of the interior cells (NA
// when not finite). `triangles` (a 3 x 3m soup or NULL): the classification
// of each triangle's facet (NA when it is not one). `regions` adds the
// connected interior region of each inside query and of each regular
// triangle's interior side. Always the counts of regular and singular facets.
Rcpp::List inside_shape(Rcpp::NumericMatrix points, double alpha, SEXP queries, SEXP triangles,
                        bool regions);

#endif
