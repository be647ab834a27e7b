// The boundary of an alpha shape at one or several alphas, from a Delaunay
// triangulation, without CGAL's fixed-alpha shape.
//
// That shape classifies every cell, facet, edge and vertex with exact
// predicates and a map of edges: per alpha about three times the work of
// the triangulation itself. The boundary needs less: a cell is interior
// when its circumscribing sphere's squared radius is at most alpha; a
// facet is regular when exactly one of its two cells is interior, and
// singular when neither is but the facet is in the alpha complex on its
// own (Gabriel, and its smallest circumscribing sphere's squared radius at
// most alpha). Those are the shape's own rules, decided by the same exact
// predicates. Each comparison is monotone in alpha, so against sorted
// alphas each cell and each facet has one rank, found once by a binary
// search: the first alpha at which it is in. The Gabriel test does not
// depend on alpha at all.
//
// The boundary lists the facets as the shape does (the finite facets in
// the triangulation's order, regular ones first, then singular ones; see
// delaunay.h for the order), each from the side the shape's output faces,
// and the volumes sum the same cells in the same order: the results are
// the shape's, bit for bit (the tests hold them to it).
#ifndef TARNWICK_RANKED_BOUNDARY_H
#define TARNWICK_RANKED_BOUNDARY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_volume.h"
#include "delaunay.h"

namespace tarnwick {
namespace ranked {

// A place in the sorted distinct alphas of one group; kNever is past all.
typedef std::uint8_t Rank;
const Rank kNever = 255;
// Alphas per group, so that every rank fits (more alphas: more groups).
const std::size_t kGroup = 254;

// The first of the sorted alphas a[0], ..., a[m - 1] for which `in(alpha)`
// holds, m when none does; `in` must be monotone.
template <class In>
Rank first_in(const double* a, std::size_t m, const In& in) {
  std::size_t lo = 0, hi = m;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (in(a[mid])) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return static_cast<Rank>(lo);
}

// Numbers the cells (number_cells()) and gives each its rank against the
// sorted alphas a[0..m), m <= kGroup: the first alpha at least its squared
// circumradius, by the exact predicate the shape classifies cells with;
// infinite cells are never interior. With `exterior` and `interior` (m
// sums each, zeroed), each finite cell's volume goes to the exterior or
// interior sum of every alpha, cell by cell in the finite cells' order:
// the sums the shape's listing of each class gives.
inline void rank_cells(Delaunay& dt, const double* a, std::size_t m, double* exterior,
                       double* interior) {
  const K::Compare_squared_radius_3 compare = dt.geom_traits().compare_squared_radius_3_object();
  // The vertices lie anywhere in memory: asked for a few cells ahead.
  const int ahead = 8;
  Delaunay::Cell_iterator next = dt.tds().cells_begin();
  for (int j = 0; j < ahead && next != dt.tds().cells_end(); ++j) ++next;
  std::uint64_t k = 0;
  for (Delaunay::Cell_iterator c = dt.tds().cells_begin(); c != dt.tds().cells_end(); ++c, ++k) {
    if (next != dt.tds().cells_end()) {
      for (int i = 0; i < 4; ++i) prefetch(&next->vertex(i)->point());
      ++next;
    }
    set_place(*c, k);
    if (dt.is_infinite(c)) {
      set_rank(*c, kNever);
      continue;
    }
    const Point& p0 = c->vertex(0)->point();
    const Point& p1 = c->vertex(1)->point();
    const Point& p2 = c->vertex(2)->point();
    const Point& p3 = c->vertex(3)->point();
    const Rank r = first_in(a, m, [&](double alpha) {
      return compare(p0, p1, p2, p3, alpha) != CGAL::POSITIVE;
    });
    set_rank(*c, r);
    if (exterior != nullptr) {
      const double v = cell_volume(c);
      for (std::size_t j = 0; j < m; ++j) {
        if (j < r) {
          exterior[j] = exterior[j] + v;
        } else {
          interior[j] = interior[j] + v;
        }
      }
    }
  }
}

// Whether facet (c, i), between two cells that are both exterior at some
// alpha, is Gabriel and has a smallest ball of squared radius at most
// `alpha`: in the alpha complex on its own, i.e. singular there.
struct Alone {
  explicit Alone(const Delaunay& dt)
      : dt_(dt), compare_(dt.geom_traits().compare_squared_radius_3_object()) {}
  bool small(const Cell_handle& c, int i, double alpha) const {
    return compare_(c->vertex(Delaunay::vertex_triple_index(i, 0))->point(),
                    c->vertex(Delaunay::vertex_triple_index(i, 1))->point(),
                    c->vertex(Delaunay::vertex_triple_index(i, 2))->point(),
                    alpha) != CGAL::POSITIVE;
  }
  bool gabriel(const Cell_handle& c, int i) const { return dt_.is_Gabriel(c, i); }

