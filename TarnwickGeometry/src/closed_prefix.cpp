// The longest leading run of a triangle list that is closed and
// consistently oriented: every edge traversed as often in one direction as
// in the other. An alpha shape's boundary lists the triangles between the
// solid and the exterior first, outward-wound, and they form such a surface;
// the triangles with the exterior on both sides follow.
#include "geometry.h"
#include "tarnwick/interrupt.h"
#include "point_hash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Vertex numbers 0, 1, ... for the distinct values of `id`, in their order:
// numbers far beyond the count of corners would size the edge pass's
// buckets by the largest number, not by the mesh.
void compact_numbers(std::vector<std::uint32_t>& id, std::uint32_t& nv) {
  std::vector<std::uint32_t> values(id);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  Rcpp::checkUserInterrupt();
  for (std::size_t j = 0; j < id.size(); ++j) {
    id[j] = static_cast<std::uint32_t>(
        std::lower_bound(values.begin(), values.end(), id[j]) - values.begin());
  }
  nv = static_cast<std::uint32_t>(values.size());
}

struct Use {
  std::uint32_t hi;   // the larger end vertex
  std::uint32_t tri;  // the triangle, times 2, plus 1 when traversed upwards
};

// Largest k such that the first k of the m triangles (vertex numbers `v`,
// 0-based, nv of them) are balanced. Each edge's uses, in triangle order,
// mark the stretches of the list where its running direction count is not
// zero; a prefix is balanced where no stretch covers its last triangle.
int balanced_prefix(const std::uint32_t* v, std::size_t m, std::uint32_t nv) {
  const std::size_t h = 3 * m;
  InterruptCheck interrupt;
  std::vector<std::size_t> start(static_cast<std::size_t>(nv) + 1, 0);
  for (std::size_t e = 0; e < h; ++e) {
    const std::uint32_t a = v[e], b = v[e % 3 == 2 ? e - 2 : e + 1];
    if (a != b) ++start[std::min(a, b) + 1];
    interrupt();
  }
  for (std::size_t j = 1; j < start.size(); ++j) start[j] += start[j - 1];
  std::vector<Use> uses(start.back());
  {
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < h; ++e) {
      const std::uint32_t a = v[e], b = v[e % 3 == 2 ? e - 2 : e + 1];
      if (a == b) continue;  // a degenerate edge has no direction
      const Use u = {std::max(a, b), static_cast<std::uint32_t>(2 * (e / 3) + (a < b))};
      uses[fill[std::min(a, b)]++] = u;
      interrupt();
    }
  }
  std::vector<int> cover(m + 1, 0);
  for (std::size_t j = 0; j < nv; ++j) {
    Use* b = uses.data() + start[j];
    Use* e = uses.data() + start[j + 1];
    // Triangle order within each edge is kept: a vertex's few uses, filled
    // in triangle order, sorted stably by the other end (insertion sort:
    // a handful each, and no buffer to allocate).
    for (Use* i = b + 1; i < e; ++i) {
      const Use u = *i;
      Use* j = i;
      for (; j != b && (j - 1)->hi > u.hi; --j) *j = *(j - 1);
      *j = u;
    }
    while (b != e) {
      int net = 0;
      Use* g = b;
      for (; g != e && g->hi == b->hi; ++g) {
        net += (g->tri & 1) ? 1 : -1;
        if (net != 0) {
          const std::size_t from = g->tri >> 1;
          const std::size_t to = (g + 1 != e && (g + 1)->hi == b->hi) ? ((g + 1)->tri >> 1) : m;
          ++cover[from];
          --cover[to];
        }
      }
      b = g;
    }
    interrupt(start[j + 1] - start[j] + 1);
  }
  int prefix = 0, depth = 0;
  for (std::size_t f = 0; f < m; ++f) {
    depth += cover[f];
    if (depth == 0) prefix = static_cast<int>(f + 1);
  }
  return prefix;
}

}  // namespace

int closed_prefix(SEXP soup, SEXP it) {
  if (!Rf_isNull(soup)) {
    const Rcpp::NumericMatrix xyz(soup);
    if (xyz.nrow() != 3 || xyz.ncol() % 3 != 0) {
      throw std::invalid_argument(tfm::format(
          "a triangle soup has 3 rows and three columns per triangle, not %d x %d", xyz.nrow(),
          xyz.ncol()));
    }
    const std::size_t k = xyz.ncol();
    // About six corners a vertex on a closed surface.
    InterruptCheck tick;
    const point_hash::MergedCorners merged = point_hash::merge_corners(REAL(xyz), k, k / 6, tick);
    return balanced_prefix(merged.vertex.data(), k / 3,
                           static_cast<std::uint32_t>(merged.size()));
  }
  const Rcpp::IntegerVector index(it);
  const R_xlen_t h = index.size();
  if (h % 3 != 0) {
    throw std::invalid_argument(
        tfm::format("it has three vertex numbers per triangle; %d is not a multiple of 3",
                    static_cast<int>(h)));
  }
  const int* p = INTEGER(index);
  std::vector<std::uint32_t> id(h);
  std::uint32_t nv = 0;
  for (R_xlen_t j = 0; j < h; ++j) {
    if (p[j] == NA_INTEGER || p[j] < 1) {
      throw std::invalid_argument(tfm::format(
          "triangle %d refers to vertex %s; vertex numbers start at 1",
          static_cast<int>(j / 3) + 1,
          p[j] == NA_INTEGER ? std::string("NA") : tfm::format("%d", p[j])));
    }
    id[j] = static_cast<std::uint32_t>(p[j] - 1);
    nv = std::max(nv, id[j] + 1);
  }
  if (nv > static_cast<std::size_t>(h)) compact_numbers(id, nv);
  return balanced_prefix(id.data(), h / 3, nv);
}
