// A watertight wrap of a point cloud through CGAL's 3-D alpha wrapping
// (CGAL 5.5 and later): a ball of the given radius carves the space
// around the points from outside, and the surface left is refined until
// every vertex lies at the offset from the points. CGAL makes it closed,
// 2-manifold, free of self-intersections and oriented to bound a volume.
// Each vertex then gets its nearest input point, from a k-d tree.
//
// The cloud is wrapped in coordinates of its own: moved to the centre of
// its box and scaled by a power of two to a box about 1 across, so that
// neither where the cloud sits (UTM coordinates) nor its units change how
// precisely CGAL's constructions work, and no squared length overflows or
// underflows; the scaling is exact, and the vertices are mapped back.
#include "geometry.h"

#include "tarnwick/alpha_shape.h"  // before every other CGAL header
#include "tarnwick/intake.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <CGAL/version.h>

#if CGAL_VERSION_NR >= 1050500000
#include <CGAL/Orthogonal_k_neighbor_search.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Search_traits_adapter.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>
#include <CGAL/property_map.h>

#include <boost/iterator/counting_iterator.hpp>

namespace {

using tarnwick::K;
using tarnwick::Point;
typedef CGAL::Surface_mesh<Point> Mesh;

// Input points by their number, for the nearest-point queries.
typedef CGAL::Pointer_property_map<Point>::type PointMap;
typedef CGAL::Search_traits_adapter<std::size_t, PointMap, CGAL::Search_traits_3<K> > TreeTraits;
typedef CGAL::Orthogonal_k_neighbor_search<TreeTraits> NeighborSearch;
typedef NeighborSearch::Tree KdTree;

// Ctrl-C between the stages (`stage()`), and during the flood fill,
// CGAL's long stage, every few thousand facets looked at. The check throws,
// and everything the call holds is freed on the way out. `phase` > 0 is
// the tests' hook: the process is sent SIGINT just before that stage's
// check, as a user's Ctrl-C would send it, whatever the machine's speed.
class Interrupts {
 public:
  explicit Interrupts(int phase) : phase_(phase), stage_(0) {}
  void stage() {
    if (++stage_ == phase_) std::raise(SIGINT);
    Rcpp::checkUserInterrupt();
  }

 private:
  int phase_, stage_;
};

struct InterruptVisitor {
  Interrupts* interrupts;
  std::size_t facets = 0;

  template <typename Wrapper>
  void on_alpha_wrapping_begin(const Wrapper&) {}
  template <typename Wrapper>
  void on_flood_fill_begin(const Wrapper&) {
    interrupts->stage();
  }
  template <typename Wrapper, typename Gate>
  void before_facet_treatment(const Wrapper&, const Gate&) {
    if ((++facets & 0x3fff) == 0) Rcpp::checkUserInterrupt();
  }
  template <typename Wrapper, typename P>
  void before_Steiner_point_insertion(const Wrapper&, const P&) {}
  template <typename Wrapper, typename VertexHandle>
  void after_Steiner_point_insertion(const Wrapper&, VertexHandle) {}
  template <typename Wrapper>
  void on_flood_fill_end(const Wrapper&) {
    interrupts->stage();
  }
  template <typename Wrapper>
  void on_alpha_wrapping_end(const Wrapper&) {}
};

// The frame the cloud is wrapped in: p maps to (p - centre) / scale.
struct Frame {
  double centre[3];
  double scale;
};

// `radius` (NaN for none) sizes the frame of a cloud that is a single
// point.
Frame frame_of(const tarnwick::PointColumns& cols, double radius) {
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::numeric_limits<double>::infinity();
    hi[k] = -lo[k];
  }
  for (std::size_t j = 0; j < cols.size(); ++j) {
    const double* c = cols.column(j);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  Frame f;
  double extent = 0;
  for (int k = 0; k < 3; ++k) {
    // Halves first: the midpoint of two doubles of opposite sign near the
    // largest double does not overflow.
    f.centre[k] = lo[k] / 2 + hi[k] / 2;
    const double side = hi[k] - lo[k];
    if (!std::isfinite(side)) {
      throw std::invalid_argument(
          "the points span more than the largest double along an axis; rescale them");
    }
    extent = std::max(extent, side);
  }
  if (extent == 0) extent = std::isnan(radius) ? 1 : radius;
  int e = 0;
  std::frexp(extent, &e);
  f.scale = std::ldexp(1.0, e);
  return f;
}

// The default radius: 3 times the 99th percentile of the nearest-neighbour
// distances of up to 20,000 points spread evenly over the input order,
// times sqrt(log(n) / log(100)) for n points (at least 1). The ball must
// not fit through the scan's largest gaps. Those grow with the unevenness
// of the sampling, which a high percentile follows where a median does
// not (and a few far outliers do not move it), and with the number of
// points: in a random sample the largest gap's squared radius grows as
// log(n), while the percentile's stays, as a sample's 99th percentile
// stands for a gap one in a hundred points has.
double default_radius(const KdTree& tree, const NeighborSearch::Distance& metric,
                      const std::vector<Point>& local) {
  const std::size_t n = local.size(), m = std::min<std::size_t>(n, 20000);
  std::vector<double> d;
  d.reserve(m);
  for (std::size_t s = 0; s < m; ++s) {
    const std::size_t j = m == 1 ? 0 : s * (n - 1) / (m - 1);
    const NeighborSearch search(tree, local[j], 2, 0, true, metric);
    NeighborSearch::iterator it = search.begin();
    if (it != search.end() && it->first == j) ++it;
    if (it == search.end()) break;
    d.push_back(std::sqrt(it->second));
  }
  if (d.empty()) return 0;
  const std::size_t q = static_cast<std::size_t>(std::ceil(0.99 * d.size())) - 1;
  std::nth_element(d.begin(), d.begin() + q, d.end());
  const double growth = std::sqrt(std::max(1.0, std::log(static_cast<double>(n)) / std::log(100.0)));
  return 3 * d[q] * growth;
}

}  // namespace

