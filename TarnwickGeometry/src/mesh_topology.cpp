// Bookkeeping of triangle meshes with millions of triangles: corners merged
// into vertices by exact coordinates, edge uses, orientation, components,
// surface area and what each component encloses, in a few linear passes.
#include "geometry.h"
#include "tarnwick/interrupt.h"
#include "point_hash.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <stdexcept>
#include <vector>

namespace {

// Lexicographic order of points (x, then y, then z); no NaN here, so a
// strict weak order.
inline bool lower(const double* p, const double* q) {
  if (p[0] != q[0]) return p[0] < q[0];
  if (p[1] != q[1]) return p[1] < q[1];
  return p[2] < q[2];
}

// Union-find over triangles.
class Components {
 public:
  explicit Components(std::size_t m) : parent_(m) {
    std::iota(parent_.begin(), parent_.end(), std::uint32_t(0));
  }
  std::uint32_t root(std::uint32_t a) {
    while (parent_[a] != a) {
      parent_[a] = parent_[parent_[a]];
      a = parent_[a];
    }
    return a;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    parent_[a] = b;
  }

 private:
  std::vector<std::uint32_t> parent_;
};

// What the edge pass finds. `component`: of each triangle, 1, 2, ... in
// order of their first triangle. `open`: per triangle, whether one of its
// edges is crossed more often in one direction than in the other (edges
// with both ends on one vertex have no direction).
// (`open` is written from several threads when the pass is split: a
// triangle's edges may be another job's.)
struct Topology {
  bool closed = false, oriented = true;
  int edges = 0, boundary = 0, nonmanifold = 0, components = 0;
  std::vector<int> component;
  std::vector<std::atomic<unsigned char> > open;
  bool is_open(std::size_t f) const { return open[f].load(std::memory_order_relaxed) != 0; }
  void set_open(std::size_t f) { open[f].store(1, std::memory_order_relaxed); }
};

// One use of an edge, filed under its smaller end vertex.
struct Use {
  std::uint32_t hi;   // the larger end vertex
  std::uint32_t tri;  // the triangle, times 2, plus 1 when traversed upwards
};

// The uses of one edge met so far among a vertex's uses.
struct Edge {
  std::uint32_t tri;  // its first triangle
  std::uint32_t uses, forward;
};

// Edge uses, orientation and components of m triangles whose corners are
// the vertices v[3f], v[3f + 1], v[3f + 2] (0-based, below nv). Uses are
// bucketed by their smaller end vertex; within a bucket (a vertex's few
// edges) the uses of one edge are found through a mark on the other end,
// stamped with the bucket, so that no bucket is sorted.
Topology edge_topology(const std::uint32_t* v, std::size_t m, std::size_t nv) {
  Topology t;
  t.component.assign(m, 0);
  std::vector<std::atomic<unsigned char> >(m).swap(t.open);
  if (m == 0) return t;
  const std::size_t h = 3 * m;
  InterruptCheck interrupt;
  std::vector<std::uint32_t> start(nv + 1, 0);
  for (std::size_t e = 0; e < h; ++e) {
    const std::uint32_t a = v[e], b = v[e % 3 == 2 ? e - 2 : e + 1];
    ++start[std::min(a, b) + 1];
    interrupt();
  }
  for (std::size_t j = 1; j <= nv; ++j) start[j] += start[j - 1];
  // Every element is written before it is read: no zero fill first.
  std::unique_ptr<Use[]> uses(new Use[h]);
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < h; ++e) {
      const std::uint32_t a = v[e], b = v[e % 3 == 2 ? e - 2 : e + 1];
      const Use u = {std::max(a, b), static_cast<std::uint32_t>(2 * (e / 3) + (a < b))};
      uses[fill[std::min(a, b)]++] = u;
      interrupt();
    }
  }

  Components comp(m);
  // mark[w]: the bucket that last met an edge to w (+ 1), and that edge's
  // place in `edges`.
  std::vector<std::pair<std::uint32_t, std::uint32_t> > mark(nv, std::make_pair(0u, 0u));
  std::vector<Edge> edges;
  t.closed = true;
  for (std::size_t j = 0; j < nv; ++j) {
    const Use* b = uses.get() + start[j];
    const Use* e = uses.get() + start[j + 1];
    const std::uint32_t stamp = static_cast<std::uint32_t>(j) + 1;
    edges.clear();
    for (const Use* u = b; u != e; ++u) {
      std::pair<std::uint32_t, std::uint32_t>& at = mark[u->hi];
      if (at.first != stamp) {
        at = std::make_pair(stamp, static_cast<std::uint32_t>(edges.size()));
        const Edge x = {u->tri >> 1, 1, u->tri & 1};
        edges.push_back(x);
      } else {
        Edge& x = edges[at.second];
        ++x.uses;
        x.forward += u->tri & 1;
        comp.join(x.tri, u->tri >> 1);
      }
    }
    bool unbalanced = false;
    for (const Edge& x : edges) {
      const std::uint32_t n = x.uses;
      ++t.edges;
      if (n != 2) t.closed = false;
      if (n == 1) ++t.boundary;
      if (n > 2) ++t.nonmanifold;
      // (A use from a vertex to itself counts as traversed downwards.)
      if (x.forward > 1 || n - x.forward > 1) t.oriented = false;
      unbalanced = unbalanced || 2 * x.forward != n;
    }
    if (unbalanced) {
      for (const Use* u = b; u != e; ++u) {
        const Edge& x = edges[mark[u->hi].second];
        if (u->hi != j && 2 * x.forward != x.uses) t.set_open(u->tri >> 1);
      }
    }
    interrupt(start[j + 1] - start[j] + 1);
  }

  std::vector<int> number(m, 0);
  for (std::size_t f = 0; f < m; ++f) {
    const std::uint32_t r = comp.root(static_cast<std::uint32_t>(f));
    if (number[r] == 0) number[r] = ++t.components;
    t.component[f] = number[r];
  }
  return t;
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

