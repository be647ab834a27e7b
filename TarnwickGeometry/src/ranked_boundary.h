// The boundary of an alpha shape at one or several alphas, from a Delaunay
// triangulation, without CGAL's fixed-alpha shape.
//
// That shape classifies every cell, facet, edge and vertex with exact
// predicates and a map of edges: per alpha about as much work as the
// triangulation itself. The boundary needs less: a cell is interior when
// its circumscribing sphere's squared radius is at most alpha; a facet is
// regular when exactly one of its two cells is interior, and singular when
// neither is but the facet is in the alpha complex on its own (Gabriel,
// and its smallest circumscribing sphere's squared radius at most alpha).
// Each of these comparisons is monotone in alpha, so against the sorted
// alphas each cell and each facet has one rank, found once by a binary
// search with the same exact predicates: the first alpha at which it is
// in. The Gabriel test does not depend on alpha at all. What is left per
// alpha is a scan of the facets that are on the boundary at some alpha.
//
// The boundary lists the facets in the order of the shape's listing on the
// same triangulation (the finite facets' enumeration, regular ones first,
// then singular ones), each from the side the shape's output faces, and
// the volumes sum the same cells in the same order: the results are the
// shape's, bit for bit (the sweep's tests hold them to it).
#ifndef TARNWICK_RANKED_BOUNDARY_H
#define TARNWICK_RANKED_BOUNDARY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"

namespace tarnwick {
namespace ranked {

using tarnwick::Cell_handle;
using tarnwick::Facet;
using tarnwick::Point;
using tarnwick::Triangulation;

// A place in the sorted distinct alphas of one group; kNever is past all.
typedef std::uint8_t Rank;
const Rank kNever = 255;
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

// A facet that is on the boundary at some alpha of the group, as the
// finite facets' enumeration reports it (cell `c`, index `i`), with the
// ranks of its two cells and the rank from which it is in the complex on
// its own (kNever when it never is, or is not Gabriel).
struct Candidate {
  Cell_handle c;
  std::uint8_t i;
  Rank own, other, alone;
};

// One group of distinct sorted alphas a[0..m) on a 3-D triangulation.
class Group {
 public:
  // `pause()` runs between the two passes (a caller's interrupt check).
  template <class Pause>
  Group(const Triangulation& dt, const double* a, std::size_t m, bool volume, const Pause& pause)
      : dt_(dt), cells_(dt), exterior_(m, 0.0), interior_(m, 0.0) {
    rank_cells(a, m, volume);
    pause();
    find_candidates(a, m);
  }

  const std::vector<Candidate>& candidates() const { return candidates_; }

  // The boundary at a[j]: regular facets, then singular ones, in
  // enumeration order, each turned to the side the shape's output faces.
  // A regular facet faces its exterior cell; a singular one, with the
  // exterior on both sides, keeps the side it was enumerated from.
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

  // Whether the finite cell `c` is interior at a[j].
  bool interior(Rank j, const Cell_handle& c) const { return rank_[cells_(&*c)] <= j; }

  double exterior(Rank j) const { return exterior_[j]; }
  double interior(Rank j) const { return interior_[j]; }

 private:
  // Each cell's rank: the first alpha at least its squared circumradius,
  // by the exact predicate the shape classifies cells with. Infinite cells
  // are never interior. With `volume`, each finite cell's volume goes to
  // the exterior or interior sum of every alpha, cell by cell in the finite
  // cells' order: the sums the shape's listing of each class gives.
  void rank_cells(const double* a, std::size_t m, bool volume) {
    const tarnwick::K::Compare_squared_radius_3 compare =
        dt_.geom_traits().compare_squared_radius_3_object();
    rank_.assign(cells_.size(), kNever);
    std::size_t k = 0;
    for (Triangulation::Cell_iterator c = dt_.tds().cells_begin(); c != dt_.tds().cells_end();
         ++c, ++k) {
      if (dt_.is_infinite(c)) continue;
      const Point& p0 = c->vertex(0)->point();
      const Point& p1 = c->vertex(1)->point();
      const Point& p2 = c->vertex(2)->point();
      const Point& p3 = c->vertex(3)->point();
      const Rank r = first_in(a, m, [&](double alpha) {
        return compare(p0, p1, p2, p3, alpha) != CGAL::POSITIVE;
      });
      rank_[k] = r;
      if (volume) {
        const double v = tarnwick::cell_volume(c);
        for (std::size_t j = 0; j < m; ++j) {
          if (j < r) {
            exterior_[j] = exterior_[j] + v;
          } else {
            interior_[j] = interior_[j] + v;
          }
        }
      }
    }
  }

  // The finite facets that are regular or singular at some alpha of the
  // group. A facet is a candidate for singular below the ranks of both its
  // cells; only then its radius is compared, and only when that makes it
  // singular at some alpha is the Gabriel test run.
  void find_candidates(const double* a, std::size_t m) {
    const tarnwick::K::Compare_squared_radius_3 compare =
        dt_.geom_traits().compare_squared_radius_3_object();
    Cell_handle last;
    Rank own = kNever;
    for (Triangulation::Finite_facets_iterator f = dt_.finite_facets_begin();
         f != dt_.finite_facets_end(); ++f) {
      const Cell_handle c = f->first;
      const int i = f->second;
      if (c != last) {
        last = c;
        own = rank_[cells_(&*c)];
      }
      const Rank other = rank_[cells_(&*c->neighbor(i))];
      const std::size_t low = std::min<std::size_t>(std::min(own, other), m);
      Rank alone = kNever;
      if (low > 0) {
        const Point& p0 = c->vertex(Triangulation::vertex_triple_index(i, 0))->point();
        const Point& p1 = c->vertex(Triangulation::vertex_triple_index(i, 1))->point();
        const Point& p2 = c->vertex(Triangulation::vertex_triple_index(i, 2))->point();
        const auto small = [&](double alpha) {
          return compare(p0, p1, p2, alpha) != CGAL::POSITIVE;
        };
        if (small(a[low - 1])) {
          alone = first_in(a, low - 1, small);
          if (!dt_.is_Gabriel(c, i)) alone = kNever;
        }
      }
      const bool regular = std::min(own, other) < std::min<std::size_t>(std::max(own, other), m);
      if (regular || alone < low) {
        const Candidate x = {c, static_cast<std::uint8_t>(i), own, other, alone};
        candidates_.push_back(x);
      }
    }
  }

  const Triangulation& dt_;
  tarnwick::CellNumbering cells_;
  std::vector<Rank> rank_;
  std::vector<Candidate> candidates_;
  std::vector<double> exterior_, interior_;
};

}  // namespace ranked
}  // namespace tarnwick

#endif
