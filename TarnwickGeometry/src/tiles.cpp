// Tiled alpha shapes: one tile's share of the boundary (the triangles and
// labels Tarnwick's one routine gives on the tile's points, keeping what
// the tile's core owns), the split of a cloud into tiles in one native pass,
// and the volume of a convex hull.
//
// Ownership: a triangle or a cell belongs to the tile whose core holds its
// lexicographically smallest corner (x, then y, then z, exact comparison),
// cores being half-open boxes [lo, hi) that partition space. Why the margin
// around each core makes the owned part exactly the one-call result is
// argued where the margin is chosen (Tarnwick's R/tiles.R).
#include "geometry.h"
#include "file_io.h"
#include "tarnwick/interrupt.h"
#include "threads.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/delaunay.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"
#include "part_file.h"
#include "point_source.h"

namespace {

using tarnwick::Delaunay;
using tarnwick::Point;

using tarnwick::check_interrupt;

inline bool lex_less(const Point& a, const Point& b) { return tarnwick::point_less(a, b); }

// The half-open core box [lo, hi) of a tile; bounds may be infinite.
struct Core {
  double lo[3], hi[3];
  bool holds(const Point& p) const {
    const double c[3] = {p.x(), p.y(), p.z()};
    for (int d = 0; d < 3; ++d) {
      if (!(c[d] >= lo[d] && c[d] < hi[d])) return false;
    }
    return true;
  }
};

struct OwnedFacet {
  const Core& core;
  bool operator()(const tarnwick::Facet& f) const {
    const Point* least = nullptr;
    for (int k = 1; k < 4; ++k) {
      const Point& p = f.first->vertex((f.second + k) % 4)->point();
      if (least == nullptr || lex_less(p, *least)) least = &p;
    }
    return core.holds(*least);
  }
};

struct OwnedCell {
  const Core& core;
  bool operator()(const tarnwick::Cell_handle& c) const {
    const Point* least = &c->vertex(0)->point();
    for (int k = 1; k < 4; ++k) {
      const Point& p = c->vertex(k)->point();
      if (lex_less(p, *least)) least = &p;
    }
    return core.holds(*least);
  }
};

Core read_core(const Rcpp::NumericVector& core) {
  if (core.size() != 6) {
    throw std::invalid_argument("the core box must have 6 bounds: lower x, y, z, upper x, y, z");
  }
  Core c;
  for (int d = 0; d < 3; ++d) {
    c.lo[d] = core[d];
    c.hi[d] = core[d + 3];
    if (std::isnan(c.lo[d]) || std::isnan(c.hi[d])) {
      throw std::invalid_argument("the core box has a NaN bound");
    }
  }
  return c;
}

Rcpp::NumericMatrix points_matrix(const std::vector<Point>& pts) {
  Rcpp::NumericMatrix out(3, static_cast<int>(pts.size()));
  double* o = REAL(out);
  for (std::size_t k = 0; k < pts.size(); ++k) {
    o[3 * k] = pts[k].x();
    o[3 * k + 1] = pts[k].y();
    o[3 * k + 2] = pts[k].z();
  }
  return out;
}

// The tile's share of the boundary at `alpha`: the single call's
// computation on the tile's points (the Delaunay triangulation, inserted in
// the order given, as the single call inserts them; its boundary ranked at
// the one alpha; the labels from the tile's own label map, which the margin
// makes agree with the one call's), keeping the facets its core owns, in
// order, each turned to the side it faces. With `volume`, the owned
// interior cells' volume, summed in the finite cells' order, and the
// vertices of the tile's convex hull that its core holds: every vertex of
// the cloud's hull is a hull vertex of the one tile whose core holds it,
// so these points, over all tiles, span the cloud's hull.
struct TileShare {
  tarnwick::Surface surface;
  double interior = 0.0;
  std::vector<Point> hull;
};

//
// Pure computation, for R's thread and for worker threads alike: `alpha`
// has been checked, `na` is R's NA (read on R's thread), and `pause()`
// runs between the phases (an interrupt check, or a worker's look at
// whether its run was cancelled).
template <class Pause>
void tile_share(const tarnwick::PointColumns& columns, const double* labels, std::size_t nlab,
                double alpha, bool volume, const Core& core, double na, TileShare& share,
                const Pause& pause) {
  pause();
  Delaunay dt;
  dt.insert(columns.begin(), columns.end());
  pause();
  tarnwick::ranked::Boundary b;
  tarnwick::ranked::boundary_at(dt, alpha, false, b, pause);
  pause();
  const OwnedFacet owned{core};
  std::size_t kept = 0, regular = 0;
  for (std::size_t f = 0; f < b.facets.size(); ++f) {
    if (!owned(b.facets[f])) continue;
    if (f < b.regular) ++regular;
    b.facets[kept++] = b.facets[f];
  }
  b.facets.resize(kept);
  {
    const tarnwick::PointLabels<Point> label_map(columns.data(), columns.nrow(), columns.size(),
                                                 labels, nlab, na);
    tarnwick::collect_surface(dt, b.facets, label_map, na, share.surface);
  }
  share.surface.regular = regular;
  if (!volume) return;
  if (dt.dimension() == 3) {
    const OwnedCell owned_cell{core};
    for (Delaunay::Finite_cells_iterator c = dt.finite_cells_begin(); c != dt.finite_cells_end();
         ++c) {
      if (tarnwick::rank(*c) == 0 && owned_cell(c)) {
        share.interior = share.interior + tarnwick::cell_volume(c);
      }
    }
    std::vector<Delaunay::Vertex_handle> adjacent;
    dt.adjacent_vertices(dt.infinite_vertex(), std::back_inserter(adjacent));
    for (std::size_t k = 0; k < adjacent.size(); ++k) {
      if (core.holds(adjacent[k]->point())) share.hull.push_back(adjacent[k]->point());
    }
  } else {
    for (Delaunay::Finite_vertices_iterator v = dt.finite_vertices_begin();
         v != dt.finite_vertices_end(); ++v) {
      if (core.holds(v->point())) share.hull.push_back(v->point());
    }
  }
}

void add_volume(const TileShare& share, Rcpp::List& out) {
  out["interior"] = share.interior;
  out["hull"] = points_matrix(share.hull);
}

// The share of a tile given as an R matrix and labels, checked as the
// single call checks its points.
void matrix_share(const Rcpp::NumericMatrix& points, double alpha, const Rcpp::NumericVector& labels,
                  bool volume, const Core& core, TileShare& share) {
  const tarnwick::PointColumns columns = tarnwick::intake(points, labels);
  tarnwick::check_alpha(alpha);
  tile_share(columns, REAL(labels), static_cast<std::size_t>(labels.size()), alpha, volume, core,
             NA_REAL, share, check_interrupt);
}

// The share as alpha_tile_indexed() returns it.
Rcpp::List indexed_list(const TileShare& share, bool volume) {
  // The same corners, in the same order, with the same labels as
  // alpha_tile() gives, but each vertex once: about a quarter of the bytes
  // to send back from a worker.
  const tarnwick::Surface& s = share.surface;
  const int m = tarnwick::triangle_count(s.triangles());
  const int v = static_cast<int>(s.vertices());
  Rcpp::NumericMatrix xyz(Rcpp::no_init(3, v));
  std::copy(s.xyz.begin(), s.xyz.end(), REAL(xyz));
  Rcpp::NumericVector xyz_labels(s.label.begin(), s.label.end());
  Rcpp::IntegerVector corners(Rcpp::no_init(3 * m));
  std::copy(s.corner.begin(), s.corner.end(), INTEGER(corners));
  check_interrupt();
  Rcpp::List out = Rcpp::List::create(Rcpp::Named("points") = xyz,
                                      Rcpp::Named("labels") = xyz_labels,
                                      Rcpp::Named("corners") = corners,
                                      Rcpp::Named("regular") = static_cast<int>(s.regular));
  if (volume) add_volume(share, out);
  return out;
}

}  // namespace

