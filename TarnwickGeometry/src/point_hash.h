// A hash of a point's exact coordinates, for merging corners into vertices
// (mesh bookkeeping, plot culling, point lookups): equal coordinates, -0
// and 0 included, give equal hashes. And the table that merges them.
#ifndef TARNWICK_POINT_HASH_H
#define TARNWICK_POINT_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace point_hash {

// -0 and 0 compare equal, so they must hash alike.
inline std::uint64_t coordinate_bits(double v) {
  if (v == 0) v = 0;
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

inline std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline std::uint64_t of(double x, double y, double z) {
  std::uint64_t h = mix(coordinate_bits(x) + 0x9e3779b97f4a7c15ULL);
  h = mix(h ^ coordinate_bits(y));
  return mix(h ^ coordinate_bits(z));
}

// The distinct points among the corners of a 3 x k coordinate array
// (column-major): an open-addressing table in which the first corner seen
// stands for its point. It grows at half load, so probes stay short whether
// the corners share a few points or are all distinct. It starts with room
// for `expected` points, so that the usual count needs no growing.
class CornerTable {
 public:
  CornerTable(const double* xyz, std::size_t expected) : xyz_(xyz), used_(0) {
    std::size_t size = 1024;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, -1);
  }

  // The corner standing for corner a's point (a itself when it is new).
  int find_or_add(int a) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hash(a) & mask;
    while (slots_[s] >= 0) {
      if (same(slots_[s], a)) return slots_[s];
      s = (s + 1) & mask;
    }
    slots_[s] = a;
    ++used_;
    return a;
  }

 private:
  const double* at(int a) const { return xyz_ + 3 * static_cast<std::size_t>(a); }
  bool same(int a, int b) const {
    const double* p = at(a);
    const double* q = at(b);
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
  }
  std::uint64_t hash(int a) const {
    const double* p = at(a);
    return of(p[0], p[1], p[2]);
  }
  void grow() {
    std::vector<int> old(slots_.size() * 2, -1);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < old.size(); ++k) {
      if (old[k] < 0) continue;
      std::size_t s = hash(old[k]) & mask;
      while (slots_[s] >= 0) s = (s + 1) & mask;
      slots_[s] = old[k];
    }
  }

  const double* xyz_;
  std::vector<int> slots_;  // a corner, -1 when empty
  std::size_t used_;
};

}  // namespace point_hash

#endif
