// The computations behind TarnwickGeometry's .Call routines, one per
// capability, each in its own file.
#ifndef TARNWICK_GEOMETRY_H
#define TARNWICK_GEOMETRY_H

#include <Rcpp.h>

#include <cstddef>
#include <string>
#include <vector>

// Mesh bookkeeping (mesh_topology.cpp). With `it` NULL, `xyz` is a triangle
// soup (3 x 3m corners): `vertices` merges corners into vertices by exact
// coordinates. Otherwise `it` (3 x m, 1-based) indexes the columns of `xyz`.
// `topology` adds edge uses, orientation and components; `area` the summed
// triangle area.
Rcpp::List mesh_topology(Rcpp::NumericMatrix xyz, SEXP it, bool vertices, bool topology,
                         bool area);

// Nearest-neighbour distance of each point (point_spacing.cpp); `points` is
// 3 x n. Repeated points are at distance 0.
Rcpp::NumericVector point_spacing(Rcpp::NumericMatrix points);

// The alpha spectrum (alpha_spectrum.cpp): the values at which the boundary
// triangles change, the state of the shape at each (solid pieces,
// cavities, singular triangles, edges used by neither 0 nor 2 boundary
// triangles) and the smallest alphas for "all_points", "one_piece" and
// "closed". Without `spectrum`, the smallest alphas alone.
Rcpp::List alpha_spectrum(Rcpp::NumericMatrix points, bool spectrum);

// Boundary surfaces at each of `alphas` from one triangulation
// (alpha_sweep.cpp), each like Tarnwick's single call. `reference` adds, as
// the attribute "reference", the results of CGAL's fixed-alpha shape built
// on the same triangulation at each alpha.
Rcpp::List alpha_sweep(Rcpp::NumericMatrix points, Rcpp::NumericVector alphas,
                       Rcpp::NumericVector labels, bool volume, bool reference);

// The number of leading triangles that form a closed, consistently oriented
// surface, every edge traversed as often in each direction
// (closed_prefix.cpp): of a soup (3 x 3m, corners merged by exact
// coordinates) or, with `soup` NULL, of `it` (1-based vertex numbers, three
// per triangle).
int closed_prefix(SEXP soup, SEXP it);

// The triangles of a projected soup (`screen`: 3 x 3m, screen x, screen y
// and depth, larger nearer) that are nearest at the centre of some pixel of
// a `pixels` (nx, ny) grid over `window` (x0, x1, y0, y1), as 1-based
// indices in list order (pixel_owners.cpp).
Rcpp::IntegerVector pixel_owners(Rcpp::NumericMatrix screen, Rcpp::NumericVector window,
                                 Rcpp::IntegerVector pixels);

// Point-in-shape queries (inside.cpp) against the alpha shape of `points`
// (3 x n) at `alpha`, built as alpha_hull() builds it. `queries` (3 x q or
// NULL): whether each lies in the closed region of the interior cells (NA
// when not finite). `triangles` (a 3 x 3m soup or NULL): the classification
// of each triangle's facet (NA when it is not one). `regions` adds the
// connected interior region of each inside query and of each regular
// triangle's interior side. Always the counts of regular and singular facets.
Rcpp::List inside_shape(Rcpp::NumericMatrix points, double alpha, SEXP queries, SEXP triangles,
                        bool regions);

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

// The volumes of tiles joined (tiles.cpp): c(exterior, interior) from each
// tile's owned interior volume and all tiles' hull points (3 x h).
Rcpp::NumericVector tile_volumes(const Rcpp::NumericVector& interior,
                                 const Rcpp::NumericMatrix& hull);

// The same share of one tile, each used vertex once: `points` (3 x v) and
// `labels` (v) of the vertices, `corners` (3 per triangle, 0-based into
// them), `regular`, and with `volume` `interior` and `hull`.
Rcpp::List alpha_tile_indexed(Rcpp::NumericMatrix points, double alpha,
                              Rcpp::NumericVector labels, bool volume,
                              Rcpp::NumericVector core_box);