Rcpp::List alpha_tile(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericVector labels,
                      bool volume, Rcpp::NumericVector core_box) {
  const Core core = read_core(core_box);
  TileShare share;
  matrix_share(points, alpha, labels, volume, core, share);
  const tarnwick::Surface& s = share.surface;
  const int m = tarnwick::triangle_count(s.triangles());
  Rcpp::NumericMatrix vertices(Rcpp::no_init(3, 3 * m));
  Rcpp::NumericVector vertex_labels(Rcpp::no_init(3 * m));
  tarnwick::write_surface(s, 0, s.triangles(), REAL(vertices), REAL(vertex_labels));
  check_interrupt();
  Rcpp::List out = Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                                      Rcpp::Named("vertex_labels") = vertex_labels,
                                      Rcpp::Named("regular") = static_cast<int>(s.regular));
  if (volume) add_volume(share, out);
  return out;
}

Rcpp::List alpha_tile_indexed(Rcpp::NumericMatrix points, double alpha,
                              Rcpp::NumericVector labels, bool volume,
                              Rcpp::NumericVector core_box) {
  const Core core = read_core(core_box);
  TileShare share;
  matrix_share(points, alpha, labels, volume, core, share);
  return indexed_list(share, volume);
}

namespace {

// An element of a list by name, or NULL (no allocation: R keeps a list's
// names as a character vector).
SEXP list_element(SEXP list, const char* name) {
  const SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return R_NilValue;
  for (R_xlen_t j = 0; j < XLENGTH(names); ++j) {
    if (std::strcmp(CHAR(STRING_ELT(names, j)), name) == 0) return VECTOR_ELT(list, j);
  }
  return R_NilValue;
}

// One tile's share as alpha_tile_indexed() returns it, read in place: the
// R function has checked it, and anything else is refused here rather
// than converted (a conversion could truncate corners, or warn, and under
// options(warn = 2) jump over this frame).
struct Share {
  const double* points;
  const double* labels;
  const int* corners;
  std::size_t v, c, regular;  // vertices, corners, corners of regular triangles

  Share(SEXP parts, R_xlen_t t) {
    const SEXP part = VECTOR_ELT(parts, t);
    const int tile = static_cast<int>(t) + 1;
    if (TYPEOF(part) != VECSXP) fail(tile, "is not a list");
    const SEXP xyz = list_element(part, "points");
    const SEXP lab = list_element(part, "labels");
    const SEXP cor = list_element(part, "corners");
    const SEXP reg = list_element(part, "regular");
    if (TYPEOF(xyz) != REALSXP || !Rf_isMatrix(xyz) || Rf_nrows(xyz) != 3) {
      fail(tile, "has no `points`, a double matrix with 3 rows");
    }
    v = static_cast<std::size_t>(Rf_ncols(xyz));
    if (TYPEOF(lab) != REALSXP || static_cast<std::size_t>(XLENGTH(lab)) != v) {
      fail(tile, "has no `labels`, a double vector with one label per point");
    }
    if (TYPEOF(cor) != INTSXP || XLENGTH(cor) % 3 != 0) {
      fail(tile, "has no `corners`, an integer vector with three per triangle");
    }
    c = static_cast<std::size_t>(XLENGTH(cor));
    const double r = TYPEOF(reg) == INTSXP && XLENGTH(reg) == 1 && INTEGER(reg)[0] != NA_INTEGER
                         ? INTEGER(reg)[0]
                         : TYPEOF(reg) == REALSXP && XLENGTH(reg) == 1 ? REAL(reg)[0] : -1;
    if (!(r >= 0 && 3 * r <= c && r == std::floor(r))) {
      fail(tile, "has no `regular`, a whole number from 0 to its number of triangles");
    }
    regular = 3 * static_cast<std::size_t>(r);
    points = REAL(xyz);
    labels = REAL(lab);
    corners = INTEGER(cor);
  }

  void check(int tile, InterruptCheck& interrupt) const {
    for (std::size_t j = 0; j < 3 * v; ++j) {
      if (!std::isfinite(points[j])) fail(tile, "has a point with a non-finite coordinate");
    }
    interrupt(3 * v);
    for (std::size_t j = 0; j < c; ++j) {
      if (corners[j] < 0 || static_cast<std::size_t>(corners[j]) >= v) {
        fail(tile, "has a corner that is not a column of its points (0-based)");
      }
    }
    interrupt(c);
  }

  [[noreturn]] static void fail(int tile, const char* what) {
    throw std::invalid_argument(tfm::format("the share of tile %d %s", tile, what));
  }
};

}  // namespace

SEXP join_tiles(SEXP parts) {
  if (TYPEOF(parts) != VECSXP) {
    throw std::invalid_argument("`parts` must be a list of alpha_tile_indexed() results");
  }
  const R_xlen_t k = XLENGTH(parts);
  InterruptCheck interrupt;
  std::size_t total = 0, total_regular = 0;
  for (R_xlen_t t = 0; t < k; ++t) {
    const Share share(parts, t);
    share.check(static_cast<int>(t) + 1, interrupt);
    total += share.c;
    total_regular += share.regular;
  }
  if (total > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("too many boundary triangles for an R matrix");
  }
  // Shielded, not preserved: should an allocation fail, R's jump releases
  // what was made before it. Every element is written below, so no fill.
  const Rcpp::Shield<SEXP> vertices(Rf_allocMatrix(REALSXP, 3, static_cast<int>(total)));
  const Rcpp::Shield<SEXP> vertex_labels(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(total)));
  double* out = REAL(vertices);
  double* out_labels = REAL(vertex_labels);
  // Every tile's regular triangles first, then every tile's singular ones,
  // as the single call lists them.
  std::size_t at[2] = {0, total_regular};
  for (R_xlen_t t = 0; t < k; ++t) {
    const Share share(parts, t);
    for (std::size_t j = 0; j < share.c; ++j) {
      std::size_t& to = at[j < share.regular ? 0 : 1];
      const double* q = share.points + 3 * static_cast<std::size_t>(share.corners[j]);
      out[3 * to] = q[0];
      out[3 * to + 1] = q[1];
      out[3 * to + 2] = q[2];
      out_labels[to] = share.labels[share.corners[j]];
      ++to;
    }
    interrupt(share.c);
  }
  const Rcpp::Shield<SEXP> result(Rf_allocVector(VECSXP, 2));
  const Rcpp::Shield<SEXP> names(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(names, 0, Rf_mkChar("vertices"));
  SET_STRING_ELT(names, 1, Rf_mkChar("vertex_labels"));
  SET_VECTOR_ELT(result, 0, vertices);
  SET_VECTOR_ELT(result, 1, vertex_labels);
  Rf_setAttrib(result, R_NamesSymbol, names);
  return result;
}

double hull_volume(Rcpp::NumericMatrix points) {
  const tarnwick::PointColumns columns = tarnwick::intake_points(points);
  Rcpp::checkUserInterrupt();
  Delaunay dt;
  dt.insert(columns.begin(), columns.end());
  Rcpp::checkUserInterrupt();
  // Volumes are never negative: a sum that overflows is Inf, not NaN.
  double sum = 0.0;
  InterruptCheck interrupt;
  for (Delaunay::Finite_cells_iterator c = dt.finite_cells_begin();
       c != dt.finite_cells_end(); ++c) {
    sum = sum + tarnwick::cell_volume(c);
    interrupt();
  }
  return sum;
}

Rcpp::NumericVector tile_volumes(const Rcpp::NumericVector& interior,
                                 const Rcpp::NumericMatrix& hull) {
  // The interiors summed as R's sum() sums them (in long double, Inf past
  // the largest double), so that a sum of the shares made in R before is
  // the same number.
  long double in = 0.0;
  for (R_xlen_t t = 0; t < interior.size(); ++t) in += interior[t];
  const double inner = in > DBL_MAX ? R_PosInf : in < -DBL_MAX ? R_NegInf : static_cast<double>(in);
  const double whole = hull_volume(hull);
  // Exterior cells on the convex hull can span the whole cloud, so the
  // exterior is the hull's volume minus the interior: never below 0
  // (rounding); unknown (NA) when both overflow to Inf, where an infinite
  // hull around a finite interior leaves an infinite exterior.
  const double exterior = std::isinf(whole) && std::isinf(inner) ? NA_REAL
                          : std::max(0.0, whole - inner);
  return Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                     Rcpp::Named("interior") = inner);
}

// ---- the split -------------------------------------------------------------

