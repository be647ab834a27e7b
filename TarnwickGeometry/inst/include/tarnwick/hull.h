// The single call's computation, for Tarnwick's routine and for the
// companion's routines that make the same hull (per group, per tile):
// the Delaunay triangulation of the points, its boundary at alpha ranked
// cell by cell and facet by facet (ranked_boundary.h), the corners'
// labels from the points' label map, and the R result.
//
// Memory: the triangulation is the bulk (about 0.5 KB per point). What the
// result needs is taken from it into a Surface, each vertex once, and the
// triangulation is gone before the labels are looked up and the R result
// is allocated, so neither adds to the triangulation's peak.
#ifndef TARNWICK_HULL_H
#define TARNWICK_HULL_H

#include <Rcpp.h>

#include <cstddef>
#include <vector>

#include "boundary.h"
#include "delaunay.h"
#include "intake.h"
#include "label_map.h"
#include "points.h"
#include "ranked_boundary.h"
#include "warning.h"

namespace tarnwick {

// The boundary of the alpha shape of the points at `alpha` into `s`;
// false when there is none (too small an alpha, or points that span no
// volume). `labels[j]` is column j's label, `na` (R's NA, read on R's
// thread) from `nlab` on. `pause()` runs between the phases (a caller's
// interrupt check). No R: worker threads run it too.
template <class Pause>
bool hull_surface(const PointColumns& points, const double* labels, std::size_t nlab,
                  double alpha, bool volume, double na, Surface& s, const Pause& pause) {
  {
    Delaunay dt;
    dt.insert(points.begin(), points.end());
    pause();
    ranked::Boundary b;
    ranked::boundary_at(dt, alpha, volume, b, pause);
    pause();
    if (b.facets.empty()) return false;
    collect_corners(dt, b.facets, s);
    s.regular = b.regular;
    s.exterior = b.exterior;
    s.interior = b.interior;
  }
  // The triangulation is gone: the label records (32 bytes per point) and
  // the lookups do not add to its peak.
  const PointLabels<Point> label_map(points.data(), points.nrow(), points.size(), labels, nlab,
                                     na);
  label_surface(label_map, na, s);
  return true;
}

// The result list of no triangles.
inline Rcpp::List empty_hull() {
  return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                            Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
}

// The "volume" attribute, set on `vertices`.
inline void set_volume(Rcpp::NumericMatrix& vertices, double exterior, double interior) {
  vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                        Rcpp::Named("interior") = interior);
}

// The result list: `vertices` (3 x 3m, the corners) and `vertex_labels`,
// with `volume` the "volume" attribute of `vertices`.
inline Rcpp::List hull_list(const Surface& s, bool volume) {
  const int m = triangle_count(s.triangles());
  // Every element is written: no zero fill first.
  Rcpp::NumericMatrix vertices(Rcpp::no_init(3, 3 * m));
  Rcpp::NumericVector vertex_labels(Rcpp::no_init(3 * m));
  write_surface(s, 0, s.triangles(), REAL(vertices), REAL(vertex_labels));
  if (volume) set_volume(vertices, s.exterior, s.interior);
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

// The single call from R's arguments to its result: intake, the hull, and
// the warning when there are no facets. `pause()` runs between the phases:
// after the intake, after the triangulation, after the cells are ranked,
// after the boundary is found, and before the result is written.
template <class Pause>
Rcpp::List alpha_hull_call(const Rcpp::NumericMatrix& points, double alpha,
                           const Rcpp::NumericVector& labels, bool volume, const Pause& pause) {
  const PointColumns columns = intake(points, labels);
  check_alpha(alpha);
  pause();
  Surface surface;
  if (!hull_surface(columns, REAL(labels), static_cast<std::size_t>(labels.size()), alpha,
                    volume, NA_REAL, surface, pause)) {
    warning("No facets found in alpha shape");
    return empty_hull();
  }
  pause();
  return hull_list(surface, volume);
}

}  // namespace tarnwick

#endif
