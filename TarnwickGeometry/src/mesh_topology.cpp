// Bookkeeping of triangle meshes with millions of triangles: corners merged
// into vertices by exact coordinates, edge uses, orientation, components
// and surface area, each in one or two linear passes.
#include "geometry.h"
#include "tarnwick/interrupt.h"
#include "point_hash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

// Lexicographic order of corners (x, then y, then z); no NaN here, so a
// strict weak order.
struct Corners {
  const double* xyz;  // 3 x k, column-major
  bool before(int a, int b) const {
    const double* p = xyz + 3 * static_cast<std::size_t>(a);
    const double* q = xyz + 3 * static_cast<std::size_t>(b);
    if (p[0] != q[0]) return p[0] < q[0];
    if (p[1] != q[1]) return p[1] < q[1];
    return p[2] < q[2];
  }
};

// Vertex ids (1-based, in coordinate order) of the k corners of a triangle
// soup, and for each vertex its first corner (1-based).
void merge_corners(const double* xyz, int k, Rcpp::IntegerVector& vertex,
                   Rcpp::IntegerVector& first) {
  for (std::size_t j = 0; j < 3 * static_cast<std::size_t>(k); ++j) {
    if (std::isnan(xyz[j])) {
      throw std::invalid_argument(tfm::format(
          "corner %d has a coordinate that is not a number; vertices cannot be merged",
          static_cast<int>(j / 3) + 1));
    }
  }
  const Corners corners = {xyz};
  // A closed surface of triangles has about half as many vertices as
  // triangles, a sixth of the corners; a soup of distinct corners grows
  // the table.
  point_hash::CornerTable table(xyz, static_cast<std::size_t>(k) / 6);
  std::vector<int> rep(k);
  std::vector<int> reps;
  InterruptCheck interrupt;
  for (int a = 0; a < k; ++a) {
    rep[a] = table.find_or_add(a);
    if (rep[a] == a) reps.push_back(a);
    interrupt();
  }
  std::sort(reps.begin(), reps.end(),
            [&corners](int a, int b) { return corners.before(a, b); });
  Rcpp::checkUserInterrupt();
  // Vertex number of each representative corner, through a scratch array
  // indexed by corner (only representatives are read).
  std::vector<int> id(k);
  first = Rcpp::IntegerVector(reps.size());
  for (std::size_t v = 0; v < reps.size(); ++v) {
    id[reps[v]] = static_cast<int>(v) + 1;
    first[v] = reps[v] + 1;
  }
  vertex = Rcpp::IntegerVector(k);
  for (int a = 0; a < k; ++a) vertex[a] = id[rep[a]];
}

// Union-find over triangles.
class Components {
 public:
  explicit Components(int m) : parent_(m) { std::iota(parent_.begin(), parent_.end(), 0); }
  int root(int a) {
    while (parent_[a] != a) {
      parent_[a] = parent_[parent_[a]];
      a = parent_[a];
    }
    return a;
  }
  void join(int a, int b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    parent_[a] = b;
  }

 private:
  std::vector<int> parent_;
};

struct HalfEdge {
  int hi;         // the larger end vertex
  int tri;        // the triangle it belongs to
  bool forward;   // traversed from the smaller end to the larger
};

void add_topology(Rcpp::List& out, bool closed, bool oriented, int edges, int boundary,
                  int nonmanifold, int components, const Rcpp::IntegerVector& component) {
  out["closed"] = closed;
  out["oriented"] = oriented;
  out["edges"] = edges;
  out["boundary_edges"] = boundary;
  out["nonmanifold_edges"] = nonmanifold;
  out["components"] = components;
  out["component"] = component;
}