namespace {

struct Node {
  int axis;      // -1 for a leaf
  double cut;    // left: coordinate < cut; right: coordinate >= cut
  int child[2];  // node indices
  int leaf;      // tile number of a leaf
};

// A point of the split with its coordinates beside it: the k-d passes
// (extent, quantile, partition) then run over one contiguous array instead
// of chasing indices into the cloud, several times faster at 1e6 points.
struct SplitPoint {
  double c[3];
};

class Splitter {
 public:
  Splitter(const double* xyz, double min_thickness) : xyz_(xyz), thick_(min_thickness) {}

  double coord(int i, int d) const { return xyz_[3 * static_cast<std::size_t>(i) + d]; }

  // Splits the points p[begin, end) inside box [lo, hi) into about k
  // tiles; returns the node index. Only coordinates matter here (the
  // tiles' point lists come from assign()), so the points may be moved.
  int split(std::vector<SplitPoint>& p, std::size_t begin, std::size_t end, int k, Core box) {
    const int self = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{-1, 0.0, {-1, -1}, -1});
    const std::size_t count = end - begin;
    if (k > 1 && count >= 2) {
      double mn[3], mx[3];
      for (int d = 0; d < 3; ++d) {
        mn[d] = std::numeric_limits<double>::infinity();
        mx[d] = -mn[d];
      }
      for (std::size_t j = begin; j < end; ++j) {
        for (int d = 0; d < 3; ++d) {
          const double v = p[j].c[d];
          mn[d] = std::min(mn[d], v);
          mx[d] = std::max(mx[d], v);
        }
      }
      int order[3] = {0, 1, 2};
      std::sort(order, order + 3, [&](int a, int b) { return mx[a] - mn[a] > mx[b] - mn[b]; });
      const int k_left = k / 2;
      for (int t = 0; t < 3; ++t) {
        const int d = order[t];
        // The cut at the quantile k_left / k of the coordinate ...
        std::size_t rank = static_cast<std::size_t>(
            static_cast<double>(count) * k_left / k);
        if (rank >= count) rank = count - 1;
        std::nth_element(p.begin() + begin, p.begin() + begin + rank, p.begin() + end,
                         [d](const SplitPoint& a, const SplitPoint& b) { return a.c[d] < b.c[d]; });
        double cut = p[begin + rank].c[d];
        // ... moved so that neither core is thinner than the minimum; the
        // extent of an outer core is that of its points.
        const double lo = std::max(box.lo[d], mn[d]);
        const double hi = std::min(box.hi[d], mx[d]);
        if (!(hi - lo >= 2 * thick_)) continue;
        cut = std::min(std::max(cut, lo + thick_), hi - thick_);
        const std::vector<SplitPoint>::iterator mid =
            std::partition(p.begin() + begin, p.begin() + end,
                           [d, cut](const SplitPoint& a) { return a.c[d] < cut; });
        const std::size_t left = static_cast<std::size_t>(mid - p.begin());
        if (left == begin || left == end) continue;
        // Tiles follow the points when the cut had to move.
        int kl = static_cast<int>(std::lround(static_cast<double>(k) * (left - begin) / count));
        kl = std::min(std::max(kl, 1), k - 1);
        Core lbox = box, rbox = box;
        lbox.hi[d] = cut;
        rbox.lo[d] = cut;
        const int a = split(p, begin, left, kl, lbox);
        const int b = split(p, left, end, k - kl, rbox);
        nodes_[self].axis = d;
        nodes_[self].cut = cut;
        nodes_[self].child[0] = a;
        nodes_[self].child[1] = b;
        return self;
      }
    }
    nodes_[self].leaf = static_cast<int>(cores_.size());
    cores_.push_back(box);
    core_size_.push_back(static_cast<int>(count));
    return self;
  }

  // Every point into each tile whose core, grown by `margin` on every side
  // (closed), holds it; lists in input order. For boxes, growing the
  // intersection of the half-spaces on the path to a leaf is growing each
  // of them, so one descent finds exactly those tiles.
  std::vector<std::vector<int> > assign(int n, double margin) const {
    std::vector<std::vector<int> > tiles(cores_.size());
    std::vector<int> stack;
    InterruptCheck interrupt(std::size_t(1) << 16);
    for (int i = 0; i < n; ++i) {
      interrupt();
      stack.push_back(0);
      while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        if (node.axis < 0) {
          tiles[node.leaf].push_back(i);
          continue;
        }
        const double v = coord(i, node.axis);
        if (v >= node.cut - margin) stack.push_back(node.child[1]);
        if (v <= node.cut + margin) stack.push_back(node.child[0]);
      }
    }
    return tiles;
  }

  const std::vector<Core>& cores() const { return cores_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<int>& core_size() const { return core_size_; }

 private:
  const double* xyz_;
  double thick_;
  std::vector<Node> nodes_;
  std::vector<Core> cores_;
  std::vector<int> core_size_;
};

// Up to four points of the cloud that span its dimension: the first point,
// the first one different from it, the first not on their line, the first
// not on their plane (exact predicates).
std::vector<int> spanning_points(const double* xyz, int n) {
  std::vector<int> out;
  if (n == 0) return out;
  auto pt = [&](int i) {
    const double* p = xyz + 3 * static_cast<std::size_t>(i);
    return Point(p[0], p[1], p[2]);
  };
  out.push_back(0);
  int i = 1;
  for (; i < n; ++i) {
    if (pt(i) != pt(0)) break;
  }
  if (i == n) return out;
  out.push_back(i);
  for (++i; i < n; ++i) {
    if (!CGAL::collinear(pt(out[0]), pt(out[1]), pt(i))) break;
  }
  if (i >= n) return out;
  out.push_back(i);
  for (++i; i < n; ++i) {
    if (CGAL::orientation(pt(out[0]), pt(out[1]), pt(out[2]), pt(i)) != CGAL::COPLANAR) break;
  }
  if (i >= n) return out;
  out.push_back(i);
  return out;
}

// The split of all n points (3 x n at xyz) into about `tiles` cores.
void split_all(Splitter& splitter, const double* xyz, int n, int tiles) {
  std::vector<SplitPoint> moved(n);
  for (int i = 0; i < n; ++i) {
    for (int d = 0; d < 3; ++d) moved[i].c[d] = xyz[3 * static_cast<std::size_t>(i) + d];
  }
  Core all;
  for (int d = 0; d < 3; ++d) {
    all.lo[d] = -std::numeric_limits<double>::infinity();
    all.hi[d] = std::numeric_limits<double>::infinity();
  }
  splitter.split(moved, 0, moved.size(), tiles, all);
}

}  // namespace

Rcpp::List split_tiles(Rcpp::NumericMatrix points, double margin, int tiles,
                       double min_thickness) {
  if (points.nrow() != 3) throw std::invalid_argument("the points must be a 3-row matrix");
  if (!(margin >= 0) || !std::isfinite(margin)) {
    throw std::invalid_argument("the margin must be a finite number >= 0");
  }
  if (!(min_thickness >= 0) || !std::isfinite(min_thickness)) {
    throw std::invalid_argument("the minimum core thickness must be a finite number >= 0");
  }
  if (tiles < 1) throw std::invalid_argument("the number of tiles must be at least 1");
  const int n = points.ncol();
  const double* xyz = REAL(points);
  for (R_xlen_t k = 0; k < 3 * static_cast<R_xlen_t>(n); ++k) {
    if (!std::isfinite(xyz[k])) throw std::invalid_argument("the points must be finite");
  }

  Splitter splitter(xyz, min_thickness);
  split_all(splitter, xyz, n, tiles);
  check_interrupt();

  std::vector<std::vector<int> > lists = splitter.assign(n, margin);
  // A tile whose own points are flat or collinear would have a lower
  // dimensional triangulation and no classification at all, while the
  // cloud's triangles on it may exist. Points of the cloud far from a core
  // change nothing it owns (the margin argument holds for any set between
  // the margin's points and the cloud), so every tile also gets points
  // that span the cloud.
  const std::vector<int> span = spanning_points(xyz, n);
  const std::vector<Core>& cores = splitter.cores();
  const int k = static_cast<int>(cores.size());
  Rcpp::List index(k);
  Rcpp::NumericMatrix core(6, k);
  for (int t = 0; t < k; ++t) {
    std::vector<int>& l = lists[t];
    for (std::size_t s = 0; s < span.size(); ++s) {
      std::vector<int>::iterator at = std::lower_bound(l.begin(), l.end(), span[s]);
      if (at == l.end() || *at != span[s]) l.insert(at, span[s]);
    }
    Rcpp::IntegerVector v(l.size());
    for (std::size_t j = 0; j < l.size(); ++j) v[j] = l[j] + 1;
    index[t] = v;
    std::vector<int>().swap(l);
    for (int d = 0; d < 3; ++d) {
      core(d, t) = cores[t].lo[d];
      core(d + 3, t) = cores[t].hi[d];
    }
  }
  return Rcpp::List::create(Rcpp::Named("index") = index, Rcpp::Named("core") = core,
                            Rcpp::Named("core_size") = Rcpp::wrap(splitter.core_size()));
}

