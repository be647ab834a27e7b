// A hash of a point's exact coordinates, for merging corners into vertices
// (mesh bookkeeping, plot culling, point lookups): equal coordinates, -0
// and 0 included, give equal hashes.
#ifndef TARNWICK_POINT_HASH_H
#define TARNWICK_POINT_HASH_H

#include <cstdint>
#include <cstring>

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

}  // namespace point_hash

#endif
