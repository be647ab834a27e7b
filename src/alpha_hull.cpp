// Boundary surface of the 3-D alpha shape: point intake, CGAL's fixed-alpha
// shape, outward orientation of the boundary triangles, corner labels and
// the interior/exterior volumes.
#include "alpha_hull.h"

#include "alpha_shape.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarnwick/label_map.h"
#include "warning.h"

namespace {

using tarnwick::AlphaShape;
using tarnwick::Point;
typedef AlphaShape::Facet Facet;
typedef AlphaShape::Cell_handle Cell_handle;
typedef tarnwick::LabelMap<Point> LabelMap;

const char* describe_non_finite(double v) {
  if (R_IsNA(v)) return "NA";
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "Inf" : "-Inf";
}

// Reads every column's x, y, z in place (no per-point copy) and records its
// label. Non-finite values are refused here: CGAL's predicates are undefined
// on them, and with its assertions compiled out a NaN can kill the process.
void intake(const Rcpp::NumericMatrix& points, const Rcpp::NumericVector& labels,
            std::vector<Point>& seq, LabelMap& label_map) {
  const int nrow = points.nrow();
  const int ncol = points.ncol();
  if (ncol > 0 && nrow < 3) {
    throw Rcpp::index_out_of_bounds("Index out of bounds: [index=%i; extent=%i].", 2, nrow);
  }
  const double* data = REAL(points);
  const double* lab = REAL(labels);
  const R_xlen_t nlab = labels.size();
  static const char* const axis[3] = {"x", "y", "z"};

  seq.reserve(ncol);
  for (int j = 0; j < ncol; ++j) {
    const double* col = data + static_cast<R_xlen_t>(j) * nrow;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(col[k])) {
        throw std::invalid_argument(tfm::format(
            "point %d (column %d of the point matrix) has a non-finite %s "
            "coordinate (%s); every coordinate must be a finite number",
            j + 1, j + 1, axis[k], describe_non_finite(col[k])));
      }
    }
    seq.push_back(Point(col[0], col[1], col[2]));

    double label = NA_REAL;
    if (j < nlab) {
      label = lab[j];
    } else {
      tarnwick::warning("subscript out of bounds (index %s >= vector size %s)", j, nlab);
    }
    label_map.record(seq.back(), label);
  }
}

// CGAL's exact fallback cannot take an infinite alpha: it kills the process
// as soon as a squared radius overflows the floating-point filter.
void check_alpha(double alpha) {
  if (std::isnan(alpha)) {
    throw std::invalid_argument(tfm::format(
        "alpha is %s; it must be a finite number (a squared radius)", describe_non_finite(alpha)));
  }
  if (std::isinf(alpha)) {
    throw std::invalid_argument(tfm::format(
        "alpha is %s; it must be a finite number (a squared radius). For the convex hull, "
        "use a value at least the largest squared circumradius, e.g. .Machine$double.xmax",
        describe_non_finite(alpha)));
  }
}

// Corners of facet (c, i) in an order that, with vertex i of c, is
// positively oriented: the triangle's normal points into c.
const int corner_index[4][3] = {{2, 1, 3}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};

// |det(p1 - p0, p2 - p0, p3 - p0)| / 6, expanded along z, each operation
// rounded on its own (the package is built without FP contraction).
double tetra_volume(const double (&p)[4][3]) {
  const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const double bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
  const double cx = p[3][0] - p[0][0], cy = p[3][1] - p[0][1], cz = p[3][2] - p[0][2];
  const double X = ax * by - ay * bx;
  const double Y = ax * cy - ay * cx;
  const double Z = bx * cy - by * cx;
  const double D = (X * cz - Y * bz) + Z * az;
  return std::fabs(D / 6.0);
}