// The corners of triangle f: from a soup (corners 3f, 3f + 1, 3f + 2) or
// through 0-based vertex numbers.
struct Corners {
  const double* xyz;
  const std::uint32_t* it;  // null for a soup
  std::size_t column(std::size_t f, int k) const { return it ? it[3 * f + k] : 3 * f + k; }
  const double* at(std::size_t f, int k) const { return xyz + 3 * column(f, k); }
};

// (b - a) x (c - a), the outward normal at twice the area.
inline void normal(const double* a, const double* b, const double* c, double* n) {
  const double u0 = b[0] - a[0], u1 = b[1] - a[1], u2 = b[2] - a[2];
  const double w0 = c[0] - a[0], w1 = c[1] - a[1], w2 = c[2] - a[2];
  n[0] = u1 * w2 - u2 * w1;
  n[1] = u2 * w0 - u0 * w2;
  n[2] = u0 * w1 - u1 * w0;
}

// Three products summed in long double and rounded once, as R's
// colSums() sums a column of three.
inline double sum3(double x, double y, double z) {
  long double s = 0.0L;
  s += x;
  s += y;
  s += z;
  return static_cast<double>(s);
}

// Twice the triangle's area: the length of its normal, measured again
// where the plain formula overflows.
inline double cross_length(const double* a, const double* b, const double* c, const double* n) {
  const double len = std::sqrt(sum3(n[0] * n[0], n[1] * n[1], n[2] * n[2]));
  return std::isfinite(len) ? len : scaled_cross_length(a, b, c);
}

// Summed triangle area: each triangle's half-length of (b - a) x (c - a),
// the total accumulated in long double, in the order R's colSums() and
// sum() use, so the figure is the one R computes (where no product
// overflows). Lengths are never negative, so an overflowing total is Inf,
// never Inf - Inf.
double triangle_area(const Corners& tri, std::size_t m) {
  long double total = 0.0L;
  InterruptCheck interrupt;
  for (std::size_t f = 0; f < m; ++f) {
    const double *a = tri.at(f, 0), *b = tri.at(f, 1), *c = tri.at(f, 2);
    double n[3];
    normal(a, b, c, n);
    total += cross_length(a, b, c, n);
    interrupt();
  }
  return static_cast<double>(total) / 2;
}

