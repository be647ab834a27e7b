// Boundary surfaces at several alphas from one Delaunay triangulation.
//
// A single call builds CGAL's fixed-alpha shape, which classifies every
// cell, facet, edge and vertex with exact predicates and a map of edges:
// per alpha about as much work as the triangulation itself. The boundary
// needs less: a cell is interior when its circumscribing sphere's squared
// radius is at most alpha; a facet is regular when exactly one of its two
// cells is interior, and singular when neither is but the facet is in the
// alpha complex on its own (Gabriel, and its smallest circumscribing
// sphere's squared radius at most alpha). Each of these comparisons is
// monotone in alpha, so against the sorted alphas each cell and each facet
// has one rank, found once by a binary search with the same exact
// predicates: the first alpha at which it is in. The Gabriel test does not
// depend on alpha at all. What is left per alpha is a scan of the facets
// that are on the boundary at some alpha.
//
// Each result lists the facets in the order of the shape's listing (the
// finite facets' enumeration, regular ones first, then singular ones),
// each from the side the shape's output faces, with the same labels and
// the volumes of the same cells summed in the same order; `reference`
// builds the fixed-alpha shape on the same triangulation as well, which
// the tests hold the results to.
#include "geometry.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/intake.h"
#include "tarnwick/warning.h"

namespace {

using tarnwick::AlphaShape;
using tarnwick::Cell_handle;
using tarnwick::Facet;
using tarnwick::Point;
using tarnwick::Triangulation;

// A place in the sorted distinct alphas of one group; kNever is past all.
typedef std::uint8_t Rank;
const Rank kNever = 255;
// Alphas per group, so that every rank fits (more alphas: more groups).
const std::size_t kGroup = 254;

Rcpp::List empty_hull() {
  return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                            Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
}

Rcpp::List hull(const std::vector<Facet>& faced, const tarnwick::VertexLabels& labels,
                bool volume, double exterior, double interior) {
  const int m = tarnwick::triangle_count(faced);
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  tarnwick::write_faced_triangles([](const Facet& f) { return f; }, faced, labels,
                                  REAL(vertices), REAL(vertex_labels));
  if (volume) {
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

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
  Group(const Triangulation& dt, const double* a, std::size_t m, bool volume)
      : dt_(dt), cells_(dt), exterior_(m, 0.0), interior_(m, 0.0) {
    rank_cells(a, m, volume);
    Rcpp::checkUserInterrupt();
    find_candidates(a, m);
  }

  const std::vector<Candidate>& candidates() const { return candidates_; }

  // The boundary at a[j]: regular facets, then singular ones, in
  // enumeration order, each turned to the side the shape's output faces.
  // A regular facet faces its exterior cell; a singular one, with the
  // exterior on both sides, keeps the side it was enumerated from.
  void boundary(Rank j, std::vector<Facet>& faced) const {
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
    for (const Candidate& f : candidates_) {
      if (f.alone <= j && j < std::min(f.own, f.other)) faced.push_back(Facet(f.c, f.i));
    }
  }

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

// The shape at one alpha, the way the single call builds it: CGAL's
// fixed-alpha shape takes the triangulation out of `dt`, classifies every
// simplex and hands the triangulation back when done.
Rcpp::List shape_hull(Triangulation& dt, double alpha, const tarnwick::PointLabels& label_map,
                      bool volume) {
  AlphaShape shape(dt, alpha);
  struct GiveBack {
    Triangulation& dt;
    AlphaShape& shape;
    ~GiveBack() { dt.swap(shape); }
  } give_back{dt, shape};
  std::vector<Facet> facets;
  tarnwick::boundary_facets(shape, facets);
  if (facets.empty()) return empty_hull();
  const int m = tarnwick::triangle_count(facets);
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  tarnwick::write_triangles(shape, facets, label_map, NA_REAL, REAL(vertices),
                            REAL(vertex_labels));
  if (volume) {
    const double exterior = tarnwick::summed_volume(shape, AlphaShape::EXTERIOR);
    const double interior = tarnwick::summed_volume(shape, AlphaShape::INTERIOR);
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

}  // namespace

Rcpp::List alpha_sweep(Rcpp::NumericMatrix points, Rcpp::NumericVector alphas,
                       Rcpp::NumericVector labels, bool volume, bool reference) {
  std::vector<Point> seq;
  tarnwick::PointLabels label_map;
  tarnwick::intake(points, labels, seq, label_map);
  for (R_xlen_t k = 0; k < alphas.size(); ++k) tarnwick::check_alpha(alphas[k]);
  Rcpp::checkUserInterrupt();

  Triangulation dt;
  dt.insert(seq.begin(), seq.end());
  std::vector<Point>().swap(seq);
  Rcpp::checkUserInterrupt();

  const R_xlen_t n = alphas.size();
  Rcpp::List out(n);
  // The reference classifies first: the sweep reads nothing the shape
  // writes, and the labels are still in the map.
  if (reference) {
    Rcpp::List shapes(n);
    for (R_xlen_t k = 0; k < n; ++k) {
      shapes[k] = shape_hull(dt, alphas[k], label_map, volume);
      Rcpp::checkUserInterrupt();
    }
    out.attr("reference") = shapes;
  }

  if (dt.dimension() != 3) {  // flat, collinear or tiny: no boundary at any alpha
    for (R_xlen_t k = 0; k < n; ++k) {
      tarnwick::warning("No facets found in alpha shape");
      out[k] = empty_hull();
    }
    return out;
  }

  std::vector<double> sorted(alphas.begin(), alphas.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<Rcpp::List> hulls(sorted.size());
  std::vector<Facet> faced;
  for (std::size_t g = 0; g < sorted.size(); g += kGroup) {
    const std::size_t m = std::min(kGroup, sorted.size() - g);
    const Group group(dt, &sorted[g], m, volume);
    Rcpp::checkUserInterrupt();
    // One label per vertex of every facet the group reports: each is the
    // one the map gives that vertex, whichever alpha it is written for.
    std::vector<Facet> all;
    all.reserve(group.candidates().size());
    for (const Candidate& f : group.candidates()) all.push_back(Facet(f.c, f.i));
    const tarnwick::VertexLabels corner_labels(dt, all, label_map, NA_REAL);
    std::vector<Facet>().swap(all);
    for (std::size_t j = 0; j < m; ++j) {
      group.boundary(static_cast<Rank>(j), faced);
      if (!faced.empty()) {
        hulls[g + j] = hull(faced, corner_labels, volume, group.exterior(static_cast<Rank>(j)),
                            group.interior(static_cast<Rank>(j)));
      }
      Rcpp::checkUserInterrupt();
    }
  }
  for (R_xlen_t k = 0; k < n; ++k) {
    const std::size_t j =
        std::lower_bound(sorted.begin(), sorted.end(), alphas[k]) - sorted.begin();
    if (hulls[j].size() == 0) {
      tarnwick::warning("No facets found in alpha shape");
      out[k] = empty_hull();
    } else {
      out[k] = hulls[j];
    }
  }
  return out;
}
