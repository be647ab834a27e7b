// The harness's point files for the bare programs: n points as
// little-endian doubles x, y, z, nothing else.
#ifndef TARNWICK_BENCH_POINT_FILE_H
#define TARNWICK_BENCH_POINT_FILE_H

#include <cstdio>
#include <vector>

// Reads the whole file into `points`; false (with the reason on stderr)
// when it cannot be opened or ends inside a point.
template <class Point>
bool read_point_file(const char* path, std::vector<Point>& points) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) {
    std::perror(path);
    return false;
  }
  std::fseek(in, 0, SEEK_END);
  const long bytes = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  const std::size_t n = static_cast<std::size_t>(bytes) / (3 * sizeof(double));
  points.clear();
  points.reserve(n);
  double xyz[3];
  for (std::size_t j = 0; j < n; ++j) {
    if (std::fread(xyz, sizeof(double), 3, in) != 3) {
      std::fprintf(stderr, "short read at point %zu\n", j);
      std::fclose(in);
      return false;
    }
    points.push_back(Point(xyz[0], xyz[1], xyz[2]));
  }
  std::fclose(in);
  return true;
}

#endif