// The signed volume of the tetrahedron a triangle (a, b, c, normal n)
// spans with o: (a - o) . n / 6. Against a corner of its own piece, not
// the origin, the terms stay as small as the piece, wherever it sits.
inline double signed_volume(const double* a, const double* o, const double* n) {
  return sum3((a[0] - o[0]) * n[0], (a[1] - o[1]) * n[1], (a[2] - o[2]) * n[2]) / 6;
}

// Where a component's volume overflowed (coordinates around 1e100 and
// beyond): every triangle's term measured again on coordinates divided by
// the power of two at or below the largest, which is exact, and those
// components' sums scaled back; the triangles' terms are then in units of
// that power cubed.
void measure_overflow_again(const Corners& tri, std::size_t m, const Topology& t,
                            const std::vector<std::size_t>& origin, double* term,
                            double* volume) {
  const int k = t.components;
  bool overflow = false;
  for (int c = 0; c < k; ++c) overflow = overflow || !std::isfinite(volume[c]);
  if (!overflow) return;
  double big = 0;
  for (std::size_t f = 0; f < m; ++f) {
    for (int j = 0; j < 3; ++j) {
      const double* p = tri.at(f, j);
      big = std::fmax(big, std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2]))));
    }
  }
  int e = 1;
  if (std::isfinite(big) && big > 0) std::frexp(big, &e);
  const int shift = e - 1;
  std::vector<double> again(k, 0.0);
  for (std::size_t f = 0; f < m; ++f) {
    double p[4][3];
    const double* from[4] = {tri.at(f, 0), tri.at(f, 1), tri.at(f, 2),
                             tri.xyz + 3 * origin[t.component[f] - 1]};
    for (int j = 0; j < 4; ++j) {
      for (int d = 0; d < 3; ++d) p[j][d] = std::ldexp(from[j][d], -shift);
    }
    double n[3];
    normal(p[0], p[1], p[2], n);
    term[f] = signed_volume(p[0], p[3], n);
    again[t.component[f] - 1] += term[f];
  }
  for (int c = 0; c < k; ++c) {
    if (!std::isfinite(volume[c])) {
      volume[c] = std::ldexp(std::ldexp(std::ldexp(again[c], shift), shift), shift);
    }
  }
}

// What add_pieces() measures, as the result's elements.
struct PieceSums {
  Rcpp::NumericVector area, volume, term;
  Rcpp::IntegerVector lowest;  // 0-based until written
  std::vector<std::size_t> origin;
  std::vector<char> open;
  PieceSums(int k, std::size_t m)
      : area(k), volume(k), term(Rcpp::no_init(m)), lowest(k), origin(k, SIZE_MAX), open(k, 0) {}

  void write(const Corners& tri, std::size_t m, const Topology& t, Rcpp::List& out) {
    const int k = t.components;
    measure_overflow_again(tri, m, t, origin, REAL(term), REAL(volume));
    Rcpp::LogicalVector closed(k);
    for (int c = 0; c < k; ++c) {
      closed[c] = !open[c];
      ++lowest[c];
    }
    out["piece_area"] = area;
    out["piece_lowest"] = lowest;
    out["piece_closed"] = closed;
    out["piece_volume"] = volume;
    out["signed"] = term;
  }
};

