// A hash of a point's exact coordinates, for merging corners into vertices
// (mesh bookkeeping, point lookups): equal coordinates, -0 and 0 included,
// give equal hashes. And the merging of a soup's corners into vertices.
#ifndef TARNWICK_POINT_HASH_H
#define TARNWICK_POINT_HASH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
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

// Distinct points, numbered 0, 1, ... as they are added, in an
// open-addressing table whose slots hold a number and 32 bits of the
// point's hash; the points' coordinates are copied beside it in the order
// they are added. Looked up in an order where the same points recur close
// together (the corners of a boundary's triangles), a copy is usually still
// in cache where the point it was read from lies anywhere in memory: one
// slot to fetch per look-up, which the caller can ask for ahead of time
// (in_order()). The table grows at half load, so probes stay short; it
// starts with room for `expected` points.
class PointTable {
 public:
  static const std::uint32_t kNone = UINT32_MAX;

  explicit PointTable(std::size_t expected) : size_(1024) {
    while (size_ < 2 * expected) size_ *= 2;
    slots_.assign(size_, Slot{0, 0});
    seen_.reserve(3 * std::min<std::size_t>(expected + 16, std::size_t(1) << 24));
  }

  static std::uint64_t hash(const double* p) { return of(p[0], p[1], p[2]); }
  void prefetch(std::uint64_t h) const { prefetch_address(&slots_[h & (size_ - 1)]); }
  // The copy of the point whose hash is h, when the first slot it would be
  // found in names one with the same tag.
  void prefetch_point(std::uint64_t h) const {
    const Slot slot = slots_[h & (size_ - 1)];
    if (slot.id != 0 && slot.tag == static_cast<std::uint32_t>(h >> 32)) {
      prefetch_address(&seen_[3 * static_cast<std::size_t>(slot.id - 1)]);
    }
  }
  std::size_t size() const { return seen_.size() / 3; }
  const double* point(std::uint32_t v) const { return &seen_[3 * static_cast<std::size_t>(v)]; }
  static bool same(const double* p, const double* q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
  }

  // The number of point p, whose hash is h, or kNone.
  std::uint32_t find(const double* p, std::uint64_t h) const {
    std::size_t s = h & (size_ - 1);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    for (;; s = (s + 1) & (size_ - 1)) {
      const Slot slot = slots_[s];
      if (slot.id == 0) return kNone;
      if (slot.tag == tag && same(p, point(slot.id - 1))) return slot.id - 1;
    }
  }

  // The same, adding p when it is new.
  std::uint32_t find_or_add(const double* p, std::uint64_t h) {
    if (2 * (size() + 1) > size_) grow();
    std::size_t s = h & (size_ - 1);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    for (;; s = (s + 1) & (size_ - 1)) {
      const Slot slot = slots_[s];
      if (slot.id == 0) break;
      if (slot.tag == tag && same(p, point(slot.id - 1))) return slot.id - 1;
    }
    if (size() >= kNone - 1) throw std::length_error("too many distinct points");
    const std::uint32_t v = static_cast<std::uint32_t>(size());
    slots_[s] = Slot{tag, v + 1};
    seen_.insert(seen_.end(), p, p + 3);
    return v;
  }

 private:
  struct Slot {
    std::uint32_t tag;  // the hash's upper half
    std::uint32_t id;   // the point's number + 1; 0 when empty
  };

  static void prefetch_address(const void* a) {
#if defined(__GNUC__)
    __builtin_prefetch(a);
#else
    (void)a;
#endif
  }

  // Twice the slots, every point placed again.
  void grow() {
    size_ *= 2;
    std::vector<Slot>(size_, Slot{0, 0}).swap(slots_);
    for (std::uint32_t v = 0; v < size(); ++v) {
      const std::uint64_t h = hash(point(v));
      std::size_t s = h & (size_ - 1);
      while (slots_[s].id != 0) s = (s + 1) & (size_ - 1);
      slots_[s] = Slot{static_cast<std::uint32_t>(h >> 32), v + 1};
    }
  }

  std::size_t size_;
  std::vector<Slot> slots_;
  std::vector<double> seen_;  // x, y, z of each point added
};

// Calls f(j, h) for the points j = 0, ..., count - 1 of a 3 x count array
// (column-major), h being point j's hash, in turn. What the look-up of
// point j will read is asked for ahead: its slot some points before, and
// once that has arrived, the copy of the point the slot names.
template <class F>
void in_order(const PointTable& table, const double* xyz, std::size_t count, F f) {
  const std::size_t ahead = 16;
  std::uint64_t hashes[2 * ahead];
  const auto hash_at = [&](std::size_t j) -> std::uint64_t& { return hashes[j % (2 * ahead)]; };
  for (std::size_t j = 0; j < 2 * ahead && j < count; ++j) {
    hash_at(j) = PointTable::hash(xyz + 3 * j);
    table.prefetch(hash_at(j));
  }
  for (std::size_t j = ahead; j < 2 * ahead && j < count; ++j) table.prefetch_point(hash_at(j - ahead));
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint64_t h = hash_at(j);
    if (j + ahead < count) table.prefetch_point(hash_at(j + ahead));
    if (j + 2 * ahead < count) {
      hash_at(j + 2 * ahead) = PointTable::hash(xyz + 3 * (j + 2 * ahead));
      table.prefetch(hash_at(j + 2 * ahead));
    }
    f(j, h);
  }
}

// The distinct points among k corners (a 3 x k array, column-major), each
// numbered 0, 1, ... in the order it is first met: vertex[a] for corner a,
// and first[v], the first corner of vertex v. Neighbouring triangles of a
// list share corners, so first appearance keeps the numbers of nearby
// vertices close, which passes over edges profit from. `expected`: about
// how many there are; `tick()` runs once per corner (an interrupt check).
struct MergedCorners {
  std::vector<std::uint32_t> vertex;
  std::vector<std::uint32_t> first;
  std::size_t size() const { return first.size(); }
};

template <class Tick>
MergedCorners merge_corners(const double* xyz, std::size_t k, std::size_t expected, Tick& tick) {
  for (std::size_t j = 0; j < 3 * k; ++j) {
    if (xyz[j] != xyz[j]) {
      throw std::invalid_argument("corner " + std::to_string(j / 3 + 1) +
                                  " has a coordinate that is not a number; vertices cannot be "
                                  "merged");
    }
  }
  PointTable table(std::min(k, expected));
  MergedCorners out;
  out.vertex.resize(k);
  in_order(table, xyz, k, [&](std::size_t a, std::uint64_t h) {
    const std::uint32_t v = table.find_or_add(xyz + 3 * a, h);
    if (v == out.first.size()) out.first.push_back(static_cast<std::uint32_t>(a));
    out.vertex[a] = v;
    tick();
  });
  return out;
}

}  // namespace point_hash

#endif
