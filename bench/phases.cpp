// Where the single call's time goes: the steps of hull_surface() and
// hull_list() (hull.h) with the package's own headers, one clock per step,
// without R. The points are read into one 3 x n block of doubles, as R
// holds a point matrix; the result goes into two malloc'd blocks of the R
// result's size. Reads the harness's binary points.
//
//   phases POINTS.bin ALPHA [--volume]
//
// Prints one line of key=value results: the seconds of each step, the
// triangles and vertices of the boundary, and the peak RSS so far after
// each step (from getrusage).
#include "tarnwick/boundary.h"
#include "tarnwick/delaunay.h"
#include "tarnwick/label_map.h"
#include "tarnwick/points.h"
#include "tarnwick/ranked_boundary.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long peak_kb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: phases POINTS.bin ALPHA [--volume]\n");
    return 2;
  }
  const double alpha = std::strtod(argv[2], nullptr);
  const bool volume = argc > 3 && std::strcmp(argv[3], "--volume") == 0;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::fseek(in, 0, SEEK_END);
  const std::size_t n = static_cast<std::size_t>(std::ftell(in)) / (3 * sizeof(double));
  std::fseek(in, 0, SEEK_SET);
  std::vector<double> data(3 * n), labels(n);
  if (std::fread(data.data(), sizeof(double), 3 * n, in) != 3 * n) {
    std::fprintf(stderr, "short read\n");
    return 1;
  }
  std::fclose(in);
  for (std::size_t j = 0; j < n; ++j) labels[j] = static_cast<double>(j + 1);
  const long base_kb = peak_kb();
  const double missing = std::nan("");

  const tarnwick::PointColumns points(data.data(), 3, n);
  tarnwick::Surface s;
  double t[8];
  long kb[8];
  int p = 0;
  auto mark = [&] {
    t[p] = now();
    kb[p] = peak_kb();
    ++p;
  };
  mark();
  {
    tarnwick::Delaunay dt;
    dt.insert(points.begin(), points.end());
    mark();  // 1: triangulation
    tarnwick::ranked::Boundary b;
    tarnwick::ranked::boundary_at(dt, alpha, volume, b, [&] { if (p == 2) mark(); });
    // 2: cells ranked (inside boundary_at), 3: facets
    if (p == 2) mark();
    mark();
    // With PHASES_REPEAT=k in the environment, the ranking runs k times
    // more, each timed (to compare variants of it on one triangulation).
    const char* repeat = std::getenv("PHASES_REPEAT");
    for (int r = 0; repeat != nullptr && r < std::atoi(repeat); ++r) {
      const double t0 = now();
      tarnwick::ranked::boundary_at(dt, alpha, volume, b, [] {});
      std::fprintf(stderr, "repeat %d: %.3f s\n", r, now() - t0);
    }
    tarnwick::collect_corners(dt, b.facets, s);
    mark();  // 4: corners and coordinates
    s.regular = b.regular;
    s.exterior = b.exterior;
    s.interior = b.interior;
  }
  mark();  // 5: triangulation freed
  {
    const tarnwick::PointLabels<tarnwick::Point> label_map(data.data(), 3, n, labels.data(), n,
                                                           missing);
    tarnwick::label_surface(label_map, missing, s);
  }
  mark();  // 6: labels
  const std::size_t m = s.triangles();
  double* out = static_cast<double*>(std::malloc(sizeof(double) * 9 * (m ? m : 1)));
  double* out_labels = static_cast<double*>(std::malloc(sizeof(double) * 3 * (m ? m : 1)));
  tarnwick::write_surface(s, 0, m, out, out_labels);
  mark();  // 7: result written
  // A hash of the result's bytes (FNV-1a), to compare builds bit for bit.
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](const double* x, std::size_t k) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(x);
    for (std::size_t j = 0; j < k * sizeof(double); ++j) hash = (hash ^ b[j]) * 1099511628211ull;
  };
  add(out, 9 * m);
  add(out_labels, 3 * m);
  std::free(out);
  std::free(out_labels);

  std::printf(
      "n=%zu triangles=%zu vertices=%zu regular=%zu exterior=%.17g interior=%.17g "
      "delaunay=%.3f cells=%.3f facets=%.3f corners=%.3f free=%.3f labels=%.3f write=%.3f "
      "seconds=%.3f base_mb=%.1f peak_mb_delaunay=%.1f peak_mb_facets=%.1f peak_mb_corners=%.1f "
      "peak_mb=%.1f hash=%016llx\n",
      n, m, s.vertices(), s.regular, s.exterior, s.interior, t[1] - t[0], t[2] - t[1],
      t[3] - t[2], t[4] - t[3], t[5] - t[4], t[6] - t[5], t[7] - t[6], t[7] - t[0],
      base_kb / 1024.0, kb[1] / 1024.0, kb[3] / 1024.0, kb[4] / 1024.0, kb[7] / 1024.0,
      static_cast<unsigned long long>(hash));
  return 0;
}