// Per component: the summed area of its triangles (each added in turn, in
// double), the column of its lowest corner (x, then y, then z), whether
// every edge is crossed as often one way as the other, and the signed
// volume it encloses against the first corner of its first triangle
// (measured again where it overflows: measure_overflow_again()); per
// triangle that signed volume. Returns the summed area, as
// triangle_area() gives it.
double add_pieces(const Corners& tri, std::size_t m, const Topology& t, Rcpp::List& out) {
  PieceSums s(t.components, m);
  long double total = 0.0L;
  InterruptCheck interrupt;
  for (std::size_t f = 0; f < m; ++f) {
    const int c = t.component[f] - 1;
    const double *a = tri.at(f, 0), *b = tri.at(f, 1), *d = tri.at(f, 2);
    double n[3];
    normal(a, b, d, n);
    const double len = cross_length(a, b, d, n);
    total += len;
    s.area[c] += len / 2;
    if (s.origin[c] == SIZE_MAX) {
      s.origin[c] = tri.column(f, 0);
      s.lowest[c] = static_cast<int>(s.origin[c]);
    }
    for (int j = 0; j < 3; ++j) {
      const std::size_t col = tri.column(f, j);
      if (lower(tri.xyz + 3 * col, tri.xyz + 3 * static_cast<std::size_t>(s.lowest[c]))) {
        s.lowest[c] = static_cast<int>(col);
      }
    }
    s.term[f] = signed_volume(a, tri.xyz + 3 * s.origin[c], n);
    s.volume[c] += s.term[f];
    s.open[c] |= t.is_open(f);
    interrupt();
  }
  s.write(tri, m, t, out);
  return static_cast<double>(total) / 2;
}

// ---------------------------------------------------------------------
// The same passes split into jobs on threads (threads.h), for meshes of
// millions of triangles, with the same results: what is counted or joined
// does not depend on the order of the work, and every sum of doubles is
// still added up in the triangles' order, on one thread (the terms are
// measured on the threads, the adding is cheap).

// A run of jobs on the threads, as point_hash's merge wants it.
struct Jobs {
  threads::Runner& runner;
  template <class Job>
  void operator()(std::size_t count, const Job& job) const {
    runner.run(count, [&job](std::size_t j, const threads::Stop&) { job(j); }, [](std::size_t) {});
  }
};