// ---- tiles that workers read for themselves ---------------------------------
//
// The calling session no longer sends each worker a copy of its tile's
// points. It splits space on a sample of the cloud (the split need not be
// balanced exactly to be right: any cores that partition space work, since
// each tile gets every point within the margin of its core) and writes the
// cloud once, a chunk at a time, into a store: one file of records (x, y, z,
// the point's number and, when labels are not the numbers, its label),
// grouped by core and, within a core, by a grid of cells at least a margin
// wide. A worker reads the cells of the cores its grown core meets, keeps
// the points inside it and puts them back into the cloud's order (the label
// map and the insertion depend on it), as split_tiles() would list them.

namespace {

// The tree of a split: node d's axis (-1 for a leaf), cut, and children
// (a leaf's tile in the first), as rows of a 4-row matrix; walked as
// plain structs.
struct FlatNode {
  int axis, child[2];
  double cut;
};

class Tree {
 public:
  explicit Tree(const Rcpp::NumericMatrix& nodes) : nodes_(nodes.ncol()) {
    for (int j = 0; j < nodes.ncol(); ++j) {
      const FlatNode f = {static_cast<int>(nodes(0, j)),
                          {static_cast<int>(nodes(2, j)), static_cast<int>(nodes(3, j))},
                          nodes(1, j)};
      nodes_[j] = f;
    }
  }
  int leaf(const double* c) const {
    const FlatNode* n = &nodes_[0];
    while (n->axis >= 0) n = &nodes_[n->child[c[n->axis] < n->cut ? 0 : 1]];
    return n->child[0];
  }

 private:
  std::vector<FlatNode> nodes_;
};

// The cells of a core: a grid over the core clipped to the cloud's extent,
// at most 8 cells and no cell thinner than the margin along each axis.
struct CellGrid {
  double lo[3], width[3];
  int g[3];
  std::size_t first;  // the core's first cell in the store
  int cell(const double* c) const {
    int k[3];
    for (int d = 0; d < 3; ++d) k[d] = axis_cell(c[d], d);
    return (k[0] * g[1] + k[1]) * g[2] + k[2];
  }
  // Monotone in v, so the cells of an interval run from that of its lower
  // end to that of its upper end.
  int axis_cell(double v, int d) const {
    if (g[d] == 1) return 0;
    const double f = std::floor((v - lo[d]) / width[d] * g[d]);
    if (!(f >= 0)) return 0;
    return f >= g[d] - 1 ? g[d] - 1 : static_cast<int>(f);
  }
  std::size_t cells() const { return static_cast<std::size_t>(g[0]) * g[1] * g[2]; }
};

std::vector<CellGrid> cell_grids(const Rcpp::NumericMatrix& cores, const double* lower,
                                 const double* upper, double margin) {
  std::vector<CellGrid> grids(cores.ncol());
  std::size_t first = 0;
  for (int t = 0; t < cores.ncol(); ++t) {
    CellGrid& g = grids[t];
    for (int d = 0; d < 3; ++d) {
      const double lo = std::max(cores(d, t), lower[d]);
      const double hi = std::min(cores(d + 3, t), upper[d]);
      g.lo[d] = lo;
      g.width[d] = hi - lo;
      double k = margin > 0 ? std::floor(g.width[d] / margin) : 8;
      if (!(k >= 1) || !std::isfinite(g.width[d]) || g.width[d] <= 0) k = 1;
      g.g[d] = static_cast<int>(std::min(k, 8.0));
    }
    g.first = first;
    first += g.cells();
  }
  return grids;
}

// A whole number in [lo, hi] (NaN is not), so that casts to int are defined.
bool whole_in(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

// The tree as tile_tree() builds it: a walk from the root always ends, at
// a leaf naming one of the cores (children come after their parent).
void check_tree(const Rcpp::NumericMatrix& nodes, const Rcpp::NumericMatrix& cores) {
  if (nodes.nrow() != 4 || nodes.ncol() < 1 || cores.nrow() != 6 || cores.ncol() < 1) {
    throw std::invalid_argument("the split's tree is malformed");
  }
  const int m = nodes.ncol();
  for (int j = 0; j < m; ++j) {
    if (!whole_in(nodes(0, j), -1, 2) || !whole_in(nodes(2, j), 0, INT_MAX) ||
        !whole_in(nodes(3, j), -1, INT_MAX)) {
      throw std::invalid_argument("the split's tree is malformed");
    }
    const int axis = static_cast<int>(nodes(0, j));
    if (axis < 0) {
      if (!(nodes(2, j) >= 0 && nodes(2, j) < cores.ncol())) {
        throw std::invalid_argument("the split's tree names a tile it does not have");
      }
    } else if (axis > 2 || !(nodes(2, j) > j && nodes(2, j) < m && nodes(3, j) > j && nodes(3, j) < m)) {
      throw std::invalid_argument("the split's tree is malformed");
    }
  }
}

void write_all(std::FILE* f, const void* data, std::size_t size, std::size_t count,
               const std::string& path) {
  if (count > 0 && std::fwrite(data, size, count, f) != count) {
    throw std::runtime_error(tfm::format("cannot write \"%s\": %s", path, std::strerror(errno)));
  }
}

void seek_to(std::FILE* f, double offset, const std::string& path) {
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
    throw std::runtime_error(tfm::format("cannot seek in \"%s\": %s", path, std::strerror(errno)));
  }
}

// A store record.
struct Record {
  double x, y, z, number, label;
};

}  // namespace

std::unique_ptr<tarnwick::files::PointSource> point_source(const PointInput& input);

namespace {

// The buckets of a store being written, removed whatever happens.
struct BucketFiles {
  explicit BucketFiles(const std::vector<std::string>& paths) : paths_(paths) {}
  ~BucketFiles() {
    for (std::size_t t = 0; t < paths_.size(); ++t) std::remove(paths_[t].c_str());
  }
  const std::vector<std::string>& paths_;
};

}  // namespace

Rcpp::List tile_tree(Rcpp::NumericMatrix sample, double margin, int tiles, double min_thickness) {
  if (sample.nrow() != 3 || sample.ncol() < 1) {
    throw std::invalid_argument("the sample must be a 3-row matrix with a point at least");
  }
  if (!(margin >= 0) || !std::isfinite(margin) || !(min_thickness >= 0) ||
      !std::isfinite(min_thickness) || tiles < 1) {
    throw std::invalid_argument("the margin and thickness must be finite numbers >= 0 and tiles >= 1");
  }
  const int n = sample.ncol();
  const double* xyz = REAL(sample);
  for (R_xlen_t j = 0; j < 3 * static_cast<R_xlen_t>(n); ++j) {
    if (!std::isfinite(xyz[j])) throw std::invalid_argument("the sample's points must be finite");
  }
  Splitter splitter(xyz, min_thickness);
  split_all(splitter, xyz, n, tiles);
  const std::vector<Node>& nodes = splitter.nodes();
  const std::vector<Core>& cores = splitter.cores();
  const int k = static_cast<int>(cores.size());
  Rcpp::NumericMatrix tree(4, static_cast<int>(nodes.size()));
  for (std::size_t j = 0; j < nodes.size(); ++j) {
    tree(0, j) = nodes[j].axis;
    tree(1, j) = nodes[j].cut;
    tree(2, j) = nodes[j].axis < 0 ? nodes[j].leaf : nodes[j].child[0];
    tree(3, j) = nodes[j].axis < 0 ? -1 : nodes[j].child[1];
  }
  Rcpp::NumericMatrix core(6, k);
  for (int t = 0; t < k; ++t) {
    for (int d = 0; d < 3; ++d) {
      core(d, t) = cores[t].lo[d];
      core(d + 3, t) = cores[t].hi[d];
    }
  }
  // The sample's points in each grown core: what the tiles will hold, in
  // the sample's proportions.
  const std::vector<std::vector<int> > lists = splitter.assign(n, margin);
  Rcpp::NumericVector in_tile(k);
  for (int t = 0; t < k; ++t) in_tile[t] = static_cast<double>(lists[t].size());
  return Rcpp::List::create(Rcpp::Named("nodes") = tree, Rcpp::Named("core") = core,
                            Rcpp::Named("core_size") = Rcpp::wrap(splitter.core_size()),
                            Rcpp::Named("tile_size") = in_tile);
}

