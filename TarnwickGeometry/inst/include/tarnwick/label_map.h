// Tolerant point -> label map used to carry each input row's label onto the
// corners of the boundary triangles.
//
// Pure C++: no R and no CGAL types, so it can be compiled on its own (the
// tests do that through Rcpp::sourceCpp). Any point type with x(), y(), z()
// accessors returning double works.
#ifndef TARNWICK_LABEL_MAP_H
#define TARNWICK_LABEL_MAP_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarnwick {

// Lexicographic order (x, then y, then z) in which coordinates that differ by
// at most 1e-9 count as equal. The test is a strict greater-than, so a
// difference of exactly 1e-9, or one that is not a number, is "equal".
struct Point3Comparator {
  template <class P>
  bool operator()(const P& a, const P& b) const {
    const double tol = 1e-9;
    const double dx = a.x() - b.x();
    if (std::fabs(dx) > tol) return a.x() < b.x();
    const double dy = a.y() - b.y();
    if (std::fabs(dy) > tol) return a.y() < b.y();
    const double dz = a.z() - b.z();
    if (std::fabs(dz) > tol) return a.z() < b.z();
    return false;
  }
};

namespace detail {

// Memory for the map's nodes. They are all of one size, made one per input
// point and released all together with the map, so they are cut from chunks
// of growing size: no malloc call, and no malloc header, per node. A node
// given back (std::map does that when an insert finds the key after all) is
// kept on a free list for the next one.
class NodeArena {
 public:
  NodeArena() : next_(nullptr), left_(0), chunk_(4096), free_(nullptr), free_size_(0) {}
  ~NodeArena() {
    for (std::size_t k = 0; k < chunks_.size(); ++k) std::free(chunks_[k]);
  }
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  void* allocate(std::size_t bytes) {
    bytes = round_up(bytes);
    if (free_ != nullptr && bytes == free_size_) {
      FreeNode* p = free_;
      free_ = p->next;
      return p;
    }
    if (bytes > left_) grow(bytes);
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
  }

  void deallocate(void* p, std::size_t bytes) {
    bytes = round_up(bytes);
    if (bytes < sizeof(FreeNode)) return;  // reclaimed with the arena
    if (free_ == nullptr) free_size_ = bytes;
    if (bytes != free_size_) return;  // reclaimed with the arena
    FreeNode* f = static_cast<FreeNode*>(p);
    f->next = free_;
    free_ = f;
  }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  static const std::size_t align = alignof(std::max_align_t);
  static const std::size_t huge_page = std::size_t(1) << 21;
  static std::size_t round_up(std::size_t bytes) { return (bytes + align - 1) / align * align; }

  void grow(std::size_t bytes) {
    // Chunks double from 4 KiB up to 2 MiB: a small map stays small, and a
    // large one wastes at most one chunk's untouched tail.
    const std::size_t size = bytes > chunk_ ? bytes : chunk_;
    if (chunk_ < huge_page) chunk_ *= 2;
    chunks_.reserve(chunks_.size() + 1);
    next_ = static_cast<char*>(allocate_chunk(size));
    chunks_.push_back(next_);
    left_ = size;
  }

  // A large map's walks from the root touch nodes all over its memory, and
  // with 4 KiB pages most of them also miss the TLB; on Linux the full-size
  // chunks are therefore asked to be huge pages (a hint: no effect where
  // transparent huge pages are off). That makes inserts and lookups in a
  // 1e6-point map about a tenth faster.
  static void* allocate_chunk(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size == huge_page) {
      void* p = nullptr;
      if (posix_memalign(&p, huge_page, huge_page) == 0) {
        madvise(p, huge_page, MADV_HUGEPAGE);
        return p;
      }
    }
#endif
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  char* next_;
  std::size_t left_;
  std::size_t chunk_;
  std::vector<void*> chunks_;
  FreeNode* free_;
  std::size_t free_size_;
};

// The allocator std::map gets: copies (and rebinds) share one arena, which
// lives as long as the last of them.
template <class T>
class ArenaAllocator {
 public:
  typedef T value_type;
  typedef std::true_type propagate_on_container_move_assignment;
  typedef std::true_type propagate_on_container_swap;

  ArenaAllocator() : arena_(std::make_shared<NodeArena>()) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena_->allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { arena_->deallocate(p, n * sizeof(T)); }

  const std::shared_ptr<NodeArena>& arena() const { return arena_; }

