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
#include "interrupts.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/delaunay.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"
#include "tarnwick/ranked_boundary.h"

namespace {

using tarnwick::Delaunay;
using tarnwick::Point;

void check_interrupt() { Rcpp::checkUserInterrupt(); }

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

void tile_share(const Rcpp::NumericMatrix& points, double alpha, const Rcpp::NumericVector& labels,
                bool volume, const Core& core, TileShare& share) {
  const tarnwick::PointColumns columns = tarnwick::intake(points, labels);
  tarnwick::check_alpha(alpha);
  check_interrupt();
  Delaunay dt;
  dt.insert(columns.begin(), columns.end());
  check_interrupt();
  tarnwick::ranked::Boundary b;
  tarnwick::ranked::boundary_at(dt, alpha, false, b, check_interrupt);
  check_interrupt();
  const OwnedFacet owned{core};
  std::size_t kept = 0, regular = 0;
  for (std::size_t f = 0; f < b.facets.size(); ++f) {
    if (!owned(b.facets[f])) continue;
    if (f < b.regular) ++regular;
    b.facets[kept++] = b.facets[f];
  }
  b.facets.resize(kept);
  {
    const tarnwick::PointLabels<Point> label_map = tarnwick::point_labels(columns, labels);
    tarnwick::collect_surface(dt, b.facets, label_map, NA_REAL, share.surface);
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

}  // namespace

Rcpp::List alpha_tile(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericVector labels,
                      bool volume, Rcpp::NumericVector core_box) {
  const Core core = read_core(core_box);
  TileShare share;
  tile_share(points, alpha, labels, volume, core, share);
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
  tile_share(points, alpha, labels, volume, core, share);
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
  std::vector<SplitPoint>().swap(moved);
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