Rcpp::List write_tile_store(const PointInput& source, const Rcpp::NumericMatrix& nodes,
                            const Rcpp::NumericMatrix& cores, const double* lower,
                            const double* upper, double margin, const std::string& path,
                            bool with_labels) {
  check_tree(nodes, cores);
  if (!(margin >= 0) || !std::isfinite(margin)) {
    throw std::invalid_argument("the margin must be a finite number >= 0");
  }
  std::unique_ptr<tarnwick::files::PointSource> src = point_source(source);
  const std::vector<CellGrid> grids = cell_grids(cores, lower, upper, margin);
  const std::size_t cells = grids.back().first + grids.back().cells();
  const int width = with_labels ? 5 : 4;
  const Tree tree(nodes);
  auto cell_of = [&](const double* c) {
    const CellGrid& g = grids[tree.leaf(c)];
    return static_cast<std::uint32_t>(g.first + g.cell(c));
  };
  std::vector<double> offset(cells + 1, 0.0);
  tarnwick::files::File out = tarnwick::files::open_file(path, "wb");
  double n = 0;
  if (src->xyz() != nullptr) {
    // In memory: each point's cell once, a counting sort of the whole
    // cloud, and the records written in one stream.
    const double* xyz = src->xyz();
    std::size_t nlab;
    const double* lab = src->labels(nlab);
    const std::size_t m = static_cast<std::size_t>(src->announced());
    if (m >= UINT32_MAX) throw std::length_error("too many points for a store in memory");
    std::vector<std::uint32_t> cell(m);
    std::vector<std::uint32_t> slot(cells + 1, 0);
    for (std::size_t j = 0; j < m; ++j) {
      const double* c = xyz + 3 * j;
      tarnwick::files::check_point(c, static_cast<double>(j));
      cell[j] = cell_of(c);
      ++slot[cell[j] + 1];
    }
    for (std::size_t c = 1; c <= cells; ++c) {
      offset[c] = offset[c - 1] + slot[c];
      slot[c] += slot[c - 1];
    }
    std::vector<std::uint32_t> order(m);
    for (std::size_t j = 0; j < m; ++j) order[slot[cell[j]]++] = static_cast<std::uint32_t>(j);
    std::vector<std::uint32_t>().swap(cell);
    const std::size_t chunk = 1 << 16;
    std::vector<double> rec(width * chunk);
    for (std::size_t j = 0; j < m; j += chunk) {
      const std::size_t k = std::min(chunk, m - j);
      for (std::size_t q = 0; q < k; ++q) {
        const std::uint32_t i = order[j + q];
        double* r = &rec[width * q];
        r[0] = xyz[3 * static_cast<std::size_t>(i)];
        r[1] = xyz[3 * static_cast<std::size_t>(i) + 1];
        r[2] = xyz[3 * static_cast<std::size_t>(i) + 2];
        r[3] = static_cast<double>(i) + 1;
        if (with_labels) r[4] = i < nlab ? lab[i] : NA_REAL;
      }
      write_all(out.get(), rec.data(), width * sizeof(double), k, path);
      check_interrupt();
    }
    n = static_cast<double>(m);
  } else {
    // From a file: one pass puts every record into its core's bucket (a
    // file beside the store, appended through a buffer per core, so in
    // the cloud's order); then each bucket, one core at a time, is sorted
    // by cell (stably) and appended to the store. Cores are small enough
    // to sort in memory, and the store is written in one stream.
    const std::size_t k = grids.size();
    const std::size_t chunk = 1 << 18;
    std::vector<double> xyz(3 * chunk), lab(chunk);
    const std::size_t per_core = std::max<std::size_t>(
        64, std::min<std::size_t>(32768, (std::size_t(256) << 20) / (width * 8 * k)));
    std::vector<std::vector<double> > buffer(k);
    std::vector<double> bucket_size(k, 0.0);
    std::vector<std::string> bucket(k);
    for (std::size_t t = 0; t < k; ++t) bucket[t] = tfm::format("%s.core%d", path, t);
    BucketFiles cleanup(bucket);
    auto flush = [&](std::size_t t) {
      if (buffer[t].empty()) return;
      tarnwick::files::File f = tarnwick::files::open_file(bucket[t], "ab");
      write_all(f.get(), buffer[t].data(), sizeof(double), buffer[t].size(), bucket[t]);
      if (std::fclose(f.release()) != 0) {
        throw std::runtime_error(tfm::format("cannot write \"%s\": %s", bucket[t], std::strerror(errno)));
      }
      buffer[t].clear();
    };
    for (;;) {
      const std::size_t got = src->read(chunk, xyz.data(), lab.data());
      if (got == 0) break;
      for (std::size_t j = 0; j < got; ++j) {
        const double* c = &xyz[3 * j];
        const std::size_t t = static_cast<std::size_t>(tree.leaf(c));
        std::vector<double>& b = buffer[t];
        b.insert(b.end(), c, c + 3);
        b.push_back(n + j + 1);
        if (with_labels) b.push_back(lab[j]);
        bucket_size[t] += 1;
        if (b.size() >= per_core * width) flush(t);
      }
      n += static_cast<double>(got);
      check_interrupt();
    }
    for (std::size_t t = 0; t < k; ++t) {
      flush(t);
      std::vector<double>().swap(buffer[t]);
    }
    std::vector<double> rec, sorted;
    std::vector<std::uint32_t> cell, slot;
    for (std::size_t t = 0; t < k; ++t) {
      const CellGrid& g = grids[t];
      const std::size_t m = static_cast<std::size_t>(bucket_size[t]);
      rec.resize(width * m);
      if (m > 0) {
        tarnwick::files::File f = tarnwick::files::open_file(bucket[t], "rb");
        if (std::fread(rec.data(), width * sizeof(double), m, f.get()) != m) {
          throw std::runtime_error(tfm::format("cannot read \"%s\"", bucket[t]));
        }
      }
      std::remove(bucket[t].c_str());
      cell.resize(m);
      slot.assign(g.cells() + 1, 0);
      for (std::size_t j = 0; j < m; ++j) {
        cell[j] = static_cast<std::uint32_t>(g.cell(&rec[width * j]));
        ++slot[cell[j] + 1];
      }
      for (std::size_t c = 1; c <= g.cells(); ++c) slot[c] += slot[c - 1];
      const double base = offset[g.first];
      for (std::size_t c = 0; c <= g.cells(); ++c) offset[g.first + c] = base + slot[c];
      sorted.resize(width * m);
      for (std::size_t j = 0; j < m; ++j) {
        std::copy(&rec[width * j], &rec[width * j] + width, &sorted[width * slot[cell[j]]++]);
      }
      write_all(out.get(), sorted.data(), width * sizeof(double), m, path);
      check_interrupt();
    }
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
    throw std::runtime_error(tfm::format("cannot write \"%s\": %s", path, std::strerror(errno)));
  }
  out.reset();
  Rcpp::NumericMatrix grid(10, static_cast<int>(grids.size()));
  for (std::size_t t = 0; t < grids.size(); ++t) {
    for (int d = 0; d < 3; ++d) {
      grid(d, t) = grids[t].lo[d];
      grid(d + 3, t) = grids[t].width[d];
      grid(d + 6, t) = grids[t].g[d];
    }
    grid(9, t) = static_cast<double>(grids[t].first);
  }
  return Rcpp::List::create(Rcpp::Named("path") = path, Rcpp::Named("width") = width,
                            Rcpp::Named("n") = n, Rcpp::Named("grid") = grid,
                            Rcpp::Named("offset") = Rcpp::NumericVector(offset.begin(), offset.end()));
}