// The indexed shares of the tiles (a list) expanded into one list of
// corners (`vertices`, 3 x 3m, and `vertex_labels`): every tile's regular
// triangles, then every tile's singular ones.
SEXP join_tiles(SEXP parts);

// The single call on CGAL's fixed-alpha shape, for the tests only
// (reference.cpp): the result Tarnwick's routine gives, computed the way it
// first was.
Rcpp::List fixed_alpha_reference(Rcpp::NumericMatrix points, double alpha,
                                 Rcpp::NumericVector labels, bool volume);

// Tarnwick's single call, sending its process SIGINT just before its
// `phase`-th check for interrupts (1: after the intake, 2: after the
// triangulation, 3: after the cells are ranked, 4: after the boundary is
// found, 5: before the result is written; 0 or more: none), for the tests.
Rcpp::List interrupted_hull(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericVector labels,
                            bool volume, int phase);

// A source of points (point_files.cpp): a point file (`path` not empty;
// `label` names the vertex property or column holding the labels, empty
// for the points' numbers), or `n` points in memory (3 x n at `xyz`) with
// one label each.
struct PointInput {
  std::string path, label;
  const double* xyz = nullptr;
  const double* labels = nullptr;
  std::size_t n = 0;
};

// scan_points(): the count, the extent, a sample of about `sample_size` to
// twice that many points spread over the source, and up to four points
// that span it (5 x s: x, y, z, number, label). read_point_file(): the
// points (3 x m) and labels inside `box` (6 bounds, closed), or all of them
// for a null box.
Rcpp::List scan_points(const PointInput& source, double sample_size);
Rcpp::List read_point_file(const PointInput& source, const double* box);

// Tiles that workers read for themselves (tiles.cpp). tile_tree(): the k-d
// split of a sample, as a tree (4 x nodes), cores (6 x k) and the sample's
// points in each core and grown core. write_tile_store(): the source
// written to `path` as records grouped by core and cell (`lower`, `upper`:
// 3 bounds each). tile_runs(): the store's record ranges (2 x r: first,
// count) a tile reads (`offset`: `noffset` values). alpha_tile_store(): a
// tile's share computed from the store, returned as alpha_tile_indexed()
// returns it or, with `part` not empty, written to that part file and
// summed up. store_tile(): a tile's points and labels.
Rcpp::List tile_tree(Rcpp::NumericMatrix sample, double margin, int tiles, double min_thickness);
Rcpp::List write_tile_store(const PointInput& source, const Rcpp::NumericMatrix& nodes,
                            const Rcpp::NumericMatrix& cores, const double* lower,
                            const double* upper, double margin, const std::string& path,
                            bool with_labels);
Rcpp::NumericMatrix tile_runs(const Rcpp::NumericMatrix& cores, const Rcpp::NumericMatrix& grid,
                              const double* offset, std::size_t noffset, int tile, double margin);
Rcpp::List alpha_tile_store(const std::string& path, int width, const Rcpp::NumericMatrix& runs,
                            Rcpp::NumericVector core_box, double margin,
                            const Rcpp::NumericMatrix& span, double alpha, bool volume,
                            const std::string& part);
Rcpp::List store_tile(const std::string& path, int width, const Rcpp::NumericMatrix& runs,
                      Rcpp::NumericVector core_box, double margin,
                      const Rcpp::NumericMatrix& span);

// How a routine runs on threads of this process (threads.h): on up to
// `threads` threads, calling `progress` (NULL, or an R function of the
// number of jobs just finished) on R's thread, and for the tests raising
// SIGINT once `hook_after` jobs of its `hook_phase`-th run (from 1) are
// done (0: never).
struct ThreadOptions {
  int threads = 1;
  SEXP progress = R_NilValue;
  int hook_phase = 0, hook_after = 0;
};

