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

// Tiles (tiles.cpp). One tile's share of the alpha-shape boundary: the
// computation of Tarnwick's routine on the tile's points (3 x n), keeping
// the triangles, and with `volume` the interior cells, whose
// lexicographically smallest corner lies in the half-open core box (lower
// x, y, z, upper x, y, z), plus the tile's hull vertices in that box.
Rcpp::List alpha_tile(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericVector labels,
                      bool volume, Rcpp::NumericVector core_box);
// A k-d split of the points (3 x n) into about `tiles` cores, none thinner
// than `min_thickness`, with each tile's point indices (1-based, in input
// order) for its core grown by `margin`.
Rcpp::List split_tiles(Rcpp::NumericMatrix points, double margin, int tiles,
                       double min_thickness);
// Volume of the convex hull of the points (3 x n).
double hull_volume(Rcpp::NumericMatrix points);

#endif