// Edge uses, orientation and components of m triangles over nv vertices
// (`it`: 3 x m, 1-based, already checked), added to `out`. Half-edges are
// bucketed by their smaller end vertex, and each bucket (a vertex's few
// edges) sorted alone.
void edge_topology(const int* it, int m, int nv, Rcpp::List& out) {
  if (m == 0) {
    add_topology(out, false, true, 0, 0, 0, 0, Rcpp::IntegerVector(0));
    return;
  }
  const std::size_t h = 3 * static_cast<std::size_t>(m);
  InterruptCheck interrupt;
  std::vector<std::size_t> start(static_cast<std::size_t>(nv) + 2, 0);
  for (std::size_t e = 0; e < h; ++e) {
    const int a = it[e];
    const int b = it[e % 3 == 2 ? e - 2 : e + 1];
    ++start[std::min(a, b) + 1];
    interrupt();
  }
  for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
  std::vector<HalfEdge> edges(h);
  {
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < h; ++e) {
      const int a = it[e];
      const int b = it[e % 3 == 2 ? e - 2 : e + 1];
      const HalfEdge he = {std::max(a, b), static_cast<int>(e / 3), a < b};
      edges[fill[std::min(a, b)]++] = he;
      interrupt();
    }
  }

  Components comp(m);
  bool closed = true;
  bool oriented = true;
  int n_edges = 0, boundary = 0, nonmanifold = 0;
  for (int v = 1; v <= nv; ++v) {
    HalfEdge* b = edges.data() + start[v];
    HalfEdge* e = edges.data() + start[v + 1];
    std::sort(b, e, [](const HalfEdge& p, const HalfEdge& q) { return p.hi < q.hi; });
    while (b != e) {
      HalfEdge* g = b;
      int forward = 0;
      while (g != e && g->hi == b->hi) {
        forward += g->forward;
        comp.join(b->tri, g->tri);
        ++g;
      }
      const int uses = static_cast<int>(g - b);
      ++n_edges;
      if (uses != 2) closed = false;
      if (uses == 1) ++boundary;
      if (uses > 2) ++nonmanifold;
      if (forward > 1 || uses - forward > 1) oriented = false;
      b = g;
    }
    interrupt(start[v + 1] - start[v] + 1);
  }

  // Components numbered 1, 2, ... in order of their first triangle.
  Rcpp::IntegerVector component(m);
  std::vector<int> number(m, 0);
  int n_comp = 0;
  for (int t = 0; t < m; ++t) {
    const int r = comp.root(t);
    if (number[r] == 0) number[r] = ++n_comp;
    component[t] = number[r];
  }
  add_topology(out, closed, oriented, n_edges, boundary, nonmanifold, n_comp, component);
}

// |(b - a) x (c - a)| where the plain formula overflows (coordinates
// around 1e155 and beyond: a product is Inf, and the difference of two is
// NaN): computed again on the differences scaled by a power of two, which
// is exact, and scaled back, so that it is Inf only when the length itself
// does not fit a double.
double scaled_cross_length(const double* a, const double* b, const double* c) {
  double u[3], w[3];
  double halved = 1;
  for (int d = 0; d < 3; ++d) {
    u[d] = b[d] - a[d];
    w[d] = c[d] - a[d];
  }
  if (!std::isfinite(u[0] + u[1] + u[2] + w[0] + w[1] + w[2])) {
    // A difference near the largest double: from halved coordinates.
    halved = 4;
    for (int d = 0; d < 3; ++d) {
      u[d] = 0.5 * b[d] - 0.5 * a[d];
      w[d] = 0.5 * c[d] - 0.5 * a[d];
    }
  }
  double big = 0;
  for (int d = 0; d < 3; ++d) big = std::fmax(big, std::fmax(std::fabs(u[d]), std::fabs(w[d])));
  if (!std::isfinite(big) || big == 0) return big;
  int e = 0;
  std::frexp(big, &e);
  for (int d = 0; d < 3; ++d) {
    u[d] = std::ldexp(u[d], -e);
    w[d] = std::ldexp(w[d], -e);
  }
  const double n0 = u[1] * w[2] - u[2] * w[1];
  const double n1 = u[2] * w[0] - u[0] * w[2];
  const double n2 = u[0] * w[1] - u[1] * w[0];
  return std::ldexp(std::sqrt(n0 * n0 + n1 * n1 + n2 * n2), 2 * e) * halved;
}