// Union-find over triangles that several threads join at once: a root is
// the smallest triangle of its set (as Components makes it), linked by a
// compare-and-swap on the larger root; a find halves its path, each
// parent then another ancestor, so any interleaving leaves the same sets.
class SharedComponents {
 public:
  explicit SharedComponents(std::size_t m) : parent_(new std::atomic<std::uint32_t>[m]) {}
  void reset(std::uint32_t f) { parent_[f].store(f, std::memory_order_relaxed); }
  std::uint32_t root(std::uint32_t a) const {
    for (;;) {
      const std::uint32_t p = parent_[a].load(std::memory_order_relaxed);
      if (p == a) return a;
      const std::uint32_t g = parent_[p].load(std::memory_order_relaxed);
      if (g != p) parent_[a].store(g, std::memory_order_relaxed);
      a = g;
    }
  }
  void join(std::uint32_t a, std::uint32_t b) {
    for (;;) {
      a = root(a);
      b = root(b);
      if (a == b) return;
      if (a < b) std::swap(a, b);
      std::uint32_t expected = a;
      if (parent_[a].compare_exchange_strong(expected, b, std::memory_order_relaxed)) return;
    }
  }
  // Once no more joins come: each triangle's parent its root.
  std::uint32_t flatten(std::uint32_t f) {
    const std::uint32_t r = root(f);
    parent_[f].store(r, std::memory_order_relaxed);
    return r;
  }
  std::uint32_t parent(std::uint32_t f) const { return parent_[f].load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<std::atomic<std::uint32_t>[]> parent_;
};

// One use of an edge with both its ends, sorted by the range of vertices
// its smaller end falls in.
struct RangedUse {
  std::uint32_t lo, hi, tri;  // tri as in Use
};

// The counts of one range of vertices.
struct EdgeCounts {
  std::size_t edges = 0, boundary = 0, nonmanifold = 0;
  bool closed = true, oriented = true;
};

// At most this many blocks of triangles (and as many ranges of vertices):
// the table of uses per block and range stays small.
const std::size_t kMaxBlocks = 512;

// edge_topology() in jobs: the uses go by their smaller end to one of as
// many ranges of vertices as there are blocks of triangles; each range
// buckets its uses by vertex and sorts each bucket (a vertex's few edges)
// by the other end, so that the uses of one edge are neighbours.
template <class Run>
Topology edge_topology_in_parts(const std::uint32_t* v, std::size_t m, std::size_t nv,
                                std::size_t block, const Run& run) {
  Topology t;
  t.component.assign(m, 0);
  std::vector<std::atomic<unsigned char> >(m).swap(t.open);
  if (m == 0) return t;
  const std::size_t per = std::max<std::size_t>({1, block / 3, (m + kMaxBlocks - 1) / kMaxBlocks});
  const std::size_t blocks = (m + per - 1) / per;
  const auto end_of = [&](std::size_t b) { return std::min(m, (b + 1) * per); };
  const std::size_t ranges = blocks;
  const std::size_t width = (nv + ranges - 1) / ranges;
  const auto other = [](std::size_t e) { return e % 3 == 2 ? e - 2 : e + 1; };

  SharedComponents comp(m);
  std::vector<std::size_t> place(blocks * ranges, 0);
  run(blocks, [&](std::size_t b) {
    std::size_t* count = &place[b * ranges];
    for (std::size_t e = 3 * b * per; e < 3 * end_of(b); ++e) {
      ++count[std::min(v[e], v[other(e)]) / width];
    }
    for (std::size_t f = b * per; f < end_of(b); ++f) comp.reset(static_cast<std::uint32_t>(f));
  });
  const std::vector<std::size_t> start = point_hash::block_offsets(place, blocks, ranges);
  std::unique_ptr<RangedUse[]> uses(new RangedUse[3 * m]);
  run(blocks, [&](std::size_t b) {
    std::size_t* at = &place[b * ranges];
    for (std::size_t e = 3 * b * per; e < 3 * end_of(b); ++e) {
      const std::uint32_t a = v[e], c = v[other(e)];
      const RangedUse u = {std::min(a, c), std::max(a, c),
                           static_cast<std::uint32_t>(2 * (e / 3) + (a < c))};
      uses[at[u.lo / width]++] = u;
    }
  });
  std::vector<std::size_t>().swap(place);

  std::vector<EdgeCounts> counts(ranges);
  run(ranges, [&](std::size_t r) {
    const RangedUse* first = uses.get() + start[r];
    const std::size_t n = start[r + 1] - start[r];
    const std::size_t low = r * width;
    const std::size_t span = std::min(nv, low + width) - std::min(nv, low);
    std::vector<std::uint32_t> at(span + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++at[first[i].lo - low + 1];
    for (std::size_t j = 0; j < span; ++j) at[j + 1] += at[j];
    std::vector<Use> bucketed(n);
    {
      std::vector<std::uint32_t> fill(at.begin(), at.end() - 1);
      for (std::size_t i = 0; i < n; ++i) {
        const Use u = {first[i].hi, first[i].tri};
        bucketed[fill[first[i].lo - low]++] = u;
      }
    }
    EdgeCounts& c = counts[r];
    for (std::size_t j = 0; j < span; ++j) {
      Use* b = bucketed.data() + at[j];
      Use* e = bucketed.data() + at[j + 1];
      // Usually a few uses: insertion sort; a vertex of thousands of edges
      // (a fan, a soup of repeated corners) must not cost their square.
      // What follows does not depend on the order of one edge's uses.
      if (e - b > 32) {
        std::sort(b, e, [](const Use& p, const Use& q) { return p.hi < q.hi; });
      } else {
        for (Use* u = b + 1; u < e; ++u) {
          const Use x = *u;
          Use* w = u;
          for (; w > b && (w - 1)->hi > x.hi; --w) *w = *(w - 1);
          *w = x;
        }
      }
      for (Use* x = b; x != e;) {
        Use* y = x + 1;
        std::uint32_t forward = x->tri & 1;
        for (; y != e && y->hi == x->hi; ++y) {
          forward += y->tri & 1;
          comp.join(x->tri >> 1, y->tri >> 1);
        }
        const std::uint32_t uses_of = static_cast<std::uint32_t>(y - x);
        ++c.edges;
        if (uses_of != 2) c.closed = false;
        if (uses_of == 1) ++c.boundary;
        if (uses_of > 2) ++c.nonmanifold;
        if (forward > 1 || uses_of - forward > 1) c.oriented = false;
        if (2 * forward != uses_of && x->hi != low + j) {
          for (Use* u = x; u != y; ++u) t.set_open(u->tri >> 1);
        }
        x = y;
      }
    }
  });
  uses.reset();
  t.closed = true;
  std::size_t edges = 0, boundary = 0, nonmanifold = 0;
  for (const EdgeCounts& c : counts) {
    edges += c.edges;
    boundary += c.boundary;
    nonmanifold += c.nonmanifold;
    t.closed = t.closed && c.closed;
    t.oriented = t.oriented && c.oriented;
  }
  t.edges = static_cast<int>(edges);
  t.boundary = static_cast<int>(boundary);
  t.nonmanifold = static_cast<int>(nonmanifold);

  // Components numbered in order of their first triangle, which is their
  // root.
  std::vector<std::size_t> roots(blocks + 1, 0);
  run(blocks, [&](std::size_t b) {
    std::size_t n = 0;
    for (std::size_t f = b * per; f < end_of(b); ++f) {
      n += comp.flatten(static_cast<std::uint32_t>(f)) == f;
    }
    roots[b + 1] = n;
  });
  for (std::size_t b = 0; b < blocks; ++b) roots[b + 1] += roots[b];
  run(blocks, [&](std::size_t b) {
    int number = static_cast<int>(roots[b]);
    for (std::size_t f = b * per; f < end_of(b); ++f) {
      if (comp.parent(static_cast<std::uint32_t>(f)) == f) t.component[f] = ++number;
    }
  });
  run(blocks, [&](std::size_t b) {
    for (std::size_t f = b * per; f < end_of(b); ++f) {
      const std::uint32_t r = comp.parent(static_cast<std::uint32_t>(f));
      if (r != f) t.component[f] = t.component[r];
    }
  });
  t.components = static_cast<int>(roots[blocks]);
  return t;
}

// Twice each triangle's area, measured in jobs of `per` triangles;
// `each(f, n)` is called too for each triangle f with its normal n. (Every
// element is written: no zero fill first.)
template <class Run, class Each>
std::unique_ptr<double[]> cross_lengths(const Corners& tri, std::size_t m, std::size_t per,
                                        const Run& run, const Each& each) {
  std::unique_ptr<double[]> len(new double[m]);
  run((m + per - 1) / per, [&](std::size_t b) {
    for (std::size_t f = b * per; f < std::min(m, (b + 1) * per); ++f) {
      const double *a = tri.at(f, 0), *c = tri.at(f, 1), *d = tri.at(f, 2);
      double n[3];
      normal(a, c, d, n);
      len[f] = cross_length(a, c, d, n);
      each(f, n);
    }
  });
  return len;
}

// triangle_area() with the lengths measured in jobs.
template <class Run>
double triangle_area_in_parts(const Corners& tri, std::size_t m, std::size_t per, const Run& run) {
  const std::unique_ptr<double[]> len =
      cross_lengths(tri, m, per, run, [](std::size_t, const double*) {});
  long double total = 0.0L;
  for (std::size_t f = 0; f < m; ++f) total += len[f];
  return static_cast<double>(total) / 2;
}

// add_pieces() with each triangle's area, term and lowest corner (the
// first of its corners that no other of them is below) measured in jobs,
// and added up in order here: a component's lowest corner is then the
// first of its triangles' lowest corners that none of them is below, as
// add_pieces() finds it corner by corner.
template <class Run>
double add_pieces_in_parts(const Corners& tri, std::size_t m, const Topology& t, std::size_t per,
                           const Run& run, Rcpp::List& out) {
  PieceSums s(t.components, m);
  for (std::size_t f = 0; f < m; ++f) {
    std::size_t& o = s.origin[t.component[f] - 1];
    if (o == SIZE_MAX) o = tri.column(f, 0);
  }
  double* term = REAL(s.term);
  std::unique_ptr<std::uint32_t[]> low(new std::uint32_t[m]);
  const std::unique_ptr<double[]> len = cross_lengths(tri, m, per, run, [&](std::size_t f, const double* n) {
    term[f] = signed_volume(tri.at(f, 0), tri.xyz + 3 * s.origin[t.component[f] - 1], n);
    std::size_t col = tri.column(f, 0);
    for (int j = 1; j < 3; ++j) {
      if (lower(tri.at(f, j), tri.xyz + 3 * col)) col = tri.column(f, j);
    }
    low[f] = static_cast<std::uint32_t>(col);
  });
  double* area = REAL(s.area);
  double* volume = REAL(s.volume);
  int* lowest = INTEGER(s.lowest);
  for (int c = 0; c < t.components; ++c) lowest[c] = static_cast<int>(s.origin[c]);
  long double total = 0.0L;
  for (std::size_t f = 0; f < m;) {
    // A run of one component's triangles (a hull's are mostly one long
    // run): its sums kept in registers, added in the same order.
    const int c = t.component[f] - 1;
    double a = area[c], v = volume[c];
    std::size_t lo = static_cast<std::size_t>(lowest[c]);
    char open = s.open[c];
    for (; f < m && t.component[f] - 1 == c; ++f) {
      total += len[f];
      a += len[f] / 2;
      if (lower(tri.xyz + 3 * static_cast<std::size_t>(low[f]), tri.xyz + 3 * lo)) lo = low[f];
      v += term[f];
      open |= t.is_open(f);
    }
    area[c] = a;
    volume[c] = v;
    lowest[c] = static_cast<int>(lo);
    s.open[c] = open;
  }
  s.write(tri, m, t, out);
  return static_cast<double>(total) / 2;
}

void add_topology(Rcpp::List& out, const Topology& t) {
  out["closed"] = t.closed;
  out["oriented"] = t.oriented;
  out["edges"] = t.edges;
  out["boundary_edges"] = t.boundary;
  out["nonmanifold_edges"] = t.nonmanifold;
  out["components"] = t.components;
  out["component"] = Rcpp::IntegerVector(t.component.begin(), t.component.end());
}

// Vertex numbers (1-based) in coordinate order for merged corners, and
// each vertex's first corner (1-based).
void add_vertices(const double* xyz, const point_hash::MergedCorners& merged, Rcpp::List& out) {
  const std::size_t nv = merged.size();
  std::vector<std::uint32_t> order(nv);
  std::iota(order.begin(), order.end(), std::uint32_t(0));
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return lower(xyz + 3 * static_cast<std::size_t>(merged.first[a]),
                 xyz + 3 * static_cast<std::size_t>(merged.first[b]));
  });
  Rcpp::checkUserInterrupt();
  std::vector<std::uint32_t> rank(nv);
  Rcpp::IntegerVector first(nv);
  for (std::size_t r = 0; r < nv; ++r) {
    rank[order[r]] = static_cast<std::uint32_t>(r);
    first[r] = static_cast<int>(merged.first[order[r]]) + 1;
  }
  const std::size_t k = merged.vertex.size();
  Rcpp::IntegerVector vertex(k);
  for (std::size_t a = 0; a < k; ++a) vertex[a] = static_cast<int>(rank[merged.vertex[a]]) + 1;
  out["vertex"] = vertex;
  out["first"] = first;
}

