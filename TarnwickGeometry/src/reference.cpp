// The single call as it was first built, on CGAL's fixed-alpha shape: kept
// only as the reference the tests hold the ranked classification to (the
// single call, the sweep, the tiles, the groups). Everything is the shape's
// own: the triangulation its range constructor builds, its classification
// of cells and facets, its listing of the cells for the volumes, and each
// corner's label looked up on its own in the tolerant label map filled in
// column order. One thing is not: CGAL's facet iterator reports each facet
// from the cell at the lower address, so the shape's own listing changes
// from one build to the next; here the facets are listed as delaunay.h
// lists them, by the cells' places in the container.
//
// And the single call with a Ctrl-C at a known point, for the tests of
// interrupts, which must not depend on the machine's speed.
#include "geometry.h"
#include "reference.h"

#include <csignal>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/boundary.h"
#include "tarnwick/cell_volume.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"
#include "tarnwick/label_map.h"
#include "tarnwick/warning.h"

namespace {

using tarnwick::AlphaShape;
using tarnwick::Point;
typedef AlphaShape::Facet ShapeFacet;
typedef AlphaShape::Cell_handle ShapeCell;

// The shape's facets of one class, listed by place.
void facets_of(const AlphaShape& shape, AlphaShape::Classification_type type,
               const tarnwick::AddressNumbering<AlphaShape::Cell>& place,
               std::vector<ShapeFacet>& out) {
  for (AlphaShape::Cell_iterator c = shape.tds().cells_begin(); c != shape.tds().cells_end();
       ++c) {
    const std::size_t here = place(&*c);
    for (int i = 0; i < 4; ++i) {
      if (place(&*c->neighbor(i)) < here || shape.is_infinite(c, i)) continue;
      const ShapeFacet f(c, i);
      if (shape.classify(f) == type) out.push_back(f);
    }
  }
}

}  // namespace

Rcpp::List reference_hull(const std::vector<Point>& seq, const tarnwick::LabelMap<Point>& map,
                          double alpha, bool volume) {
  const AlphaShape shape(seq.begin(), seq.end(), alpha);
  std::vector<ShapeFacet> facets;
  if (shape.dimension() == 3) {
    const tarnwick::AddressNumbering<AlphaShape::Cell> place(shape.tds().cells_begin(),
                                                             shape.tds().cells_end());
    facets_of(shape, AlphaShape::REGULAR, place, facets);
    facets_of(shape, AlphaShape::SINGULAR, place, facets);
  }
  if (facets.empty()) return Rcpp::List();
  const int m = tarnwick::triangle_count(facets);
  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  for (int f = 0; f < m; ++f) {
    // Facing out: from the exterior cell.
    ShapeFacet side = facets[f];
    if (shape.classify(side.first) != AlphaShape::EXTERIOR) {
      const ShapeCell n = side.first->neighbor(side.second);
      side = ShapeFacet(n, n->index(side.first));
    }
    for (int k = 0; k < 3; ++k) {
      const Point& p = side.first->vertex(tarnwick::corner_index[side.second][k])->point();
      vertices(0, 3 * f + k) = p.x();
      vertices(1, 3 * f + k) = p.y();
      vertices(2, 3 * f + k) = p.z();
      vertex_labels[3 * f + k] = map.lookup(p, NA_REAL);
    }
  }
  if (volume) {
    tarnwick::set_volume(vertices, tarnwick::summed_volume(shape, AlphaShape::EXTERIOR),
                         tarnwick::summed_volume(shape, AlphaShape::INTERIOR));
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}

void reference_intake(const tarnwick::PointColumns& columns, const Rcpp::NumericVector& labels,
                      std::vector<Point>& seq, tarnwick::LabelMap<Point>& map) {
  seq.assign(columns.begin(), columns.end());
  for (std::size_t j = 0; j < seq.size(); ++j) {
    map.record(seq[j], static_cast<R_xlen_t>(j) < labels.size() ? labels[j] : NA_REAL);
  }
}

Rcpp::List fixed_alpha_reference(Rcpp::NumericMatrix points, double alpha,
                                 Rcpp::NumericVector labels, bool volume) {
  std::vector<Point> seq;
  tarnwick::LabelMap<Point> map;
  reference_intake(tarnwick::intake(points, labels), labels, seq, map);
  tarnwick::check_alpha(alpha);
  Rcpp::List out = reference_hull(seq, map, alpha, volume);
  if (out.size() == 0) {
    tarnwick::warning("No facets found in alpha shape");
    return tarnwick::empty_hull();
  }
  return out;
}

Rcpp::List interrupted_hull(Rcpp::NumericMatrix points, double alpha, Rcpp::NumericVector labels,
                            bool volume, int phase) {
  int k = 0;
  return tarnwick::alpha_hull_call(points, alpha, labels, volume, [&k, phase] {
    // What a user's Ctrl-C does: R's handler marks an interrupt as pending,
    // and the call's next check finds it.
    if (++k == phase) std::raise(SIGINT);
    Rcpp::checkUserInterrupt();
  });
}