namespace {

// The grids as write_tile_store() lays them out: 1 to 8 cells per axis,
// each core's cells right after the previous core's.
std::vector<CellGrid> read_grids(const Rcpp::NumericMatrix& grid) {
  if (grid.nrow() != 10 || grid.ncol() < 1) {
    throw std::invalid_argument("the store's cell grid is malformed");
  }
  std::vector<CellGrid> grids(grid.ncol());
  std::size_t first = 0;
  for (int t = 0; t < grid.ncol(); ++t) {
    for (int d = 0; d < 3; ++d) {
      grids[t].lo[d] = grid(d, t);
      grids[t].width[d] = grid(d + 3, t);
      if (!whole_in(grid(d + 6, t), 1, 8)) {
        throw std::invalid_argument("the store's cell grid is malformed");
      }
      grids[t].g[d] = static_cast<int>(grid(d + 6, t));
    }
    if (grid(9, t) != static_cast<double>(first)) {
      throw std::invalid_argument("the store's cell grid is malformed");
    }
    grids[t].first = first;
    first += grids[t].cells();
  }
  return grids;
}

}  // namespace

Rcpp::NumericMatrix tile_runs(const Rcpp::NumericMatrix& cores, const Rcpp::NumericMatrix& grid,
                              const double* offset, std::size_t noffset, int tile, double margin) {
  const std::vector<CellGrid> grids = read_grids(grid);
  if (cores.nrow() != 6 || cores.ncol() != static_cast<int>(grids.size()) || tile < 1 ||
      tile > cores.ncol()) {
    throw std::invalid_argument("the tile or the store's cores are malformed");
  }
  const std::size_t cells = grids.back().first + grids.back().cells();
  if (noffset != cells + 1) {
    throw std::invalid_argument("the store's offsets do not match its cells");
  }
  // Record numbers: whole, from 0, never decreasing.
  for (std::size_t c = 0; c <= cells; ++c) {
    if (!whole_in(offset[c], c == 0 ? 0 : offset[c - 1], 9e15) || (c == 0 && offset[0] != 0)) {
      throw std::invalid_argument("the store's offsets are malformed");
    }
  }
  if (!(margin >= 0)) throw std::invalid_argument("the margin must be a number >= 0");
  double lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    lo[d] = cores(d, tile - 1) - margin;
    hi[d] = cores(d + 3, tile - 1) + margin;
  }
  std::vector<double> runs;
  for (int u = 0; u < cores.ncol(); ++u) {
    bool meets = true;
    for (int d = 0; d < 3; ++d) meets = meets && cores(d, u) <= hi[d] && cores(d + 3, u) >= lo[d];
    if (!meets) continue;
    const CellGrid& g = grids[u];
    int a[3], b[3];
    for (int d = 0; d < 3; ++d) {
      a[d] = g.axis_cell(lo[d], d);
      b[d] = g.axis_cell(hi[d], d);
    }
    for (int i = a[0]; i <= b[0]; ++i) {
      for (int j = a[1]; j <= b[1]; ++j) {
        // Cells along the last axis are consecutive in the store.
        const std::size_t c0 = g.first + static_cast<std::size_t>((i * g.g[1] + j) * g.g[2] + a[2]);
        const std::size_t c1 = g.first + static_cast<std::size_t>((i * g.g[1] + j) * g.g[2] + b[2]);
        const double first = offset[c0], last = offset[c1 + 1];
        if (last <= first) continue;
        if (!runs.empty() && runs[runs.size() - 2] + runs.back() == first) {
          runs.back() += last - first;
        } else {
          runs.push_back(first);
          runs.push_back(last - first);
        }
      }
    }
  }
  Rcpp::NumericMatrix out(2, static_cast<int>(runs.size() / 2));
  std::copy(runs.begin(), runs.end(), REAL(out));
  return out;
}

namespace {

// A tile's points from the store: those of the runs inside the core grown
// by the margin (closed, as split_tiles() takes them), with the points that
// span the cloud (5 x s: x, y, z, number, label), in the cloud's order.
void read_tile(const std::string& path, int width, const Rcpp::NumericMatrix& runs,
               const Core& core, double margin, const Rcpp::NumericMatrix& span,
               std::vector<double>& xyz, std::vector<double>& labels) {
  if (width != 4 && width != 5) throw std::invalid_argument("the store's records have 4 or 5 numbers");
  if (runs.nrow() != 2 || span.nrow() != 5) throw std::invalid_argument("the tile's runs or spanning points are malformed");
  double lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    lo[d] = core.lo[d] - margin;
    hi[d] = core.hi[d] + margin;
  }
  tarnwick::files::File f = tarnwick::files::open_file(path, "rb");
  std::vector<Record> kept;
  std::vector<double> buf;
  const std::size_t chunk = 1 << 16;
  for (int r = 0; r < runs.ncol(); ++r) {
    double at = runs(0, r), left = runs(1, r);
    // Whole record counts within what a file offset can address.
    if (!whole_in(at, 0, 1e15) || !whole_in(left, 0, 1e15)) {
      throw std::invalid_argument("a run of the tile is malformed");
    }
    seek_to(f.get(), at * width * sizeof(double), path);
    while (left > 0) {
      const std::size_t k = static_cast<std::size_t>(std::min(left, static_cast<double>(chunk)));
      buf.resize(k * width);
      if (std::fread(buf.data(), width * sizeof(double), k, f.get()) != k) {
        throw std::runtime_error(tfm::format("cannot read \"%s\": it is shorter than its tiles", path));
      }
      for (std::size_t j = 0; j < k; ++j) {
        const double* p = &buf[width * j];
        if (p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1] && p[2] >= lo[2] &&
            p[2] <= hi[2]) {
          const Record x = {p[0], p[1], p[2], p[3], width == 5 ? p[4] : p[3]};
          kept.push_back(x);
        }
      }
      left -= static_cast<double>(k);
    }
    check_interrupt();
  }
  for (int s = 0; s < span.ncol(); ++s) {
    const Record x = {span(0, s), span(1, s), span(2, s), span(3, s), span(4, s)};
    kept.push_back(x);
  }
  // CGAL's predicates are undefined on anything but finite coordinates.
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (!std::isfinite(kept[j].x) || !std::isfinite(kept[j].y) || !std::isfinite(kept[j].z) ||
        !(kept[j].number >= 1)) {
      throw std::invalid_argument(tfm::format(
          "point %.0f of the tile has a non-finite coordinate or no number", kept[j].number));
    }
  }
  std::sort(kept.begin(), kept.end(),
            [](const Record& a, const Record& b) { return a.number < b.number; });
  kept.erase(std::unique(kept.begin(), kept.end(),
                         [](const Record& a, const Record& b) { return a.number == b.number; }),
             kept.end());
  xyz.resize(3 * kept.size());
  labels.resize(kept.size());
  for (std::size_t j = 0; j < kept.size(); ++j) {
    xyz[3 * j] = kept[j].x;
    xyz[3 * j + 1] = kept[j].y;
    xyz[3 * j + 2] = kept[j].z;
    labels[j] = kept[j].label;
  }
}

// The owned triangles of a share written for the join (ply_parts.cpp):
// vertices that no other tile can use first (inside the core and farther
// than the margin from its finite sides), then the others, which the join
// matches by coordinates. The file is written without R (by a worker
// thread too); what it holds is summed up in a PartFile.
struct PartFile {
  std::string path;
  double triangles, regular, vertices, seam, area;
};

PartFile write_part_file(const TileShare& share, const Core& core, double margin,
                         const std::string& path);

// The part's summary as alpha_tile_store() returns it.
Rcpp::List part_list(const PartFile& part, const TileShare& share, bool volume) {
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("part") = part.path, Rcpp::Named("triangles") = part.triangles,
      Rcpp::Named("regular") = part.regular, Rcpp::Named("vertices") = part.vertices,
      Rcpp::Named("seam") = part.seam, Rcpp::Named("area") = part.area);
  if (volume) add_volume(share, out);
  return out;
}

}  // namespace

Rcpp::List alpha_tile_store(const std::string& path, int width, const Rcpp::NumericMatrix& runs,
                            Rcpp::NumericVector core_box, double margin,
                            const Rcpp::NumericMatrix& span, double alpha, bool volume,
                            const std::string& part) {
  const Core core = read_core(core_box);
  tarnwick::check_alpha(alpha);
  std::vector<double> xyz, labels;
  read_tile(path, width, runs, core, margin, span, xyz, labels);
  check_interrupt();
  const tarnwick::PointColumns columns(xyz.data(), 3, labels.size());
  TileShare share;
  tile_share(columns, labels.data(), labels.size(), alpha, volume, core, NA_REAL, share,
             check_interrupt);
  std::vector<double>().swap(xyz);
  std::vector<double>().swap(labels);
  if (part.empty()) return indexed_list(share, volume);
  return part_list(write_part_file(share, core, margin, part), share, volume);
}

