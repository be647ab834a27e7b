// The floor for the package's design: the same CGAL configuration and the
// same CGAL calls as the package, with no R, no labels, no orientation and no
// output copies. Reads n points (little-endian doubles x, y, z per point)
// from a binary file written by the harness.
//
//   bare POINTS.bin ALPHA          run, print one line of key=value results
//   bare POINTS.bin ALPHA --load   read the points only (memory baseline)
#include "point_file.h"
#include "tarnwick/alpha_shape.h"  // the packages' own CGAL configuration
#include "tarnwick/cell_volume.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

using tarnwick::AlphaShape;
using tarnwick::Point;

struct Result {
  std::size_t facets;
  double exterior;
  double interior;
};

// All of the CGAL work, in one function that callgrind can be told to count
// alone (--toggle-collect=shape_work).
__attribute__((noinline)) Result shape_work(const std::vector<Point>& points, double alpha) {
  Result r = {0, 0.0, 0.0};
  AlphaShape shape(points.begin(), points.end(), alpha);
  std::vector<AlphaShape::Facet> facets;
  if (shape.dimension() == 3) {
    shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::REGULAR);
    shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::SINGULAR);
    r.exterior = tarnwick::summed_volume(shape, AlphaShape::EXTERIOR);
    r.interior = tarnwick::summed_volume(shape, AlphaShape::INTERIOR);
  }
  r.facets = facets.size();
  return r;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bare POINTS.bin ALPHA [--load]\n");
    return 2;
  }
  const double alpha = std::strtod(argv[2], nullptr);
  const bool load_only = argc > 3 && std::strcmp(argv[3], "--load") == 0;

  std::vector<Point> points;
  if (!read_point_file(argv[1], points)) return 1;
  const std::size_t n = points.size();
  if (load_only) {
    std::printf("n=%zu seconds=0\n", n);
    return 0;
  }

  // The timed part ends after the shape is destroyed, as the package call's
  // does when it returns.
  const auto t0 = std::chrono::steady_clock::now();
  const Result r = shape_work(points, alpha);
  const auto t1 = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(t1 - t0).count();

  std::printf("n=%zu facets=%zu exterior=%.17g interior=%.17g seconds=%.6f\n", n, r.facets,
              r.exterior, r.interior, seconds);
  return 0;
}