Rcpp::List alpha_wrap(Rcpp::NumericMatrix points, double radius, double offset, int phase) {
  Interrupts interrupts(phase);
  if (!(std::isnan(radius) || (radius > 0 && std::isfinite(radius))) ||
      !(std::isnan(offset) || (offset > 0 && std::isfinite(offset)))) {
    throw std::invalid_argument("`radius` and `offset` must be positive finite numbers, or NA");
  }
  const tarnwick::PointColumns cols = tarnwick::intake_points(points);
  const std::size_t n = cols.size();
  if (n == 0) throw std::invalid_argument("there are no points to wrap");
  const Frame f = frame_of(cols, radius);
  std::vector<Point> local;
  local.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double* c = cols.column(j);
    local.push_back(Point((c[0] - f.centre[0]) / f.scale, (c[1] - f.centre[1]) / f.scale,
                          (c[2] - f.centre[2]) / f.scale));
  }
  interrupts.stage();
  // The points by number, for the default radius and each vertex's
  // nearest point.
  const PointMap map(local.data());
  KdTree tree(boost::counting_iterator<std::size_t>(0), boost::counting_iterator<std::size_t>(n),
              KdTree::Splitter(), TreeTraits(map));
  tree.build();
  const NeighborSearch::Distance metric(map);
  interrupts.stage();
  const double r = std::isnan(radius) ? default_radius(tree, metric, local) : radius / f.scale;
  if (!(r > 0)) {
    throw std::invalid_argument(
        "the points have no spacing to take a default radius from (nearly all of them repeated): "
        "give `radius`");
  }
  const double o = std::isnan(offset) ? r / 30 : offset / f.scale;
  // The wrap has about (extent / radius)^2 triangles at the most, and its
  // vertices are placed to a fraction of the offset: a ball a millionth of
  // the cloud or an offset a billionth would not finish.
  if (!(r >= 0x1p-20)) {
    throw std::invalid_argument(tfm::format(
        "`radius` (%g) is too small against the extent of the points (%g): the wrap would need "
        "some %g triangles; give a radius of at least a millionth of the extent",
        r * f.scale, f.scale, std::min(1e300, 1 / (r * r))));
  }
  if (!(o >= 0x1p-30)) {
    throw std::invalid_argument(tfm::format(
        "`offset` (%g) is too small against the extent of the points (%g): give at least a "
        "billionth of the extent",
        o * f.scale, f.scale));
  }
  interrupts.stage();

  Mesh mesh;
  {
    InterruptVisitor visitor;
    visitor.interrupts = &interrupts;
    CGAL::alpha_wrap_3(local, r, o, mesh, CGAL::parameters::default_values(),
                       CGAL::parameters::visitor(visitor));
  }
  interrupts.stage();
  if (mesh.number_of_faces() == 0) {
    throw std::runtime_error("CGAL's alpha wrapping gave no surface for these points");
  }

  // The vertices in the mesh's order (a new mesh has no removed elements),
  // each with its nearest input point.
  const std::size_t nv = mesh.number_of_vertices(), m = mesh.number_of_faces();
  Rcpp::NumericMatrix xyz(3, static_cast<int>(nv));
  Rcpp::IntegerVector nearest(static_cast<int>(nv));
  Rcpp::NumericVector distance(static_cast<int>(nv));
  std::size_t k = 0;
  for (Mesh::Vertex_index v : mesh.vertices()) {
    const Point& p = mesh.point(v);
    xyz(0, k) = p.x() * f.scale + f.centre[0];
    xyz(1, k) = p.y() * f.scale + f.centre[1];
    xyz(2, k) = p.z() * f.scale + f.centre[2];
    const NeighborSearch search(tree, p, 1, 0, true, metric);
    const std::size_t j = search.begin()->first;
    nearest[k] = static_cast<int>(j) + 1;
    distance[k] = std::sqrt(search.begin()->second) * f.scale;
    if ((++k & 0xffff) == 0) Rcpp::checkUserInterrupt();
  }
  Rcpp::IntegerMatrix triangles(3, static_cast<int>(m));
  std::size_t t = 0;
  for (Mesh::Face_index face : mesh.faces()) {
    int c = 0;
    for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(face), mesh)) {
      if (c < 3) triangles(c, t) = static_cast<int>(v.idx()) + 1;
      ++c;
    }
    if (c != 3) throw std::runtime_error("CGAL's alpha wrapping gave a face that is not a triangle");
    ++t;
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = xyz, Rcpp::Named("triangles") = triangles,
                            Rcpp::Named("nearest") = nearest, Rcpp::Named("distance") = distance,
                            Rcpp::Named("radius") = r * f.scale,
                            Rcpp::Named("offset") = o * f.scale);
}

#else

Rcpp::List alpha_wrap(Rcpp::NumericMatrix, double, double, int) {
  throw std::runtime_error(tfm::format(
      "alpha_wrap() needs CGAL 5.5 or later, which has 3-D alpha wrapping; this build has CGAL %s",
      CGAL_VERSION_STR));
}

#endif
