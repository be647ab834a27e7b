// The computations behind TarnwickGeometry's .Call routines, one per
// capability, each in its own file.
#ifndef TARNWICK_GEOMETRY_H
#define TARNWICK_GEOMETRY_H

#include <Rcpp.h>

#include <cstddef>
#include <string>
#include <vector>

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

// Mesh bookkeeping (mesh_topology.cpp). With `it` NULL, `xyz` is a triangle
// soup (3 x 3m corners): `vertices` merges corners into vertices by exact
// coordinates (numbered in coordinate order). Otherwise `it` (3 x m,
// 1-based) indexes the columns of `xyz`. `topology` adds edge uses,
// orientation and components; `area` the summed triangle area; `pieces`
// (with the topology) each component's area, lowest corner, closedness and
// enclosed volume against a corner of its own, and each triangle's share.
// A mesh of more than `block` corners is worked on in blocks of that many
// on the threads, with the same result; `block` 0: in one pass here.
Rcpp::List mesh_topology(Rcpp::NumericMatrix xyz, SEXP it, bool vertices, bool topology,
                         bool area, bool pieces, std::size_t block, const ThreadOptions& options);

// Nearest-neighbour distance of each point (point_spacing.cpp); `points` is
// 3 x n. Repeated points are at distance 0.
Rcpp::NumericVector point_spacing(Rcpp::NumericMatrix points);

// The alpha spectrum (alpha_spectrum.cpp): the values at which the boundary
// triangles change, the state of the shape at each (solid pieces,
// cavities, singular triangles, edges used by neither 0 nor 2 boundary
// triangles) and the smallest alphas for "all_points", "one_piece",
// "closed" and "outer", each with the largest double of the same state.
// Without `spectrum`, the smallest alphas alone.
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

// The piece of each input point (inside.cpp), for Tarnwick's pieces():
// `triangles` (a 3 x 3m soup) cut into pieces numbered 1, 2, ... (`piece`,
// one per triangle), with `term` each triangle's signed volume against a
// corner of its piece. A point at a corner goes to the lowest piece there;
// a point inside the solid to the piece whose regular triangles enclose the
// most volume around its connected interior region. Also the number of
// singular triangles of each piece.
Rcpp::List shape_pieces(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericMatrix triangles,
                        Rcpp::IntegerVector piece, Rcpp::NumericVector term);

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
// `out`, written whole or not at all (ply_parts.cpp); `interrupt_after`
// as for write_mesh_file().
Rcpp::List join_ply_parts(const std::vector<std::string>& parts, const std::string& out,
                          double interrupt_after);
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

// Points of a file sorted by group into a store (group_store.cpp).
// group_values(): one pass over the file for the count of points and the
// sorted distinct values of its property `by` (NaN left out), with the
// points of each. write_group_store(): the file's points as records (x, y,
// z, label) grouped in order, group g from `offset[g]`; a point's group is
// `codes[point]` (1-based, NA for none; `ncodes` values) or its value of
// `by` among `values`; its label its number (1-based), `labels[point]`, or
// the property `label_name`.
Rcpp::List group_values(const std::string& path, const std::string& by);
Rcpp::List write_group_store(const std::string& path, const std::string& label_name,
                             const double* labels, double nlabels, const std::string& by,
                             const int* codes, double ncodes, const Rcpp::NumericVector& values,
                             const Rcpp::NumericVector& sizes, const std::string& store);

// Part files of a grouped call (group_parts.cpp). write_group_part(): the
// vertex records (5 x n: x, y, z, label, group) and 0-based triangles (3 x
// m) of a batch of groups, written whole. join_group_parts(): the parts as
// one binary PLY file with label and group properties, by streaming.
void write_group_part(const std::string& path, const Rcpp::NumericMatrix& records,
                      const Rcpp::IntegerMatrix& faces);
Rcpp::List join_group_parts(const std::vector<std::string>& parts, const std::string& out,
                            const std::vector<std::string>& comments, double interrupt_after);

// Mesh files (mesh_files.cpp). read_ply_mesh(): a PLY file's vertices (vb,
// 4 x n, a row of ones last), triangles (it, 3 x m, 1-based; polygons
// fanned out from their first corner) and other scalar vertex properties
// (a named list of double vectors). write_mesh_file(): the triangles of
// `it` (3 x m, 1-based; NULL for the columns of `xyz` in threes) over the
// vertices `xyz` (3 x n, finite) to `path`, written whole or not at all,
// as `format` "ply" (with `labels` and `group`, NULL or one double per
// vertex, and the header `comments`), "stl" or "obj". `interrupt_after`
// > 0: the tests' interrupt after that many writes (checked_writes.h).
Rcpp::List read_ply_mesh(const std::string& path);
void write_mesh_file(const std::string& path, const std::string& format,
                     const Rcpp::NumericMatrix& xyz, SEXP it, SEXP labels, SEXP group,
                     const std::vector<std::string>& comments, double interrupt_after,
                     SEXP properties);

// Paths (paths.cpp). path_info(): for each path, its `kind` ("none",
// "file", "folder", "fifo", "device", "socket", "other", following links),
// `device` and `inode`. probe_output(): refuses a target that is not a
// regular file, or whose folder does not take a new file.
Rcpp::List path_info(const std::vector<std::string>& paths);
void probe_output(const std::string& path);

// The outer boundary of the alpha shape of `points` (3 x n) at `alpha`
// (outer_surface.cpp): for each triangle of a soup (3 x 3m), whether it is
// a regular facet whose exterior side is the outside (not a cavity); NA
// when it is no facet of the shape.
Rcpp::LogicalVector outer_triangles(Rcpp::NumericMatrix points, double alpha,
                                    Rcpp::NumericMatrix triangles);

// Whether each query (3 x q; NA when not finite) lies inside or on a closed
// triangle surface (inside_mesh.cpp): `xyz` its vertices (3 x n) and `it`
// (3 x m, 1-based) its triangles, or `xyz` a soup (3 x 3m) with `it` NULL.
Rcpp::LogicalVector inside_mesh(Rcpp::NumericMatrix xyz, SEXP it, Rcpp::NumericMatrix query);

// CGAL's alpha wrap of `points` (3 x n) for a ball of `radius` and an
// `offset` (alpha_wrap.cpp; NaN for the defaults: 3 times the 99th
// percentile of nearest-neighbour distances times
// sqrt(max(1, log(n) / log(100))), and radius / 30): `vertices`
// (3 x v), `triangles` (3 x m, 1-based, outward), per vertex its
// `nearest` input point (1-based) and the `distance` to it, and the
// `radius` and `offset` used. `phase` > 0, for the tests, sends the
// process SIGINT just before the phase-th check for interrupts between
// stages (1: after the intake, 2: after the k-d tree, 3: after the radius,
// 4: at the start of the flood fill, 5: at its end, 6: after the wrap).
Rcpp::List alpha_wrap(Rcpp::NumericMatrix points, double radius, double offset, int phase);

#endif