// How many columns of `vertices` (3 x k) differ from the column of `points`
// (3 x n) that `rows` (k doubles, 1-based; NaN for none) names
// (foreign_corners.cpp), on threads.
double foreign_corners(Rcpp::NumericMatrix points, Rcpp::NumericMatrix vertices, SEXP rows,
                       const ThreadOptions& options);

// Job bodies running on threads of this process now (threads.h).
int threads_running();

// The tiles of a split computed on threads (tiles.cpp), from the points in
// memory (3 x n, finite) with a label each: each tile's points as the
// store gives them (inside its core grown by `margin`, closed, with the
// spanning points of `span`, in the cloud's order), its share computed as
// alpha_tile_store() computes it. Joined: `vertices` and `vertex_labels`
// as join_parts() gives them from the same tiles' parts, `interior` (each
// tile's) and `hull` (every tile's hull points, tile after tile). With
// `parts` (one path per tile), each tile's part file written instead, and
// one summary per tile as alpha_tile_store() returns it. With `volume` and
// triangles, `vertices` carries tile_volumes() as its attribute "volume".
Rcpp::List alpha_tiles(const Rcpp::NumericMatrix& points, const Rcpp::NumericVector& labels,
                       double alpha, bool volume, const Rcpp::NumericMatrix& nodes,
                       const Rcpp::NumericMatrix& cores, double margin,
                       const Rcpp::NumericMatrix& span, const std::vector<std::string>& parts,
                       const ThreadOptions& options);

// The part files of the tiles joined into one binary PLY with labels at
// `out`, written as `tmp` first (ply_parts.cpp).
Rcpp::List join_ply_parts(const std::vector<std::string>& parts, const std::string& out,
                          const std::string& tmp);
// The same parts as the corners of one R result (`vertices`, 3 x 3m, and
// `vertex_labels`): every part's regular triangles, then its singular ones.
Rcpp::List join_parts(const std::vector<std::string>& parts);
// Groups (groups.cpp): the single call on each group of the points (3 x n)
// with the group's labels (one per column) and `alphas[g]`. Group g has
// `sizes[g]` columns: the next ones in order, or, with `index` (NULL or
// 1-based column numbers, the groups' in turn), the next ones `index`
// names. One list per group with the single call's `vertices`,
// `vertex_labels` and `volume`, and its `alpha`, `n_points` and `points`
// (3 x sizes[g]); the attribute "empty" lists the groups (1-based) without
// facets, which do not warn.
Rcpp::List alpha_hull_groups(Rcpp::NumericMatrix points, Rcpp::NumericVector labels,
                             Rcpp::NumericVector alphas, bool volume, Rcpp::IntegerVector sizes,
                             SEXP index);

// The same batch with each used vertex once, for a worker to send back
// (about a quarter of the bytes): `points` (3 x v) and `labels` of the
// vertices, group after group, `corners` (3 per triangle, 0-based into the
// group's vertices), and per group `triangles`, `vertices`, `exterior` and
// `interior`; with `alphas`, `sizes`, `volume` and `empty` as given or found.
Rcpp::List alpha_hull_groups_indexed(Rcpp::NumericMatrix points, Rcpp::NumericVector labels,
                                     Rcpp::NumericVector alphas, bool volume,
                                     Rcpp::IntegerVector sizes, SEXP index);

// All groups of a cloud on threads (threads.h): group g is the points whose
// `codes` (1 .., NA for none) is the g-th code that has points, in the
// cloud's order; `alphas` has one value, or one per code. The records as
// alpha_hull_groups() gives them, with its attributes and "codes" (the
// code of each group).
Rcpp::List alpha_hull_groups_threaded(const Rcpp::NumericMatrix& points,
                                      const Rcpp::NumericVector& labels,
                                      const Rcpp::IntegerVector& codes,
                                      const Rcpp::NumericVector& alphas, bool volume,
                                      const ThreadOptions& options);

// The records alpha_hull_groups() gives, from an indexed batch and the
// groups' points (`points` and `index` as the batch had them).
Rcpp::List join_groups(Rcpp::List part, Rcpp::NumericMatrix points, SEXP index);

#endif
