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
  static void prefetch_address(const void* a) {
#if defined(__GNUC__)
    __builtin_prefetch(a);
#else
    (void)a;
#endif
  }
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

// Corners [first, end) whose coordinates are all numbers, else the
// first that has one that is not.
inline void check_numbers(const double* xyz, std::size_t first, std::size_t end) {
  for (std::size_t j = 3 * first; j < 3 * end; ++j) {
    if (xyz[j] != xyz[j]) {
      throw std::invalid_argument("corner " + std::to_string(j / 3 + 1) +
                                  " has a coordinate that is not a number; vertices cannot be "
                                  "merged");
    }
  }
}

template <class Tick>
MergedCorners merge_corners(const double* xyz, std::size_t k, std::size_t expected, Tick& tick) {
  check_numbers(xyz, 0, k);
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

// The same merge split into jobs, for corners by the million: the corners
// go by their hash to one of kParts tables (a table then holds a few
// thousand points and stays in cache, where one table for all of them is
// read at random), each table filled with its corners in their order, the
// tables at once; the vertices are then numbered by their first corner, as
// merge_corners() numbers them. So the result is merge_corners()'s, with
// any number of jobs at once. `run(count, job)` calls job(j) for j = 0 ..
// count - 1, in any order and at once, and returns when all are done (a
// job's exception goes on from it: the lowest-numbered job's); the
// corners are taken in blocks of `block`.
const std::size_t kParts = 256;

// A counting sort done in blocks: `place[b * bins + i]`, how many items of
// block b go to bin i, becomes where the first of them goes (bin after bin,
// and within a bin block after block, so that the items keep their order).
// Returns where each bin starts, and the end (bins + 1 numbers).
inline std::vector<std::size_t> block_offsets(std::vector<std::size_t>& place, std::size_t blocks,
                                              std::size_t bins) {
  std::vector<std::size_t> start(bins + 1, 0);
  for (std::size_t i = 0, at = 0; i < bins; ++i) {
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t n = place[b * bins + i];
      place[b * bins + i] = at;
      at += n;
    }
    start[i + 1] = at;
  }
  return start;
}

template <class Run>
MergedCorners merge_corners_in_parts(const double* xyz, std::size_t k, std::size_t block,
                                     const Run& run) {
  const std::size_t blocks = (k + block - 1) / block;
  const auto block_end = [&](std::size_t b) { return std::min(k, (b + 1) * block); };
  // Each corner's part, and how many corners of each block are in each part.
  std::vector<std::uint8_t> part(k);
  std::vector<std::size_t> place(blocks * kParts, 0);
  run(blocks, [&](std::size_t b) {
    check_numbers(xyz, b * block, block_end(b));
    std::size_t* count = &place[b * kParts];
    for (std::size_t a = b * block; a < block_end(b); ++a) {
      const std::uint8_t p = static_cast<std::uint8_t>(PointTable::hash(xyz + 3 * a) >> 56);
      part[a] = p;
      ++count[p];
    }
  });
  // The corners sorted by part, in their order within a part.
  const std::vector<std::size_t> start = block_offsets(place, blocks, kParts);
  std::vector<std::uint32_t> order(k);
  run(blocks, [&](std::size_t b) {
    std::size_t* at = &place[b * kParts];
    for (std::size_t a = b * block; a < block_end(b); ++a) {
      order[at[part[a]]++] = static_cast<std::uint32_t>(a);
    }
  });
  std::vector<std::size_t>().swap(place);

  // Each part's table: the corners' numbers within the part, and which
  // corners are first of their vertex.
  MergedCorners out;
  out.vertex.resize(k);
  std::vector<std::uint8_t> first(k, 0);
  std::vector<std::vector<std::uint32_t> > number(kParts);  // of a part's vertex, overall
  run(kParts, [&](std::size_t p) {
    const std::uint32_t* o = order.data() + start[p];
    const std::size_t n = start[p + 1] - start[p];
    PointTable table(n / 6 + 1);
    const std::size_t ahead = 16;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + ahead < n) PointTable::prefetch_address(xyz + 3 * static_cast<std::size_t>(o[i + ahead]));
      const double* q = xyz + 3 * static_cast<std::size_t>(o[i]);
      const std::uint32_t v = table.find_or_add(q, PointTable::hash(q));
      if (v == number[p].size()) {
        number[p].push_back(0);
        first[o[i]] = 1;
      }
      out.vertex[o[i]] = v;
    }
  });
  std::vector<std::uint32_t>().swap(order);

  // The vertices numbered by their first corner: counted by block, then
  // numbered within each block.
  std::vector<std::size_t> firsts(blocks + 1, 0);
  run(blocks, [&](std::size_t b) {
    std::size_t n = 0;
    for (std::size_t a = b * block; a < block_end(b); ++a) n += first[a];
    firsts[b + 1] = n;
  });
  for (std::size_t b = 0; b < blocks; ++b) firsts[b + 1] += firsts[b];
  if (firsts[blocks] >= PointTable::kNone - 1) throw std::length_error("too many distinct points");
  out.first.resize(firsts[blocks]);
  run(blocks, [&](std::size_t b) {
    std::size_t v = firsts[b];
    for (std::size_t a = b * block; a < block_end(b); ++a) {
      if (!first[a]) continue;
      out.first[v] = static_cast<std::uint32_t>(a);
      number[part[a]][out.vertex[a]] = static_cast<std::uint32_t>(v++);
    }
  });
  run(blocks, [&](std::size_t b) {
    for (std::size_t a = b * block; a < block_end(b); ++a) out.vertex[a] = number[part[a]][out.vertex[a]];
  });
  return out;
}

}  // namespace point_hash

#endif
