// The parallel floor: CGAL's Delaunay triangulation alone (floor.h) of the
// tiles the package chose, every tile in a process of its own, all at once.
// No design that triangulates these tiles can finish sooner on this
// machine, so a tiled call's time over this one is what the tiles cost
// beyond the unavoidable.
//
//   floor-parallel POINTS.bin TILES.txt [--sequential | --at-once A]
//
// POINTS.bin: n points, little-endian doubles x, y, z (the harness's
// file). TILES.txt, written by the harness from the package's plan: a line
// "k s", a line of the s spanning points' numbers (from 0), then one line
// per tile with its core grown by the margin (lower x, y, z, upper x, y,
// z; closed). A tile's points are those in its box, in the file's order,
// with the spanning points: as the package gathers them. The points are
// gathered before the clock starts. With --sequential the tiles are
// triangulated one after the other in this process instead; with
// --at-once A, at most A tiles at a time (as a plan that runs its tiles in
// waves: a tile starts as soon as another one ends).
//
// Prints one line: n, tiles, points (over all tiles), seconds (wall, from
// the first fork to the last exit), slowest (the longest tile, as its
// process measured it), sum (all tiles' times), added_mb_max and
// added_mb_sum (what each tile's triangulation added to its process's
// peak RSS beyond the pages it shares with this one: the largest, and
// all added up), and base_mb (this process's RSS with the tiles gathered).
#include "floor.h"
#include "point_file.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Box {
  double lo[3], hi[3];
  bool holds(const Point& p) const {
    return p.x() >= lo[0] && p.x() <= hi[0] && p.y() >= lo[1] && p.y() <= hi[1] &&
           p.z() >= lo[2] && p.z() <= hi[2];
  }
};

bool read_tiles(const char* path, std::vector<Box>& boxes, std::vector<std::size_t>& span) {
  std::FILE* in = std::fopen(path, "r");
  if (!in) {
    std::perror(path);
    return false;
  }
  std::size_t k = 0, s = 0;
  bool ok = std::fscanf(in, "%zu %zu", &k, &s) == 2;
  span.resize(s);
  for (std::size_t j = 0; ok && j < s; ++j) ok = std::fscanf(in, "%zu", &span[j]) == 1;
  boxes.resize(k);
  for (std::size_t t = 0; ok && t < k; ++t) {
    Box& b = boxes[t];
    ok = std::fscanf(in, "%lf %lf %lf %lf %lf %lf", &b.lo[0], &b.lo[1], &b.lo[2], &b.hi[0],
                     &b.hi[1], &b.hi[2]) == 6;
  }
  std::fclose(in);
  if (!ok) std::fprintf(stderr, "%s: malformed tiles file\n", path);
  return ok;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A line of /proc/self/status in MB (VmRSS, VmHWM), 0 when unknown.
double status_mb(const char* key) {
  std::FILE* in = std::fopen("/proc/self/status", "r");
  if (!in) return 0;
  char line[256];
  double kb = 0;
  const std::size_t len = std::strlen(key);
  while (std::fgets(line, sizeof line, in)) {
    if (std::strncmp(line, key, len) == 0) kb = std::atof(line + len + 1);
  }
  std::fclose(in);
  return kb / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor-parallel POINTS.bin TILES.txt [--sequential]\n");
    return 2;
  }
  const bool sequential = argc > 3 && std::strcmp(argv[3], "--sequential") == 0;
  std::size_t at_once = 0;  // 0: all
  if (argc > 4 && std::strcmp(argv[3], "--at-once") == 0) at_once = std::strtoul(argv[4], 0, 10);
  std::vector<Point> points;
  std::vector<Box> boxes;
  std::vector<std::size_t> span;
  if (!read_point_file(argv[1], points) || !read_tiles(argv[2], boxes, span)) return 1;
  for (std::size_t j = 0; j < span.size(); ++j) {
    if (span[j] >= points.size()) {
      std::fprintf(stderr, "a spanning point is not a point of the file\n");
      return 1;
    }
  }
  std::sort(span.begin(), span.end());
  const std::size_t n = points.size(), k = boxes.size();
  std::vector<std::vector<Point> > tiles(k);
  std::size_t total = 0;
  for (std::size_t t = 0; t < k; ++t) {
    std::size_t next = 0;  // the next spanning point, in the file's order
    for (std::size_t j = 0; j < points.size(); ++j) {
      const bool in_span = next < span.size() && span[next] == j;
      if (in_span) ++next;
      if (in_span || boxes[t].holds(points[j])) tiles[t].push_back(points[j]);
    }
    total += tiles[t].size();
  }

  std::vector<Point>().swap(points);
  const double base = status_mb("VmRSS:");
  double wall = 0, slowest = 0, sum = 0, added_max = 0, added_sum = 0;
  if (sequential) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t t = 0; t < k; ++t) {
      const auto t1 = std::chrono::steady_clock::now();
      floor_work(tiles[t]);
      const double s = seconds_since(t1);
      slowest = std::max(slowest, s);
      sum += s;
    }
    wall = seconds_since(t0);
    added_max = added_sum = status_mb("VmHWM:") - base;
  } else {
    std::vector<int> from(k);
    std::vector<pid_t> pid(k);
    if (at_once == 0 || at_once > k) at_once = k;
    std::size_t running = 0;
    // Waits for any tile's process to end.
    auto wait_one = [&]() {
      int status = 0;
      const pid_t done = waitpid(-1, &status, 0);
      if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a tile's process failed\n");
        std::exit(1);
      }
      --running;
    };
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t t = 0; t < k; ++t) {
      if (running == at_once) wait_one();
      int fd[2];
      if (pipe(fd) != 0) {
        std::perror("pipe");
        return 1;
      }
      pid[t] = fork();
      if (pid[t] < 0) {
        std::perror("fork");
        return 1;
      }
      if (pid[t] == 0) {
        close(fd[0]);
        const double start = status_mb("VmRSS:");
        const auto t1 = std::chrono::steady_clock::now();
        floor_work(tiles[t]);
        const double out[2] = {seconds_since(t1), status_mb("VmHWM:") - start};
        const ssize_t wrote = write(fd[1], out, sizeof out);
        _exit(wrote == sizeof out ? 0 : 1);
      }
      close(fd[1]);
      from[t] = fd[0];
      ++running;
    }
    while (running > 0) wait_one();
    wall = seconds_since(t0);
    for (std::size_t t = 0; t < k; ++t) {
      double got[2] = {0, 0};
      if (read(from[t], got, sizeof got) != sizeof got) {
        std::fprintf(stderr, "tile %zu's process said nothing\n", t + 1);
        return 1;
      }
      close(from[t]);
      slowest = std::max(slowest, got[0]);
      sum += got[0];
      added_max = std::max(added_max, got[1]);
      added_sum += got[1];
    }
  }
  std::printf("n=%zu tiles=%zu points=%zu seconds=%.6f slowest=%.6f sum=%.6f added_mb_max=%.1f "
              "added_mb_sum=%.1f base_mb=%.1f\n",
              n, k, total, wall, slowest, sum, added_max, added_sum, base);
  return 0;
}
