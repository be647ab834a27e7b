// The floor for alpha_wrap(): CGAL's 3-D alpha wrapping called bare, with
// the arguments alpha_wrap() hands it (the radius as CGAL's `alpha`, and
// the offset), on the points the harness wrote, moved and scaled as
// alpha_wrap() moves and scales them (centre of the box, a power of two),
// into a Surface_mesh. No R, no nearest points, no output copies.
//
//   wrap POINTS.bin RADIUS OFFSET          run, print one line of key=value results
//   wrap POINTS.bin RADIUS OFFSET --load   read the points only (memory baseline)
#include "point_file.h"
#include "tarnwick/alpha_shape.h"  // the packages' own CGAL configuration

#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using tarnwick::Point;
typedef CGAL::Surface_mesh<Point> Mesh;

// All of the CGAL work, in one function that callgrind can be told to count
// alone (--toggle-collect=wrap_work).
__attribute__((noinline)) void wrap_work(const std::vector<Point>& points, double radius,
                                         double offset, Mesh& mesh) {
  CGAL::alpha_wrap_3(points, radius, offset, mesh);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: wrap POINTS.bin RADIUS OFFSET [--load]\n");
    return 2;
  }
  double radius = std::strtod(argv[2], nullptr);
  double offset = std::strtod(argv[3], nullptr);
  const bool load_only = argc > 4 && std::strcmp(argv[4], "--load") == 0;

  std::vector<Point> points;
  if (!read_point_file(argv[1], points)) return 1;
  const std::size_t n = points.size();
  if (load_only) {
    std::printf("n=%zu seconds=0\n", n);
    return 0;
  }

  const auto t0 = std::chrono::steady_clock::now();
  // The frame alpha_wrap() wraps in (part of its time, so timed here too).
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::numeric_limits<double>::infinity();
    hi[k] = -lo[k];
  }
  for (const Point& p : points) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  double centre[3], extent = radius;
  for (int k = 0; k < 3; ++k) {
    centre[k] = lo[k] / 2 + hi[k] / 2;
    extent = std::max(extent, hi[k] - lo[k]);
  }
  int e = 0;
  std::frexp(extent, &e);
  const double scale = std::ldexp(1.0, e);
  for (Point& p : points) {
    p = Point((p.x() - centre[0]) / scale, (p.y() - centre[1]) / scale,
              (p.z() - centre[2]) / scale);
  }
  Mesh mesh;
  wrap_work(points, radius / scale, offset / scale, mesh);
  const auto t1 = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(t1 - t0).count();

  std::printf("n=%zu vertices=%zu triangles=%zu seconds=%.6f\n", n,
              static_cast<std::size_t>(mesh.number_of_vertices()),
              static_cast<std::size_t>(mesh.number_of_faces()), seconds);
  return 0;
}