// Vertex numbers [first, end) of `it` (1-based, nv vertices) checked and
// made 0-based.
void read_index(const int* p, std::size_t first, std::size_t end, int nv, std::uint32_t* index) {
  for (std::size_t j = first; j < end; ++j) {
    if (p[j] == NA_INTEGER || p[j] < 1 || p[j] > nv) {
      throw std::invalid_argument(tfm::format(
          "triangle %d refers to vertex %s; the mesh has %d vertices",
          static_cast<int>(j / 3) + 1,
          p[j] == NA_INTEGER ? std::string("NA") : tfm::format("%d", p[j]), nv));
    }
    index[j] = static_cast<std::uint32_t>(p[j] - 1);
  }
}

}  // namespace

Rcpp::List mesh_topology(Rcpp::NumericMatrix xyz, SEXP it_sexp, bool vertices, bool topology,
                         bool area, bool pieces, std::size_t block, const ThreadOptions& options) {
  if (xyz.nrow() != 3) {
    throw std::invalid_argument(
        tfm::format("xyz must have 3 rows (x, y, z), not %d", xyz.nrow()));
  }
  const double* coords = REAL(xyz);
  const int k = xyz.ncol();
  topology = topology || pieces;
  Rcpp::List out;
  const bool soup = Rf_isNull(it_sexp);
  if (soup && k % 3 != 0) {
    throw std::invalid_argument(tfm::format(
        "a triangle soup has three columns per triangle; %d is not a multiple of 3", k));
  }
  const std::size_t m = soup ? k / 3 : Rf_ncols(it_sexp);
  // Meshes of more than a block of corners are worked on in jobs on the
  // threads, blocks of corners at a time; smaller ones here, in one pass.
  const bool split = block > 0 && 3 * m > block;
  threads::Runner runner(options.threads, R_NilValue,
                         threads::Hook{options.hook_phase, options.hook_after});
  const Jobs run = {runner};
  const std::size_t per = std::max<std::size_t>(1, block / 3);

  // The triangles' corners, and their vertices: merged from a soup's
  // corners (three columns per triangle), or given by `it`.
  std::size_t nv = 0;
  Corners corners = {coords, nullptr};
  point_hash::MergedCorners merged;
  std::vector<std::uint32_t> index;
  const std::uint32_t* vertex = nullptr;
  if (soup) {
    if (vertices || topology) {
      if (split) {
        merged = point_hash::merge_corners_in_parts(coords, static_cast<std::size_t>(k), block, run);
      } else {
        // A closed surface of triangles has about half as many vertices as
        // triangles, a sixth of the corners.
        InterruptCheck tick;
        merged = point_hash::merge_corners(coords, static_cast<std::size_t>(k), m / 2, tick);
      }
      vertex = merged.vertex.data();
      nv = merged.size();
      out["n_vertices"] = static_cast<int>(nv);
      if (vertices) add_vertices(coords, merged, out);
    }
  } else {
    if (Rf_nrows(it_sexp) != 3) {
      throw std::invalid_argument(
          tfm::format("it must have 3 rows (one column per triangle), not %d", Rf_nrows(it_sexp)));
    }
    const int* p = INTEGER(it_sexp);
    index.resize(3 * m);
    if (split) {
      run((3 * m + block - 1) / block, [&](std::size_t b) {
        read_index(p, b * block, std::min(3 * m, (b + 1) * block), k, index.data());
      });
    } else {
      read_index(p, 0, 3 * m, k, index.data());
    }
    corners.it = vertex = index.data();
    nv = k;
  }

  if (topology) {
    const Topology t = split ? edge_topology_in_parts(vertex, m, nv, block, run)
                             : edge_topology(vertex, m, nv);
    add_topology(out, t);
    if (pieces) {
      const double total = split ? add_pieces_in_parts(corners, m, t, per, run, out)
                                 : add_pieces(corners, m, t, out);
      if (area) out["area"] = total;
      return out;
    }
  }
  if (area) {
    out["area"] = split ? triangle_area_in_parts(corners, m, per, run) : triangle_area(corners, m);
  }
  return out;
}