 private:
  std::shared_ptr<NodeArena> arena_;
};

template <class T, class U>
bool operator==(const ArenaAllocator<T>& a, const ArenaAllocator<U>& b) {
  return a.arena() == b.arena();
}
template <class T, class U>
bool operator!=(const ArenaAllocator<T>& a, const ArenaAllocator<U>& b) {
  return !(a == b);
}

}  // namespace detail

template <class P>
class LabelMap {
 public:
  typedef std::map<P, double, Point3Comparator, detail::ArenaAllocator<std::pair<const P, double> > >
      Map;

  // Insert-or-assign: an equivalent key keeps its first coordinates and takes
  // the newest label.
  void record(const P& p, double label) { map_[p] = label; }

  // Exact (tolerant) search first; when it misses, which can only happen when
  // the order is not transitive on the data, the label of the nearest key by
  // squared distance. Ties go to the first key in map order; a NaN distance
  // never wins. `missing` is returned on an empty map.
  double lookup(const P& q, double missing) const {
    typename Map::const_iterator it = map_.find(q);
    if (it != map_.end()) return it->second;
    return nearest(q, missing);
  }

  double nearest(const P& q, double missing) const {
    double result = missing;
    double best = std::numeric_limits<double>::max();
    for (typename Map::const_iterator it = map_.begin(); it != map_.end(); ++it) {
      const double dx = q.x() - it->first.x();
      const double dy = q.y() - it->first.y();
      const double dz = q.z() - it->first.z();
      const double dxx = dx * dx;
      const double dyy = dy * dy;
      const double dzz = dz * dz;
      const double d = (dxx + dyy) + dzz;
      if (d < best) {
        best = d;
        result = it->second;
      }
    }
    return result;
  }

  // Empties the map and gives its memory back.
  void release() { Map().swap(map_); }

  const Map& entries() const { return map_; }
  std::size_t size() const { return map_.size(); }

 private:
  Map map_;
};

