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
// Where x values differ by more than the tolerance, the tolerant order is
// the plain one; so it is everywhere except within runs of consecutive x
// values that lie within the tolerance of each other (some tens in ten
// million uniform points, every plane of a lattice). Points of different
// runs compare by x, consistently, so the tree sorts the runs among
// themselves and only the order within each run can surprise. One pass
// over the points in lexicographic order looks at every run:
//
// - When the tolerant order is a strict total order on a run's distinct
//   points, it is the tree's order there: every distinct point is a key
//   of its own, exact repeats share one with the last column's label, and
//   every search finds what it looks for.
// - When it is not transitive on a run (x values chaining across more than
//   the tolerance, each pair decided by another axis, can make a cycle) but
//   no two distinct points of the run compare equal and none is repeated,
//   every data point still gets its own label: an insert lands where its
//   own search ended, next to keys it compared with, so no insert is taken
//   for a repeat, and a search that misses its key falls back to the
//   nearest key, which is the point itself. Searches for points that are
//   not data points then depend on the tree's shape: those go to a tree
//   filled in column order when they are first asked (so the points and
//   labels given must outlive the object).
// - Anything else (two distinct points within the tolerance on every axis,
//   repeats in a run that is not ordered, a run too long to check pair by
//   pair) is where inserts can merge points or miss their repeats: there
//   the labels go into a LabelMap in column order, as always.
template <class P>
class PointLabels {
 public:
  // Column j of `data` (`nrow` doubles per column, x, y, z first) has the
  // label `labels[j]`, or `missing` when j >= nlab.
  PointLabels(const double* data, std::size_t nrow, std::size_t n, const double* labels,
              std::size_t nlab, double missing)
      : data_(data), nrow_(nrow), n_(n), labels_(labels), nlab_(nlab), missing_(missing),
        cyclic_(false) {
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
    // A repeated point keeps the last column, marked as repeated: -1 - j.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (kept > 0 && same(sorted_[kept - 1], sorted_[k])) {
        sorted_[kept - 1].label = -1.0 - sorted_[k].label;
      } else {
        sorted_[kept++] = sorted_[k];
      }
    }
    sorted_.resize(kept);
    const Order order = order_of(sorted_);
    if (order != kTree) {
      cyclic_ = order == kCyclic;
      for (std::size_t k = 0; k < kept; ++k) {
        const double c = sorted_[k].label;
        const std::size_t j = static_cast<std::size_t>(c < 0 ? -1.0 - c : c);
        sorted_[k].label = j < nlab ? labels[j] : missing;
      }
      return;
    }
    std::vector<Record>().swap(sorted_);
    tree_ = column_tree();
  }

  // Whether the sorted records give every answer (else a tree does, for
  // all lookups or for those of points not in the data).
  bool sorted() const { return !tree_ && !cyclic_; }
  // Whether the sorted records answer for every data point (a tree filled
  // in column order may still answer for the others).
  bool sorted_for_data() const { return !tree_; }

  double lookup(const P& q, double missing) const {
    if (tree_) return tree_->lookup(q, missing);
    const Record key = {q.x(), q.y(), q.z(), 0.0};
    const typename std::vector<Record>::const_iterator it = std::lower_bound(
        sorted_.begin(), sorted_.end(), key,
        [](const Record& a, const Record& b) { return plain_less(a, b); });
    if (it != sorted_.end() && same(*it, key)) return it->label;
    if (cyclic_) {
      if (!misses_) misses_ = column_tree();
      return misses_->lookup(q, missing);
    }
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
    misses_.reset();
  }

 private:
  struct Record {
    double px, py, pz, label;  // while sorting, `label` holds the column
    double x() const { return px; }
    double y() const { return py; }
    double z() const { return pz; }
  };

  // Who answers: the records alone, the records for data points and a tree
  // for the rest, or a tree alone.
  enum Order { kTotal, kCyclic, kTree };
  // Runs up to this long that the checks by axis cannot order are checked
  // pair by pair.
  static const std::size_t kPairwise = 64;

  std::unique_ptr<LabelMap<P> > column_tree() const {
    std::unique_ptr<LabelMap<P> > tree(new LabelMap<P>());
    for (std::size_t j = 0; j < n_; ++j) {
      const double* c = data_ + j * nrow_;
      tree->record(P{c[0], c[1], c[2]}, j < nlab_ ? labels_[j] : missing_);
    }
    return tree;
  }

  static bool same(const Record& a, const Record& b) {
    return a.px == b.px && a.py == b.py && a.pz == b.pz;
  }
  static bool plain_less(const Record& a, const Record& b) {
    if (a.px != b.px) return a.px < b.px;
    if (a.py != b.py) return a.py < b.py;
    return a.pz < b.pz;
  }
  static bool within(double a, double b) { return !(std::fabs(a - b) > 1e-9); }
  static bool repeated(const Record& r) { return r.label < 0; }

  // Who answers for the distinct records `r` in lexicographic order (see
  // above), run by run.
  static Order order_of(const std::vector<Record>& r) {
    Order order = kTotal;
    std::vector<Record> run;
    for (std::size_t i = 0, j; i < r.size(); i = j) {
      for (j = i + 1; j < r.size() && within(r[j].px, r[j - 1].px); ++j) {
      }
      if (j - i == 1) continue;
      if (within(r[j - 1].px, r[i].px)) {
        run.assign(r.begin() + i, r.begin() + j);
        if (total_order_yz(run)) continue;
      }
      const Order here = j - i <= kPairwise ? pairwise(r.data() + i, j - i) : kTree;
      if (here == kTree) return kTree;
      if (here == kCyclic) order = kCyclic;
    }
    return order;
  }

  // Whether the tolerant order is a strict total order on records whose x
  // values it ignores (a run spanning at most the tolerance): by y, then z.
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

  // One run of m records, pair by pair with the tree's own comparator.
  // Two records that compare equal: kTree. Otherwise every pair is ordered
  // one way, and the order is transitive exactly when no two records are
  // below the same number of others (a tournament without cycles ranks its
  // players 0, 1, ..., m - 1); a cycle is harmless without repeats.
  static Order pairwise(const Record* r, std::size_t m) {
    const Point3Comparator less;
    std::vector<std::size_t> above(m, 0);
    bool repeats = false;
    for (std::size_t a = 0; a < m; ++a) {
      repeats = repeats || repeated(r[a]);
      for (std::size_t b = a + 1; b < m; ++b) {
        const bool ab = less(r[a], r[b]);
        if (ab == less(r[b], r[a])) return kTree;
        ++above[ab ? b : a];
      }
    }
    std::sort(above.begin(), above.end());
    for (std::size_t k = 0; k < m; ++k) {
      if (above[k] != k) return repeats ? kTree : kCyclic;
    }
    return kTotal;
  }

  const double* data_;
  std::size_t nrow_, n_;
  const double* labels_;
  std::size_t nlab_;
  double missing_;
  bool cyclic_;
  std::vector<Record> sorted_;
  std::unique_ptr<LabelMap<P> > tree_;
  mutable std::unique_ptr<LabelMap<P> > misses_;
};

}  // namespace tarnwick

#endif