Rcpp::List store_tile(const std::string& path, int width, const Rcpp::NumericMatrix& runs,
                      Rcpp::NumericVector core_box, double margin,
                      const Rcpp::NumericMatrix& span) {
  const Core core = read_core(core_box);
  std::vector<double> xyz, labels;
  read_tile(path, width, runs, core, margin, span, xyz, labels);
  Rcpp::NumericMatrix m(Rcpp::no_init(3, static_cast<int>(labels.size())));
  std::copy(xyz.begin(), xyz.end(), REAL(m));
  return Rcpp::List::create(Rcpp::Named("points") = m,
                            Rcpp::Named("labels") = Rcpp::NumericVector(labels.begin(), labels.end()));
}

namespace {

// A tile's owned triangles as a part file, written whole or not at all
// (no R: worker threads write their parts).
PartFile write_part_file(const TileShare& share, const Core& core, double margin,
                         const std::string& path) {
  const tarnwick::Surface& s = share.surface;
  const std::size_t nv = s.vertices();
  std::vector<std::uint32_t> place(nv);
  std::vector<std::uint32_t> seam;
  std::uint64_t plain = 0;
  for (std::size_t v = 0; v < nv; ++v) {
    const double* c = &s.xyz[3 * v];
    bool alone = core.holds(Point(c[0], c[1], c[2]));
    for (int d = 0; d < 3 && alone; ++d) {
      alone = (!std::isfinite(core.lo[d]) || c[d] - core.lo[d] > margin) &&
              (!std::isfinite(core.hi[d]) || core.hi[d] - c[d] > margin);
    }
    if (alone) {
      place[v] = static_cast<std::uint32_t>(plain++);
    } else {
      seam.push_back(static_cast<std::uint32_t>(v));
    }
  }
  for (std::size_t j = 0; j < seam.size(); ++j) place[seam[j]] = static_cast<std::uint32_t>(plain + j);
  double area = 0.0;
  const std::size_t m = s.triangles();
  for (std::size_t f = 0; f < m; ++f) {
    const double* a = &s.xyz[3 * s.corner[3 * f]];
    const double* b = &s.xyz[3 * s.corner[3 * f + 1]];
    const double* c = &s.xyz[3 * s.corner[3 * f + 2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double x = u[1] * w[2] - u[2] * w[1];
    const double y = u[2] * w[0] - u[0] * w[2];
    const double z = u[0] * w[1] - u[1] * w[0];
    area += 0.5 * std::sqrt(x * x + y * y + z * z);
  }
  tarnwick::files::AtomicFile f(path);
  const std::uint64_t head[4] = {plain, static_cast<std::uint64_t>(seam.size()),
                                 static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(s.regular)};
  f.write(tarnwick::parts::kPartMagic, 8);
  f.write(head, sizeof head);
  {
    std::vector<double> rec;
    rec.reserve(4 * nv);
    std::vector<std::uint32_t> order(nv);
    for (std::size_t v = 0; v < nv; ++v) order[place[v]] = static_cast<std::uint32_t>(v);
    for (std::size_t j = 0; j < nv; ++j) {
      const std::uint32_t v = order[j];
      rec.push_back(s.xyz[3 * v]);
      rec.push_back(s.xyz[3 * v + 1]);
      rec.push_back(s.xyz[3 * v + 2]);
      rec.push_back(s.label[v]);
    }
    f.write(rec.data(), sizeof(double) * rec.size());
  }
  std::vector<std::uint32_t> corners(3 * m);
  for (std::size_t j = 0; j < 3 * m; ++j) corners[j] = place[s.corner[j]];
  f.write(corners.data(), sizeof(std::uint32_t) * corners.size());
  f.commit();
  const PartFile out = {path, static_cast<double>(m), static_cast<double>(s.regular),
                        static_cast<double>(plain), static_cast<double>(seam.size()), area};
  return out;
}

}  // namespace

// ---- tiles on threads of this process ---------------------------------------
//
// The same tiles as the store gives them (each tile's points: those of the
// cloud inside its core grown by the margin, closed, with the points that
// span the cloud, in the cloud's order, which the insertion and the label
// map depend on), gathered from the matrix in memory, computed on worker
// threads, and joined straight into the result: no store, no part files
// unless asked for, no copy of a share but the one into the result.

namespace {

// The tiles whose grown cores hold a point: a descent of the split's tree
// that goes to both sides of a cut within the margin of it (for boxes, the
// grown intersection of the half-spaces on the path to a leaf is the
// intersection of the grown half-spaces), then the box test the store's
// reader makes.
class GrownTiles {
 public:
  GrownTiles(const Rcpp::NumericMatrix& nodes, const Rcpp::NumericMatrix& cores, double margin)
      : nodes_(nodes.ncol()), box_(cores.ncol()) {
    for (int j = 0; j < nodes.ncol(); ++j) {
      const FlatNode f = {static_cast<int>(nodes(0, j)),
                          {static_cast<int>(nodes(2, j)), static_cast<int>(nodes(3, j))},
                          nodes(1, j)};
      nodes_[j] = f;
    }
    for (int t = 0; t < cores.ncol(); ++t) {
      for (int d = 0; d < 3; ++d) {
        box_[t].lo[d] = cores(d, t) - margin;
        box_[t].hi[d] = cores(d + 3, t) + margin;
      }
    }
    margin_ = margin;
  }

  std::size_t tiles() const { return box_.size(); }

  template <class F>
  void each(const double* c, std::vector<int>& stack, const F& f) const {
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
      const FlatNode& node = nodes_[stack.back()];
      stack.pop_back();
      if (node.axis < 0) {
        const Core& b = box_[node.child[0]];
        if (c[0] >= b.lo[0] && c[0] <= b.hi[0] && c[1] >= b.lo[1] && c[1] <= b.hi[1] &&
            c[2] >= b.lo[2] && c[2] <= b.hi[2]) {
          f(node.child[0]);
        }
        continue;
      }
      const double v = c[node.axis];
      if (v >= node.cut - margin_) stack.push_back(node.child[1]);
      if (v <= node.cut + margin_) stack.push_back(node.child[0]);
    }
  }

 private:
  std::vector<FlatNode> nodes_;
  std::vector<Core> box_;  // the grown cores, closed
  double margin_;
};

// The spanning points' columns (0-based, ascending, once each), checked to
// be points of the matrix: numbers in row 4 of scan_points()'s `span`.
std::vector<std::uint32_t> span_columns(const Rcpp::NumericMatrix& span, const double* xyz,
                                        std::size_t n) {
  if (span.nrow() != 5) throw std::invalid_argument("the spanning points are malformed");
  std::vector<std::uint32_t> out;
  for (int s = 0; s < span.ncol(); ++s) {
    const double number = span(3, s);
    if (!whole_in(number, 1, static_cast<double>(n))) {
      throw std::invalid_argument("the spanning points are not columns of the points");
    }
    const std::size_t j = static_cast<std::size_t>(number) - 1;
    if (xyz[3 * j] != span(0, s) || xyz[3 * j + 1] != span(1, s) || xyz[3 * j + 2] != span(2, s)) {
      throw std::invalid_argument("the spanning points are not columns of the points");
    }
    out.push_back(static_cast<std::uint32_t>(j));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// R's API inside a routine that holds C++ objects: a failed allocation
// becomes a C++ exception, so that they are released on the way out.
SEXP protected_alloc(SEXPTYPE type, R_xlen_t rows, R_xlen_t cols) {
  return Rcpp::unwindProtect([&]() -> SEXP {
    return cols < 0 ? Rf_allocVector(type, rows)
                    : Rf_allocMatrix(type, static_cast<int>(rows), static_cast<int>(cols));
  });
}

}  // namespace

Rcpp::List alpha_tiles(const Rcpp::NumericMatrix& points, const Rcpp::NumericVector& labels,
                       double alpha, bool volume, const Rcpp::NumericMatrix& nodes,
                       const Rcpp::NumericMatrix& cores, double margin,
                       const Rcpp::NumericMatrix& span, const std::vector<std::string>& parts,
                       const ThreadOptions& options) {
  if (points.nrow() != 3) throw std::invalid_argument("the point matrix must have 3 rows (x, y, z)");
  const std::size_t n = static_cast<std::size_t>(points.ncol());
  if (static_cast<std::size_t>(labels.size()) != n) {
    throw std::invalid_argument("`labels` must have one value per point (column)");
  }
  if (n >= UINT32_MAX) throw std::length_error("too many points for tiles in memory");
  check_tree(nodes, cores);
  if (!(margin >= 0) || !std::isfinite(margin)) {
    throw std::invalid_argument("the margin must be a finite number >= 0");
  }
  tarnwick::check_alpha(alpha);
  const std::size_t k = static_cast<std::size_t>(cores.ncol());
  const bool to_parts = !parts.empty();
  if (to_parts && parts.size() != k) {
    throw std::invalid_argument("`parts` must name one part file per tile");
  }
  const double* xyz = REAL(points);
  const double* lab = REAL(labels);
  const std::vector<std::uint32_t> spanning = span_columns(span, xyz, n);
  std::vector<Core> core(k);
  for (std::size_t t = 0; t < k; ++t) {
    for (int d = 0; d < 3; ++d) {
      core[t].lo[d] = cores(d, static_cast<int>(t));
      core[t].hi[d] = cores(d + 3, static_cast<int>(t));
    }
  }
  const double na = NA_REAL;
  threads::Runner runner(options.threads, options.progress,
                         threads::Hook{options.hook_phase, options.hook_after});

  // Each chunk of the cloud's columns, in order, lists its points of each
  // tile; a tile's points are then its lists, chunk after chunk: the
  // cloud's order.
  const GrownTiles grown(nodes, cores, margin);
  const std::size_t chunk = std::max<std::size_t>(
      std::size_t(1) << 15, n / (8 * static_cast<std::size_t>(runner.threads())) + 1);
  const std::size_t chunks = (n + chunk - 1) / chunk;
  std::vector<std::vector<std::vector<std::uint32_t> > > listed(chunks);
  runner.run(chunks, [&](std::size_t c, const threads::Stop&) {
    std::vector<std::vector<std::uint32_t> >& mine = listed[c];
    mine.resize(k);
    std::vector<int> stack;
    const std::size_t end = std::min(n, (c + 1) * chunk);
    for (std::size_t j = c * chunk; j < end; ++j) {
      const double* p = xyz + 3 * j;
      tarnwick::files::check_point(p, static_cast<double>(j));
      grown.each(p, stack, [&](int t) { mine[t].push_back(static_cast<std::uint32_t>(j)); });
    }
  }, [](std::size_t) {});

  // The tiles: each share, or with `parts` its part file.
  std::vector<TileShare> share(k);
  std::vector<PartFile> written(to_parts ? k : 0);
  const std::vector<double> each_one(k, 1.0);
  auto one_tile = [&](std::size_t t, const threads::Stop& stop) {
    std::vector<std::uint32_t> own;
    {
      std::size_t count = spanning.size();
      for (std::size_t c = 0; c < chunks; ++c) count += listed[c][t].size();
      own.reserve(count);
      for (std::size_t c = 0; c < chunks; ++c) {
        const std::vector<std::uint32_t>& l = listed[c][t];
        own.insert(own.end(), l.begin(), l.end());
        std::vector<std::uint32_t>().swap(listed[c][t]);
      }
      const std::size_t listed_end = own.size();
      own.insert(own.end(), spanning.begin(), spanning.end());
      std::inplace_merge(own.begin(), own.begin() + listed_end, own.end());
      own.erase(std::unique(own.begin(), own.end()), own.end());
    }
    std::vector<double> p(3 * own.size()), l(own.size());
    for (std::size_t q = 0; q < own.size(); ++q) {
      const std::size_t j = own[q];
      p[3 * q] = xyz[3 * j];
      p[3 * q + 1] = xyz[3 * j + 1];
      p[3 * q + 2] = xyz[3 * j + 2];
      l[q] = lab[j];
    }
    std::vector<std::uint32_t>().swap(own);
    const tarnwick::PointColumns columns(p.data(), 3, l.size());
    tile_share(columns, l.data(), l.size(), alpha, volume, core[t], na, share[t],
               [&stop, t] { stop.check(t); });
    if (to_parts) {
      written[t] = write_part_file(share[t], core[t], margin, parts[t]);
      share[t].surface = tarnwick::Surface();
    }
  };
  runner.run(k, [&](std::size_t t, const threads::Stop& stop) {
    // A failure names its tile (1-based), for the caller to report.
    try {
      one_tile(t, stop);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(tfm::format("tile %d: %s", t + 1, e.what()));
    } catch (const std::exception& e) {
      throw std::runtime_error(tfm::format("tile %d: %s", t + 1, e.what()));
    }
  }, [](std::size_t) {}, &each_one);
  std::vector<std::vector<std::vector<std::uint32_t> > >().swap(listed);

  // The hull points of all tiles, in tile order, and the interior volumes.
  std::size_t hull_points = 0;
  for (std::size_t t = 0; t < k; ++t) hull_points += share[t].hull.size();
  const Rcpp::NumericMatrix hull(protected_alloc(REALSXP, 3, static_cast<R_xlen_t>(hull_points)));
  Rcpp::NumericVector interior(protected_alloc(REALSXP, static_cast<R_xlen_t>(k), -1));
  {
    double* h = REAL(hull);
    for (std::size_t t = 0; t < k; ++t) {
      for (std::size_t q = 0; q < share[t].hull.size(); ++q, h += 3) {
        h[0] = share[t].hull[q].x();
        h[1] = share[t].hull[q].y();
        h[2] = share[t].hull[q].z();
      }
      interior[static_cast<R_xlen_t>(t)] = share[t].interior;
    }
  }
  if (to_parts) {
    Rcpp::List out(static_cast<R_xlen_t>(k));
    for (std::size_t t = 0; t < k; ++t) {
      out[static_cast<R_xlen_t>(t)] = part_list(written[t], share[t], volume);
    }
    return out;
  }

  // The result at its final size, every tile's regular triangles first,
  // then every tile's singular ones, as the single call lists them; each
  // tile writes its own.
  std::vector<std::size_t> at_regular(k), at_singular(k);
  std::size_t total = 0, regular = 0;
  for (std::size_t t = 0; t < k; ++t) {
    total += share[t].surface.corner.size();
    regular += 3 * share[t].surface.regular;
  }
  if (total > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("too many boundary triangles for an R matrix; give `filename =` for a file");
  }
  for (std::size_t t = 0, r = 0, s = regular; t < k; ++t) {
    at_regular[t] = r;
    at_singular[t] = s;
    r += 3 * share[t].surface.regular;
    s += share[t].surface.corner.size() - 3 * share[t].surface.regular;
  }
  Rcpp::NumericVector volumes;
  if (volume && total > 0) volumes = tile_volumes(interior, hull);
  const Rcpp::Shield<SEXP> vertices(protected_alloc(REALSXP, 3, static_cast<R_xlen_t>(total)));
  const Rcpp::Shield<SEXP> vertex_labels(protected_alloc(REALSXP, static_cast<R_xlen_t>(total), -1));
  double* out = REAL(vertices);
  double* out_labels = REAL(vertex_labels);
  runner.run(k, [&](std::size_t t, const threads::Stop&) {
    tarnwick::Surface& s = share[t].surface;
    const std::size_t r = s.regular;
    tarnwick::write_surface(s, 0, r, out + 3 * at_regular[t], out_labels + at_regular[t]);
    tarnwick::write_surface(s, r, s.triangles() - r, out + 3 * at_singular[t],
                            out_labels + at_singular[t]);
    s = tarnwick::Surface();
  }, [](std::size_t) {});
  // The volumes ride on the vertices, as in the single call's result: set
  // here, where the matrix is not yet shared (in R, setting them would copy
  // it).
  if (volume && total > 0) Rf_setAttrib(vertices, Rf_install("volume"), volumes);
  return Rcpp::List::create(Rcpp::Named("vertices") = static_cast<SEXP>(vertices),
                            Rcpp::Named("vertex_labels") = static_cast<SEXP>(vertex_labels),
                            Rcpp::Named("interior") = interior, Rcpp::Named("hull") = hull);
}
