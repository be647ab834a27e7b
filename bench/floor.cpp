// The floor of the single call: CGAL's Delaunay triangulation of the same
// points and nothing else (floor.h). Reads n points (little-endian doubles
// x, y, z per point) from a binary file written by the harness.
//
//   floor POINTS.bin [ALPHA]          run, print one line of key=value results
//   floor POINTS.bin [ALPHA] --load   read the points only (memory baseline)
//
// ALPHA is accepted, and ignored, so that the harness calls every program
// alike.
#include "floor.h"
#include "point_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor POINTS.bin [ALPHA] [--load]\n");
    return 2;
  }
  bool load_only = false;
  for (int k = 2; k < argc; ++k) load_only = load_only || std::strcmp(argv[k], "--load") == 0;

  std::vector<Point> points;
  if (!read_point_file(argv[1], points)) return 1;
  const std::size_t n = points.size();
  if (load_only) {
    std::printf("n=%zu seconds=0\n", n);
    return 0;
  }

  // The clock stops after the triangulation is destroyed, as the package
  // call's stops when it returns.
  const auto t0 = std::chrono::steady_clock::now();
  const Result r = floor_work(points);
  const auto t1 = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(t1 - t0).count();

  std::printf("n=%zu tetrahedra=%zu dimension=%d seconds=%.6f\n", n, r.cells, r.dimension,
              seconds);
  return 0;
}