// Volume of one cell. With coordinates around 1e150 and beyond the products
// overflow and the formula can meet Inf - Inf (NaN); such a cell is measured
// again on coordinates scaled by a power of two. That scaling is exact, so
// the rounding is that of the plain formula without overflow (barring
// underflow of tiny differences), and the result is Inf only when the
// volume itself does not fit a double.
double cell_volume(const Cell_handle& c) {
  double p[4][3];
  for (int k = 0; k < 4; ++k) {
    const Point& q = c->vertex(k)->point();
    p[k][0] = q.x();
    p[k][1] = q.y();
    p[k][2] = q.z();
  }
  const double v = tetra_volume(p);
  if (std::isfinite(v)) return v;

  double big = 0.0;
  for (int k = 0; k < 4; ++k) {
    for (int d = 0; d < 3; ++d) big = std::fmax(big, std::fabs(p[k][d]));
  }
  int e = 0;
  std::frexp(big, &e);
  for (int k = 0; k < 4; ++k) {
    for (int d = 0; d < 3; ++d) p[k][d] = std::ldexp(p[k][d], -e);
  }
  return std::ldexp(tetra_volume(p), 3 * e);
}

double summed_volume(const AlphaShape& shape, AlphaShape::Classification_type type) {
  std::vector<Cell_handle> cells;
  shape.get_alpha_shape_cells(std::back_inserter(cells), type);
  double sum = 0.0;
  for (std::size_t k = 0; k < cells.size(); ++k) sum = sum + cell_volume(cells[k]);
  return sum;
}

// Ctrl-C is honoured between phases (CGAL's construction itself cannot be
// stopped half-way). R's own check would longjmp over the C++ frames and
// skip their destructors, so Rcpp runs it inside R_ToplevelExec and turns a
// pending interrupt into an exception; the call entry releases everything
// on the way out and then hands the interrupt to R.
void check_interrupt() { Rcpp::checkUserInterrupt(); }

}  // namespace

Rcpp::List FAS_cpp_with_labels(Rcpp::NumericMatrix points, double alpha,
                               Rcpp::NumericVector labels, bool volume) {
  std::vector<Point> seq;
  LabelMap label_map;
  intake(points, labels, seq, label_map);
  check_alpha(alpha);
  check_interrupt();

  AlphaShape shape(seq.begin(), seq.end(), alpha);
  // The points are in the triangulation now; the intake copy is not needed.
  std::vector<Point>().swap(seq);
  check_interrupt();

  // Classifications exist only for a 3-D triangulation: flat, collinear or
  // tiny inputs have no boundary facets.
  std::vector<Facet> facets;
  if (shape.dimension() == 3) {
    shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::REGULAR);
    shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::SINGULAR);
  }

  if (facets.empty()) {
    tarnwick::warning("No facets found in alpha shape");
    return Rcpp::List::create(Rcpp::Named("vertices") = Rcpp::NumericMatrix(3, 0),
                              Rcpp::Named("vertex_labels") = Rcpp::NumericVector(0));
  }
  if (facets.size() > static_cast<std::size_t>(INT_MAX / 3)) {
    throw std::length_error("too many boundary triangles for an R matrix");
  }
  const int m = static_cast<int>(facets.size());

  Rcpp::NumericMatrix vertices(3, 3 * m);
  Rcpp::NumericVector vertex_labels(3 * m);
  double* out = REAL(vertices);
  double* out_labels = REAL(vertex_labels);

  for (int f = 0; f < m; ++f) {
    Cell_handle c = facets[f].first;
    int i = facets[f].second;
    // Face away from the solid: a REGULAR facet reported from its interior
    // cell is taken from the other side. A SINGULAR one has the exterior on
    // both sides and keeps the side CGAL reported it from.
    if (shape.classify(c) != AlphaShape::EXTERIOR) {
      const Cell_handle n = c->neighbor(i);
      i = n->index(c);
      c = n;
    }
    for (int k = 0; k < 3; ++k) {
      const Point& p = c->vertex(corner_index[i][k])->point();
      double* col = out + 3 * (3 * static_cast<R_xlen_t>(f) + k);
      col[0] = p.x();
      col[1] = p.y();
      col[2] = p.z();
    }
    for (int k = 0; k < 3; ++k) {
      const Point& p = c->vertex(corner_index[i][k])->point();
      out_labels[3 * static_cast<R_xlen_t>(f) + k] = label_map.lookup(p, NA_REAL);
    }
  }
  check_interrupt();

  if (volume) {
    const double exterior = summed_volume(shape, AlphaShape::EXTERIOR);
    const double interior = summed_volume(shape, AlphaShape::INTERIOR);
    vertices.attr("volume") = Rcpp::NumericVector::create(Rcpp::Named("exterior") = exterior,
                                                          Rcpp::Named("interior") = interior);
  }

  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}