  const Delaunay& dt_;
  const K::Compare_squared_radius_3 compare_;
};

// The boundary at one alpha, the single call's: every regular facet, then
// every singular one, each turned to the side the shape's output faces (a
// regular facet faces its exterior cell; a singular one, with the exterior
// on both sides, keeps the side it is listed from), and with `volume` the
// exterior and interior sums. `pause()` runs between the two passes (a
// caller's interrupt check). A triangulation of dimension below 3 has no
// boundary.
struct Boundary {
  std::vector<Facet> facets;
  std::size_t regular = 0;
  double exterior = 0.0, interior = 0.0;
};

template <class Pause>
void boundary_at(Delaunay& dt, double alpha, bool volume, Boundary& b, const Pause& pause) {
  b.facets.clear();
  b.regular = 0;
  b.exterior = b.interior = 0.0;
  if (dt.dimension() != 3) return;
  rank_cells(dt, &alpha, 1, volume ? &b.exterior : nullptr, volume ? &b.interior : nullptr);
  pause();
  const Alone alone(dt);
  std::vector<Facet> singular;
  for_each_finite_facet(dt, [&](const Cell_handle& c, int i, const Cell_handle& n) {
    const bool in_c = rank(*c) == 0;
    const bool in_n = rank(*n) == 0;
    if (in_c != in_n) {
      b.facets.push_back(in_c ? Facet(n, n->index(c)) : Facet(c, i));
    } else if (!in_c && alone.small(c, i, alpha) && alone.gabriel(c, i)) {
      singular.push_back(Facet(c, i));
    }
  });
  b.regular = b.facets.size();
  b.facets.insert(b.facets.end(), singular.begin(), singular.end());
}

// A facet that is on the boundary at some alpha of a group, as the finite
// facets are listed (cell `c`, index `i`), with the ranks of its two cells
// and the rank from which it is in the complex on its own (kNever when it
// never is, or is not Gabriel).
struct Candidate {
  Cell_handle c;
  std::uint8_t i;
  Rank own, other, alone;
};

// One group of distinct sorted alphas a[0..m), m <= kGroup, on a 3-D
// triangulation; the cells keep the group's ranks while it is in use.
class Group {
 public:
  // `pause()` runs between the two passes (a caller's interrupt check).
  template <class Pause>
  Group(Delaunay& dt, const double* a, std::size_t m, bool volume, const Pause& pause)
      : exterior_(m, 0.0), interior_(m, 0.0) {
    rank_cells(dt, a, m, volume ? exterior_.data() : nullptr, volume ? interior_.data() : nullptr);
    pause();
    find_candidates(dt, a, m);
  }

  const std::vector<Candidate>& candidates() const { return candidates_; }

  // The boundary at a[j]: regular facets, then singular ones, in the
  // facets' order, each turned to the side the shape's output faces.
  // Returns how many of them are regular.
  std::size_t boundary(Rank j, std::vector<Facet>& faced) const {
    faced.clear();
    for (const Candidate& f : candidates_) {
      if (std::min(f.own, f.other) <= j && j < std::max(f.own, f.other)) {
        if (f.own > j) {
          faced.push_back(Facet(f.c, f.i));
        } else {
          const Cell_handle n = f.c->neighbor(f.i);
          faced.push_back(Facet(n, n->index(f.c)));
        }
      }
    }
    const std::size_t regular = faced.size();
    for (const Candidate& f : candidates_) {
      if (f.alone <= j && j < std::min(f.own, f.other)) faced.push_back(Facet(f.c, f.i));
    }
    return regular;
  }

  double exterior(Rank j) const { return exterior_[j]; }
  double interior(Rank j) const { return interior_[j]; }

 private:
  // The finite facets that are regular or singular at some alpha of the
  // group. A facet is a candidate for singular below the ranks of both its
  // cells; only then its radius is compared, and only when that makes it
  // singular at some alpha is the Gabriel test run.
  void find_candidates(const Delaunay& dt, const double* a, std::size_t m) {
    const Alone alone(dt);
    for_each_finite_facet(dt, [&](const Cell_handle& c, int i, const Cell_handle& n) {
      const Rank own = rank(*c);
      const Rank other = rank(*n);
      const std::size_t low = std::min<std::size_t>(std::min(own, other), m);
      Rank alone_rank = kNever;
      if (low > 0 && alone.small(c, i, a[low - 1])) {
        alone_rank = first_in(a, low - 1, [&](double alpha) { return alone.small(c, i, alpha); });
        if (!alone.gabriel(c, i)) alone_rank = kNever;
      }
      const bool regular = std::min(own, other) < std::min<std::size_t>(std::max(own, other), m);
      if (regular || alone_rank < low) {
        const Candidate x = {c, static_cast<std::uint8_t>(i), own, other, alone_rank};
        candidates_.push_back(x);
      }
    });
  }

  std::vector<Candidate> candidates_;
  std::vector<double> exterior_, interior_;
};

}  // namespace ranked
}  // namespace tarnwick

#endif