// The labels of a call's points, answering every lookup as a LabelMap
// filled with the points in column order would. Built from the points in
// coordinate order: one sort of n records instead of n inserts into a
// growing tree, and 32 bytes per distinct point instead of a tree node.
//
// The tree's answers are simple wherever the tolerant order is a strict
// total order on the distinct points of the data: then every distinct
// point is a key of its own, exact repeats share one with the last
// column's label, and the exact search for a data point always finds it.
// One pass over the points in lexicographic order checks that. Where x
// values differ by more than the tolerance, the tolerant order is the
// plain one; so it is everywhere unless some runs of consecutive x values
// lie within the tolerance of each other (a few in a million uniform
// points, every plane of a lattice). Within such a run the tolerant order
// ignores x when the whole run spans at most the tolerance, and the same
// argument applies to y, then z: the run is fine when its y values fall
// into runs that each span at most the tolerance, and within each of
// those the z values are all more than the tolerance apart. Anything else
// (a chain of x values spanning more than the tolerance, two distinct
// points within the tolerance on every axis) is where the order can fail
// to be transitive, or merges distinct points: there the labels go into a
// LabelMap in column order, as always.
template <class P>
class PointLabels {
 public:
  // Column j of `data` (`nrow` doubles per column, x, y, z first) has the
  // label `labels[j]`, or `missing` when j >= nlab.
  PointLabels(const double* data, std::size_t nrow, std::size_t n, const double* labels,
              std::size_t nlab, double missing) {
    sorted_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double* c = data + j * nrow;
      const Record r = {c[0], c[1], c[2], static_cast<double>(j)};
      sorted_[j] = r;
    }
    // Repeats in column order, so that the last of each run has the label.
    std::sort(sorted_.begin(), sorted_.end(), [](const Record& a, const Record& b) {
      if (a.px != b.px) return a.px < b.px;
      if (a.py != b.py) return a.py < b.py;
      if (a.pz != b.pz) return a.pz < b.pz;
      return a.label < b.label;
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (kept > 0 && same(sorted_[kept - 1], sorted_[k])) {
        sorted_[kept - 1].label = sorted_[k].label;
      } else {
        sorted_[kept++] = sorted_[k];
      }
    }
    sorted_.resize(kept);
    if (total_order(sorted_)) {
      for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t j = static_cast<std::size_t>(sorted_[k].label);
        sorted_[k].label = j < nlab ? labels[j] : missing;
      }
      return;
    }
    std::vector<Record>().swap(sorted_);
    tree_.reset(new LabelMap<P>());
    for (std::size_t j = 0; j < n; ++j) {
      const double* c = data + j * nrow;
      tree_->record(P{c[0], c[1], c[2]}, j < nlab ? labels[j] : missing);
    }
  }

  // Whether the sorted records answer (else the tree does).
  bool sorted() const { return !tree_; }

  double lookup(const P& q, double missing) const {
    if (tree_) return tree_->lookup(q, missing);
    const Record key = {q.x(), q.y(), q.z(), 0.0};
    const typename std::vector<Record>::const_iterator it = std::lower_bound(
        sorted_.begin(), sorted_.end(), key,
        [](const Record& a, const Record& b) { return plain_less(a, b); });
    if (it != sorted_.end() && same(*it, key)) return it->label;
    // Not a data point: the nearest key, ties to the first in the tree's
    // order (the tolerant one, a total order here).
    const Point3Comparator tolerant;
    const Record* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < sorted_.size(); ++k) {
      const Record& r = sorted_[k];
      const double dx = q.x() - r.px;
      const double dy = q.y() - r.py;
      const double dz = q.z() - r.pz;
      const double dxx = dx * dx;
      const double dyy = dy * dy;
      const double dzz = dz * dz;
      const double d = (dxx + dyy) + dzz;
      if (d < best || (nearest != nullptr && d == best && tolerant(r, *nearest))) {
        best = d;
        nearest = &r;
      }
    }
    return nearest != nullptr ? nearest->label : missing;
  }

  // lookup() for each query of a range in plain lexicographic order (x,
  // then y, then z; elements with x(), y(), z()): `put(q, label)` gets the
  // answers in range order. The sorted records are then walked once
  // alongside, instead of searched for each query.
  template <class It, class Put>
  void lookup_in_order(It first, It last, double missing, const Put& put) const {
    if (tree_) {
      for (It q = first; q != last; ++q) put(*q, tree_->lookup(P{q->x(), q->y(), q->z()}, missing));
      return;
    }
    std::size_t k = 0;
    for (It q = first; q != last; ++q) {
      const Record key = {q->x(), q->y(), q->z(), 0.0};
      while (k < sorted_.size() && plain_less(sorted_[k], key)) ++k;
      if (k < sorted_.size() && same(sorted_[k], key)) {
        put(*q, sorted_[k].label);
      } else {
        put(*q, lookup(P{q->x(), q->y(), q->z()}, missing));
      }
    }
  }

  // Gives the memory back.
  void release() {
    std::vector<Record>().swap(sorted_);
    tree_.reset();
  }

 private:
  struct Record {
    double px, py, pz, label;  // while sorting, `label` holds the column
    double x() const { return px; }
    double y() const { return py; }
    double z() const { return pz; }
  };

  static bool same(const Record& a, const Record& b) {
    return a.px == b.px && a.py == b.py && a.pz == b.pz;
  }
  static bool plain_less(const Record& a, const Record& b) {
    if (a.px != b.px) return a.px < b.px;
    if (a.py != b.py) return a.py < b.py;
    return a.pz < b.pz;
  }
  static bool within(double a, double b) { return !(std::fabs(a - b) > 1e-9); }

  // Whether the tolerant order is a strict total order on `r`: distinct
  // records in lexicographic order (see above).
  static bool total_order(const std::vector<Record>& r) {
    std::vector<Record> run;
    for (std::size_t i = 0, j; i < r.size(); i = j) {
      for (j = i + 1; j < r.size() && within(r[j].px, r[j - 1].px); ++j) {
      }
      if (j - i == 1) continue;
      if (!within(r[j - 1].px, r[i].px)) return false;
      run.assign(r.begin() + i, r.begin() + j);
      if (!total_order_yz(run)) return false;
    }
    return true;
  }

  // The same for y, then z, on records whose x values the order ignores.
  static bool total_order_yz(std::vector<Record>& r) {
    std::sort(r.begin(), r.end(), [](const Record& a, const Record& b) {
      if (a.py != b.py) return a.py < b.py;
      return a.pz < b.pz;
    });
    for (std::size_t i = 0, j; i < r.size(); i = j) {
      for (j = i + 1; j < r.size() && within(r[j].py, r[j - 1].py); ++j) {
      }
      if (j - i == 1) continue;
      if (!within(r[j - 1].py, r[i].py)) return false;
      std::sort(r.begin() + i, r.begin() + j,
                [](const Record& a, const Record& b) { return a.pz < b.pz; });
      for (std::size_t k = i + 1; k < j; ++k) {
        if (within(r[k].pz, r[k - 1].pz)) return false;
      }
    }
    return true;
  }

  std::vector<Record> sorted_;
  std::unique_ptr<LabelMap<P> > tree_;
};

}  // namespace tarnwick

#endif