// Summed triangle area: half the length of (b - a) x (c - a), with each
// squared length and the total accumulated in long double, in the order R's
// colSums() and sum() use, so the figure is the one R computes (where no
// product overflows). Lengths are never negative, so an overflowing total
// is Inf, never Inf - Inf.
double triangle_area(const double* xyz, const int* it, int m) {
  long double total = 0.0L;
  InterruptCheck interrupt;
  for (int f = 0; f < m; ++f) {
    const double* p[3];
    for (int k = 0; k < 3; ++k) {
      const std::size_t col = it ? static_cast<std::size_t>(it[3 * f + k] - 1)
                                 : 3 * static_cast<std::size_t>(f) + k;
      p[k] = xyz + 3 * col;
    }
    const double u0 = p[1][0] - p[0][0], u1 = p[1][1] - p[0][1], u2 = p[1][2] - p[0][2];
    const double w0 = p[2][0] - p[0][0], w1 = p[2][1] - p[0][1], w2 = p[2][2] - p[0][2];
    const double n0 = u1 * w2 - u2 * w1;
    const double n1 = u2 * w0 - u0 * w2;
    const double n2 = u0 * w1 - u1 * w0;
    const double s0 = n0 * n0, s1 = n1 * n1, s2 = n2 * n2;
    long double len2 = 0.0L;
    len2 += s0;
    len2 += s1;
    len2 += s2;
    double len = std::sqrt(static_cast<double>(len2));
    if (!std::isfinite(len)) len = scaled_cross_length(p[0], p[1], p[2]);
    total += len;
    interrupt();
  }
  return static_cast<double>(total) / 2;
}

void check_index(const Rcpp::IntegerMatrix& it, int nv) {
  const int* p = INTEGER(it);
  const R_xlen_t n = it.size();
  for (R_xlen_t j = 0; j < n; ++j) {
    if (p[j] == NA_INTEGER || p[j] < 1 || p[j] > nv) {
      throw std::invalid_argument(tfm::format(
          "triangle %d refers to vertex %s; the mesh has %d vertices",
          static_cast<int>(j / 3) + 1,
          p[j] == NA_INTEGER ? std::string("NA") : tfm::format("%d", p[j]), nv));
    }
  }
}

}  // namespace

Rcpp::List mesh_topology(Rcpp::NumericMatrix xyz, SEXP it_sexp, bool vertices, bool topology,
                         bool area) {
  if (xyz.nrow() != 3) {
    throw std::invalid_argument(
        tfm::format("xyz must have 3 rows (x, y, z), not %d", xyz.nrow()));
  }
  const double* coords = REAL(xyz);
  const int k = xyz.ncol();
  Rcpp::List out;

  if (Rf_isNull(it_sexp)) {
    // A triangle soup: three columns per triangle.
    if (k % 3 != 0) {
      throw std::invalid_argument(tfm::format(
          "a triangle soup has three columns per triangle; %d is not a multiple of 3", k));
    }
    const int m = k / 3;
    if (vertices || topology) {
      Rcpp::IntegerVector vertex, first;
      merge_corners(coords, k, vertex, first);
      out["vertex"] = vertex;
      out["first"] = first;
      if (topology) edge_topology(INTEGER(vertex), m, first.size(), out);
    }
    if (area) out["area"] = triangle_area(coords, nullptr, m);
    return out;
  }

  const Rcpp::IntegerMatrix it(it_sexp);
  if (it.nrow() != 3) {
    throw std::invalid_argument(
        tfm::format("it must have 3 rows (one column per triangle), not %d", it.nrow()));
  }
  check_index(it, k);
  const int m = it.ncol();
  if (topology) edge_topology(INTEGER(it), m, k, out);
  if (area) out["area"] = triangle_area(coords, INTEGER(it), m);
  return out;
}
