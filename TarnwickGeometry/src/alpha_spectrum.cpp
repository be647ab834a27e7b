// The alpha spectrum of a point cloud and its critical values, from one
// Delaunay triangulation (the lean one of alpha_shape.h). A simplex is in
// the shape by the rules of the fixed-alpha computation, so the state found
// at a value is the state that computation builds at that value.
//
// Between two consecutive values of the spectrum the boundary triangles do
// not change. They change only when a tetrahedron becomes interior (at its
// squared circumradius) or when a triangle whose smallest ball is empty
// enters the shape on its own, as a singular triangle. Edges and vertices
// entering alone change no triangle and are left out.
//
// Exact order, paid for only where it is needed: each event is an interval
// around its value and the simplex it comes from, 24 bytes. Sorted by
// their intervals, events whose interval meets no other are in their exact
// place already; only runs of overlapping intervals (clusters: ties, and
// values closer than their rounding) get exact values, computed for the
// run alone and released after it. A lattice makes clusters of thousands
// of equal values; they stay exact and cost more.
//
// The value reported for a group of equal values is a double at or above
// it and below the next: the smallest such double where the value was
// compared exactly, else the upper end of its interval. A cell's interval
// is the one CGAL's general alpha shape starts its lazy values from; a
// facet's comes from doubles with a proven error bound. Two distinct exact
// values can round up to the same double: they stay two entries, with equal
// alphas, since the states between them differ (no double reaches the
// first alone; the critical values take that into account).
//
// The work runs on a compact copy of the triangulation (spectrum_mesh.h),
// CGAL's own being released first; after the events, each cell gets its
// group and a number in the order cells turn interior, and the passes over
// the groups read rows of neighbours by those numbers, in sequence.
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "spectrum_mesh.h"
#include "tarnwick/delaunay.h"
#include "tarnwick/intake.h"

#include <CGAL/Cartesian_converter.h>
#include <CGAL/Interval_nt.h>
#include <CGAL/Number_types/internal/Exact_type_selector.h>
#include <CGAL/Simple_cartesian.h>

namespace {

using tarnwick::K;
using tarnwick::Point;
using tarnwick::spectrum::Mesh;
using tarnwick::spectrum::MeshCell;

// Memory a few items ahead of a walk is asked for early (random reads are
// most of the time of the walks below).
const std::size_t kAhead = 8;

// Intervals that leave the rounding mode alone: the routine sets it upward
// once around all of its interval work instead of once per operation.
typedef CGAL::Interval_nt<false> Interval;
typedef CGAL::Simple_cartesian<Interval> IK;
// The exact number type of CGAL's general alpha shape.
typedef CGAL::internal::Exact_field_selector<double>::Type Exact;
typedef CGAL::Simple_cartesian<Exact> EK;

// A simplex of the spectrum, a finite cell or facet i of a cell: the cell's
// place, and the facet index or 4 for the cell in the low three bits.
typedef std::uint64_t Simplex;
const Simplex kCellFlag = 4;
inline Simplex cell_simplex(std::size_t place) { return (Simplex(place) << 3) | kCellFlag; }
inline Simplex facet_simplex(std::size_t place, int i) {
  return (Simplex(place) << 3) | static_cast<Simplex>(i);
}
inline std::size_t place_of(Simplex s) { return static_cast<std::size_t>(s >> 3); }
inline bool is_cell(Simplex s) { return (s & kCellFlag) != 0; }
inline int facet_index(Simplex s) { return static_cast<int>(s & 3); }

struct Bounds {
  double lo, hi;
};

const int kEdgeEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
// By a 4-bit mask of slots: the slot of a single bit, and the edge
// between the slots of two bits.
const int kSlot[16] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1};
const int kEdgeOfSlots[16] = {-1, -1, -1, 0, -1, 1, 3, -1, -1, 2, 4, -1, 5, -1, -1, -1};

// The slots of a cell holding `v`, as a mask, without branches.
inline unsigned slots_of(const std::int32_t (&a)[4], std::int32_t v) {
  return static_cast<unsigned>(a[0] == v) | static_cast<unsigned>(a[1] == v) << 1 |
         static_cast<unsigned>(a[2] == v) << 2 | static_cast<unsigned>(a[3] == v) << 3;
}


// An exact value's enclosing doubles: equal when it is one, else the two
// doubles around it (the upper one infinite above the largest double).
inline Bounds tight(const Exact& v) {
  const std::pair<double, double> b = CGAL::to_interval(v);
  return Bounds{b.first, b.second};
}

// An event in 16 bytes: the lower end of its interval, and in one word
// the cell's place (high 32 bits), the interval's width in units in the
// last place (29 bits; a positive double's bits count its ulps) and the
// simplex's low three bits.
struct Event {
  double lo;
  std::uint64_t word;
};
const std::uint64_t kMaxWidth = (std::uint64_t(1) << 29) - 1;

inline std::uint64_t bits_of(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline double double_of(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
inline Simplex simplex_of(const Event& e) { return ((e.word >> 32) << 3) | (e.word & 7); }
inline double hi_of(const Event& e) { return double_of(bits_of(e.lo) + ((e.word >> 3) & kMaxWidth)); }
inline bool fits(const Bounds& b) { return bits_of(b.hi) - bits_of(b.lo) <= kMaxWidth; }
// The bounds must be at least +0, and no wider than kMaxWidth (fits()).
inline void set_bounds(Event& e, const Bounds& b) {
  e.lo = b.lo;
  e.word = (e.word & ~(kMaxWidth << 3)) | ((bits_of(b.hi) - bits_of(b.lo)) << 3);
}
inline Event make_event(const Bounds& b, Simplex s) {
  Event e;
  e.word = ((static_cast<std::uint64_t>(place_of(s)) << 32) | (s & 7));
  set_bounds(e, b);
  return e;
}

// Squared radii (a cell's circumscribing sphere, a facet's smallest one)
// as intervals and exactly, with the points in the order of the general
// shape's values (the order decides the rounding of the interval); a facet
// is (i + 1, i + 2, i + 3) mod 4 of its cell.
class Radii {
 public:
  explicit Radii(const Mesh& mesh) : mesh_(mesh) {}

  // Needs the rounding mode upward. An interval that is not finite (a
  // value that overflows, or NaN from infinite intermediates) is replaced
  // by the exact value's, so no exact number is ever built from anything
  // but the input coordinates.
  // Intervals wider than an event can hold are replaced the same way.
  Bounds interval(Simplex s) const {
    try {
      const Interval v = approx(s);
      if (std::isfinite(v.inf()) && std::isfinite(v.sup())) {
        const Bounds b{v.inf() > 0 ? v.inf() : 0.0, v.sup()};
        if (fits(b)) return b;
      }
    } catch (const CGAL::Uncertain_conversion_exception&) {
      // an assertion inside the evaluation could not be decided
    }
    return tight(exact(s));
  }

  Exact exact(Simplex s) const { return squared_radius<EK>(s, to_exact_); }

  // Whether t lies strictly inside the smallest sphere through p, q, r.
  bool inside(const Point& p, const Point& q, const Point& r, const Point& t) const {
    try {
      const CGAL::Uncertain<CGAL::Bounded_side> b =
          IK::Side_of_bounded_sphere_3()(to_interval_(p), to_interval_(q), to_interval_(r),
                                         to_interval_(t));
      if (CGAL::is_certain(b)) return CGAL::get_certain(b) == CGAL::ON_BOUNDED_SIDE;
    } catch (const CGAL::Uncertain_conversion_exception&) {
    }
    return EK::Side_of_bounded_sphere_3()(to_exact_(p), to_exact_(q), to_exact_(r),
                                          to_exact_(t)) == CGAL::ON_BOUNDED_SIDE;
  }

 private:
  Interval approx(Simplex s) const { return squared_radius<IK>(s, to_interval_); }

  template <class Kernel, class Converter>
  typename Kernel::FT squared_radius(Simplex s, const Converter& to) const {
    const MeshCell& c = mesh_.cells[place_of(s)];
    typename Kernel::Compute_squared_radius_3 radius;
    if (is_cell(s)) {
      return radius(to(mesh_.point(c, 0)), to(mesh_.point(c, 1)), to(mesh_.point(c, 2)),
                    to(mesh_.point(c, 3)));
    }
    const int i = facet_index(s);
    return radius(to(mesh_.point(c, (i + 1) & 3)), to(mesh_.point(c, (i + 2) & 3)),
                  to(mesh_.point(c, (i + 3) & 3)));
  }

  const Mesh& mesh_;
  CGAL::Cartesian_converter<K, IK> to_interval_;
  CGAL::Cartesian_converter<K, EK> to_exact_;
};

// A squared radius num / (4 den^2) from num and den known within errors,
// when the bound on den stays off 0 and the result is finite, positive and
// narrow enough not to make clusters of its own. Needs the rounding mode
// upward, where -(y - x) is x - y rounded down.
inline bool quotient(double num, double num_err, double den, double den_err, Bounds& out) {
  den = std::fabs(den);
  const double den_lo = -(den_err - den);
  if (!(den_lo > 0)) return false;
  const Interval n(std::max(0.0, -(num_err - num)), num + num_err);
  const Interval d(den_lo, den + den_err);
  const Interval v = n / (4 * CGAL::square(d));
  if (!(std::isfinite(v.sup()) && v.inf() > 0 && v.sup() - v.inf() <= 1e-10 * v.inf())) {
    return false;
  }
  out = Bounds{v.inf(), v.sup()};
  return true;
}

// The smallest sphere of a facet (p, q, r) in doubles with proven error
// bounds, for the Gabriel test and the facet's value; where the bounds do
// not decide, the caller falls back on intervals and exact numbers.
//
// With a = p - r, b = q - r, A = |a|^2 |b|^2 - (a.b)^2 (= |a x b|^2) and
// w = |b|^2 (|a|^2 - a.b) a + |a|^2 (|b|^2 - a.b) b, the centre is
// r + w / (2A) and the squared radius |w|^2 / (4 A^2); for a point d,
// e = d - r, S = |e|^2 A - e.w is A times its squared distance from the
// centre less the squared radius: negative exactly when d is strictly
// inside.
//
// The bounds, for any rounding mode: each operation errs by at most
// u = 2^-52 of its result, so a polynomial computed from the differences
// errs by at most ((1 + u)^k - 1) times the same polynomial taken in
// absolute values, k counting the roundings a term of it goes through
// (a difference 1, a sum one more than the larger of its parts, a product
// one more than both together): k = 20 for S, 33 for |w|^2, 12 for A.
// For S the absolute form is at most 162 m^6, m the largest difference;
// for the others it is computed alongside. With m between 2^-50 and 2^50,
// nothing overflows and what underflows stays far below the margins.
class FacetBall {
 public:
  FacetBall(const Point& p, const Point& q, const Point& r)
      : r_(r),
        ax_(p.x() - r.x()), ay_(p.y() - r.y()), az_(p.z() - r.z()),
        bx_(q.x() - r.x()), by_(q.y() - r.y()), bz_(q.z() - r.z()) {
    m_ = std::max(std::max(std::max(std::fabs(ax_), std::fabs(ay_)), std::fabs(az_)),
                  std::max(std::max(std::fabs(bx_), std::fabs(by_)), std::fabs(bz_)));
    aa_ = ax_ * ax_ + ay_ * ay_ + az_ * az_;
    bb_ = bx_ * bx_ + by_ * by_ + bz_ * bz_;
    ab_ = ax_ * bx_ + ay_ * by_ + az_ * bz_;
    area2_ = aa_ * bb_ - ab_ * ab_;
    const double ca = bb_ * (aa_ - ab_), cb = aa_ * (bb_ - ab_);
    wx_ = ca * ax_ + cb * bx_;
    wy_ = ca * ay_ + cb * by_;
    wz_ = ca * az_ + cb * bz_;
  }

  // 1 when d is outside the sphere or on it, -1 strictly inside, 0 when
  // the bound does not tell.
  int side(const Point& d) const {
    const double ex = d.x() - r_.x(), ey = d.y() - r_.y(), ez = d.z() - r_.z();
    const double m = std::max(m_, std::max(std::max(std::fabs(ex), std::fabs(ey)), std::fabs(ez)));
    if (!(m >= 0x1p-50 && m <= 0x1p50)) return 0;
    const double s = (ex * ex + ey * ey + ez * ez) * area2_ - (ex * wx_ + ey * wy_ + ez * wz_);
    const double m2 = m * m;
    const double bound = 8e-13 * (m2 * m2 * m2);
    if (s > bound) return 1;
    if (s < -bound) return -1;
    return 0;
  }

  // The squared radius, as an interval no wider than a relative 1e-10;
  // false when the bounds give none. Needs the rounding mode upward.
  bool value(Bounds& out) const {
    if (!(m_ >= 0x1p-50 && m_ <= 0x1p50)) return false;
    // The absolute forms: |a|^2, |b|^2 are their own.
    const double ab_abs = std::fabs(ax_ * bx_) + std::fabs(ay_ * by_) + std::fabs(az_ * bz_);
    const double ca_abs = bb_ * (aa_ + ab_abs), cb_abs = aa_ * (bb_ + ab_abs);
    const double wx_abs = ca_abs * std::fabs(ax_) + cb_abs * std::fabs(bx_);
    const double wy_abs = ca_abs * std::fabs(ay_) + cb_abs * std::fabs(by_);
    const double wz_abs = ca_abs * std::fabs(az_) + cb_abs * std::fabs(bz_);
    const double w2 = wx_ * wx_ + wy_ * wy_ + wz_ * wz_;
    const double w2_err = 7.5e-15 * (wx_abs * wx_abs + wy_abs * wy_abs + wz_abs * wz_abs) + 0x1p-500;
    const double a_err = 2.8e-15 * (aa_ * bb_ + ab_abs * ab_abs) + 0x1p-500;
    return quotient(w2, w2_err, area2_, a_err, out);
  }

 private:
  const Point& r_;
  double ax_, ay_, az_, bx_, by_, bz_;
  double m_, aa_, bb_, ab_, area2_, wx_, wy_, wz_;
};

// A cell's circumscribing sphere (p, q, r, s) the same way: with
// q' = q - p, r' = r - p, s' = s - p, N = |q'|^2 r' x s' + |r'|^2 s' x q'
// + |s'|^2 q' x r' and D = q' . (r' x s'), the centre is p + N / (2D) and
// the squared radius |N|^2 / (4 D^2); k is 27 for |N|^2 and 8 for D.
class CellBall {
 public:
  CellBall(const Point& p, const Point& q, const Point& r, const Point& s) {
    const double qx = q.x() - p.x(), qy = q.y() - p.y(), qz = q.z() - p.z();
    const double rx = r.x() - p.x(), ry = r.y() - p.y(), rz = r.z() - p.z();
    const double sx = s.x() - p.x(), sy = s.y() - p.y(), sz = s.z() - p.z();
    const double m = std::max(
        std::max(std::max(std::max(std::fabs(qx), std::fabs(qy)), std::max(std::fabs(qz), std::fabs(rx))),
                 std::max(std::max(std::fabs(ry), std::fabs(rz)), std::max(std::fabs(sx), std::fabs(sy)))),
        std::fabs(sz));
    in_range_ = m >= 0x1p-50 && m <= 0x1p50;
    const double qq = qx * qx + qy * qy + qz * qz;
    const double rr = rx * rx + ry * ry + rz * rz;
    const double ss = sx * sx + sy * sy + sz * sz;
    // r' x s', s' x q', q' x r' and their absolute forms.
    const double ax = ry * sz - rz * sy, ay = rz * sx - rx * sz, az = rx * sy - ry * sx;
    const double bx = sy * qz - sz * qy, by = sz * qx - sx * qz, bz = sx * qy - sy * qx;
    const double cx = qy * rz - qz * ry, cy = qz * rx - qx * rz, cz = qx * ry - qy * rx;
    const double ax_ = std::fabs(ry * sz) + std::fabs(rz * sy), ay_ = std::fabs(rz * sx) + std::fabs(rx * sz),
                 az_ = std::fabs(rx * sy) + std::fabs(ry * sx);
    const double bx_ = std::fabs(sy * qz) + std::fabs(sz * qy), by_ = std::fabs(sz * qx) + std::fabs(sx * qz),
                 bz_ = std::fabs(sx * qy) + std::fabs(sy * qx);
    const double cx_ = std::fabs(qy * rz) + std::fabs(qz * ry), cy_ = std::fabs(qz * rx) + std::fabs(qx * rz),
                 cz_ = std::fabs(qx * ry) + std::fabs(qy * rx);
    const double nx = qq * ax + rr * bx + ss * cx, ny = qq * ay + rr * by + ss * cy,
                 nz = qq * az + rr * bz + ss * cz;
    const double nx_ = qq * ax_ + rr * bx_ + ss * cx_, ny_ = qq * ay_ + rr * by_ + ss * cy_,
                 nz_ = qq * az_ + rr * bz_ + ss * cz_;
    n2_ = nx * nx + ny * ny + nz * nz;
    n2_abs_ = nx_ * nx_ + ny_ * ny_ + nz_ * nz_;
    d_ = qx * ax + qy * ay + qz * az;
    d_abs_ = std::fabs(qx) * ax_ + std::fabs(qy) * ay_ + std::fabs(qz) * az_;
  }

  // The squared radius, as an interval no wider than a relative 1e-10;
  // false when the bounds give none. Needs the rounding mode upward.
  bool value(Bounds& out) const {
    if (!in_range_) return false;
    const double n2_err = 6.2e-15 * n2_abs_ + 0x1p-500;
    const double d_err = 1.9e-15 * d_abs_ + 0x1p-500;
    return quotient(n2_, n2_err, d_, d_err, out);
  }

 private:
  bool in_range_;
  double n2_, n2_abs_, d_, d_abs_;
};

// A plain array on malloc, so that it can shrink in place once its events
// are compacted into their simplices.
class EventArray {
 public:
  explicit EventArray(std::size_t capacity) : data_(nullptr), size_(0), capacity_(capacity) {
    data_ = static_cast<Event*>(std::malloc(std::max<std::size_t>(capacity, 1) * sizeof(Event)));
    if (!data_) throw std::bad_alloc();
  }
  ~EventArray() { std::free(data_); }
  EventArray(const EventArray&) = delete;
  EventArray& operator=(const EventArray&) = delete;

  void push_back(const Event& e) {
    if (size_ == capacity_) throw std::length_error("more spectrum events than simplices");
    data_[size_++] = e;
  }
  Event& operator[](std::size_t k) { return data_[k]; }
  Event* begin() { return data_; }
  Event* end() { return data_ + size_; }
  std::size_t size() const { return size_; }
  void resize_down(std::size_t n) { size_ = n; }

  // The simplices alone, in order, written over the front of the same
  // memory (the k-th simplex over bytes of event k/2) and the rest given
  // back. The array is empty afterwards.
  Simplex* release_simplices() {
    Simplex* out = reinterpret_cast<Simplex*>(static_cast<void*>(data_));
    for (std::size_t k = 0; k < size_; ++k) {
      const Simplex s = simplex_of(data_[k]);
      std::memcpy(out + k, &s, sizeof s);
    }
    void* shrunk = std::realloc(data_, std::max<std::size_t>(size_, 1) * sizeof(Simplex));
    if (shrunk) out = static_cast<Simplex*>(shrunk);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return out;
  }

 private:
  Event* data_;
  std::size_t size_, capacity_;
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Union-find: a negative entry is a root, minus its set's size.
class UnionFind {
 public:
  explicit UnionFind(std::size_t n) : parent_(n, -1) {}
  void prefetch(std::int32_t a) const { tarnwick::prefetch(&parent_[a]); }
  std::int32_t find(std::int32_t a) {
    while (parent_[a] >= 0) {
      const std::int32_t p = parent_[a];
      if (parent_[p] >= 0) parent_[a] = parent_[p];
      a = p;
    }
    return a;
  }
  bool unite(std::int32_t a, std::int32_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    if (parent_[a] > parent_[b]) std::swap(a, b);
    parent_[a] += parent_[b];
    parent_[b] = a;
    return true;
  }

 private:
  std::vector<std::int32_t> parent_;
};

// A cell's bit in the per-cell bytes (besides its singular facets' four):
// turned interior before the first ordered event.
const std::uint8_t kEarly = 16;

// The events: every finite cell at its squared circumradius, and every
// finite facet that can be singular: Gabriel (its smallest sphere holds
// neither opposite vertex strictly inside), with a value below both of its
// cells'. Each facet is taken from the cell of lower number and compared
// with its cells as the general shape's numbers are (a cell compared
// exactly keeps its exact interval). `singular` gets, per cell, a bit for
// each of its facets that is an event.
//
// The full spectrum takes its intervals from CGAL's interval arithmetic,
// a few units in the last place wide, so that the values it reports for
// events compared with no other are close above them. The critical values
// alone (`only_late`) take them from the faster bounds in doubles, some
// hundred times wider, which only leave more comparisons to exact numbers.
// Then, too, the events certainly below the all_points value are not
// kept: no criterion is asked before it, and what they change is applied
// in bulk, before the first group (level -1). Their cells are marked
// early; facets singular from an early value on are counted in
// `early_singular`; facets of early cells are not singular from then on.
void collect_events(const Mesh& mesh, const Radii& radii, bool only_late, EventArray& events,
                    std::vector<std::uint8_t>& singular, long& early_singular) {
  CGAL::Protect_FPU_rounding<true> upward;
  const std::vector<MeshCell>& cells = mesh.cells;
  const std::size_t n = cells.size();
  // A slot per cell, at its place; infinite cells' slots are dropped below.
  const std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t k = 0; k < n; ++k) {
    const MeshCell& c = cells[k];
    if (k + kAhead < n) {
      for (int i = 0; i < 4; ++i) tarnwick::prefetch(&mesh.points[cells[k + kAhead].vertex[i]]);
    }
    if (mesh.is_infinite(c)) {
      events.push_back(Event{0, kNone});
    } else {
      const Simplex s = cell_simplex(k);
      Bounds b;
      if (!(only_late && CellBall(mesh.point(c, 0), mesh.point(c, 1), mesh.point(c, 2),
                                  mesh.point(c, 3)).value(b))) {
        b = radii.interval(s);
      }
      events.push_back(make_event(b, s));
    }
  }

  singular.assign(n, 0);
  early_singular = 0;
  // Early: certainly below the all_points value. That value is the largest,
  // over the vertices, of the smallest value of their cells, so the same
  // taken over lower ends is at or below it.
  double threshold = -1;
  if (only_late) {
    std::vector<double> lowest(mesh.points.size(), std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < n; ++k) {
      if (events[k].word == kNone) continue;
      for (int i = 0; i < 4; ++i) {
        double& l = lowest[cells[k].vertex[i]];
        l = std::min(l, events[k].lo);
      }
    }
    lowest[mesh.infinite] = -1;
    threshold = *std::max_element(lowest.begin(), lowest.end());
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (events[k].word != kNone && hi_of(events[k]) < threshold) singular[k] = kEarly;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const MeshCell& c = cells[k];
    // A facet of an early cell is interior or regular from the first group
    // on, whatever it was before.
    if (singular[k] & kEarly) continue;
    if (k + kAhead < n) {
      for (int i = 0; i < 4; ++i) {
        const std::size_t later = static_cast<std::size_t>(cells[k + kAhead].neighbor[i]);
        tarnwick::prefetch(&cells[later]);
        tarnwick::prefetch(&events[later]);
      }
    }
    // The neighbours' points, the neighbours themselves having come.
    if (k + kAhead / 2 < n) {
      const MeshCell& soon = cells[k + kAhead / 2];
      for (int i = 0; i < 4; ++i) {
        const MeshCell& o = cells[soon.neighbor[i]];
        for (int v = 0; v < 4; ++v) tarnwick::prefetch(&mesh.points[o.vertex[v]]);
      }
    }
    for (int i = 0; i < 4; ++i) {
      const std::size_t nb = static_cast<std::size_t>(c.neighbor[i]);
      if (nb < k || (singular[nb] & kEarly)) continue;  // the other side's, or early
      const std::int32_t vp = c.vertex[(i + 1) & 3], vq = c.vertex[(i + 2) & 3],
                         vr = c.vertex[(i + 3) & 3];
      if (vp == mesh.infinite || vq == mesh.infinite || vr == mesh.infinite) continue;
      const MeshCell& other = cells[nb];
      const int j = kSlot[slots_of(other.neighbor, static_cast<std::int32_t>(k))];
      const bool finite_c = c.vertex[i] != mesh.infinite;
      const bool finite_n = other.vertex[j] != mesh.infinite;
      const Point &p = mesh.points[vp], &q = mesh.points[vq], &r = mesh.points[vr];
      const FacetBall ball(p, q, r);
      bool gabriel = true;
      for (int side = 0; side < 2 && gabriel; ++side) {
        if (!(side == 0 ? finite_c : finite_n)) continue;
        const Point& d = mesh.points[side == 0 ? c.vertex[i] : other.vertex[j]];
        const int where = ball.side(d);
        gabriel = where > 0 || (where == 0 && !radii.inside(p, q, r, d));
      }
      if (!gabriel) continue;

      const Simplex s = facet_simplex(k, i);
      Bounds own;
      if (!(only_late && ball.value(own))) own = radii.interval(s);
      bool exact_own = false;
      Exact own_exact;
      // Below a cell's value, by the intervals where they tell, else exactly.
      auto below = [&](bool finite, Event& cell) {
        if (!finite) return true;
        if (own.hi < cell.lo) return true;
        if (own.lo >= hi_of(cell)) return false;
        if (!exact_own) {
          own_exact = radii.exact(s);
          own = tight(own_exact);
          exact_own = true;
        }
        const Exact value = radii.exact(simplex_of(cell));
        set_bounds(cell, tight(value));
        return own_exact < value;
      };
      const bool below_c = below(finite_c, events[k]);
      const bool below_n = below(finite_n, events[nb]);
      if (below_c && below_n) {
        // Singular from an early value on: from the first group on, alike.
        if (hi_of(make_event(own, s)) < threshold) {
          ++early_singular;
        } else {
          events.push_back(make_event(own, s));
        }
        singular[k] = static_cast<std::uint8_t>(singular[k] | (1u << i));
        singular[nb] = static_cast<std::uint8_t>(singular[nb] | (1u << j));
      }
    }
  }

  Event* kept = std::remove_if(events.begin(), events.end(), [&](const Event& e) {
    return e.word == kNone || ((e.word & kCellFlag) && (singular[e.word >> 32] & kEarly));
  });
  events.resize_down(static_cast<std::size_t>(kept - events.begin()));
}

// Sorts events by the lower ends of their intervals (all at least +0; a
// double's bits order as it does): a radix sort, three passes of 11 bits
// on the 33 bits below where the smallest and the largest differ, then
// each run equal in those bits sorted on its own.
void sort_by_lower_end(Event* first, std::size_t n) {
  auto by_lo = [](const Event& a, const Event& b) { return a.lo < b.lo; };
  if (n < 4096) {
    std::sort(first, first + n, by_lo);
    return;
  }
  std::uint64_t lo = bits_of(first[0].lo), hi = lo;
  for (std::size_t k = 1; k < n; ++k) {
    lo = std::min(lo, bits_of(first[k].lo));
    hi = std::max(hi, bits_of(first[k].lo));
  }
  if (lo == hi) return;
  int top = 63;
  while (!((lo ^ hi) >> top)) --top;
  const int digit = 11, passes = 3;
  const std::size_t buckets = std::size_t(1) << digit;
  const int low = std::max(0, top + 1 - digit * passes);
  std::vector<std::size_t> count(passes * buckets, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t key = bits_of(first[k].lo) >> low;
    for (int p = 0; p < passes; ++p) ++count[p * buckets + ((key >> (digit * p)) & (buckets - 1))];
  }
  std::vector<Event> other(n);
  Event* from = first;
  Event* to = other.data();
  for (int p = 0; p < passes; ++p) {
    std::size_t* c = &count[p * buckets];
    if (*std::max_element(c, c + buckets) == n) continue;  // one digit for all
    std::size_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::size_t here = c[b];
      c[b] = sum;
      sum += here;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t b = (bits_of(from[k].lo) >> (low + digit * p)) & (buckets - 1);
      to[c[b]++] = from[k];
    }
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
  if (low == 0) return;
  for (std::size_t i = 0; i < n;) {
    const std::uint64_t prefix = bits_of(first[i].lo) >> low;
    std::size_t j = i + 1;
    while (j < n && bits_of(first[j].lo) >> low == prefix) ++j;
    if (j - i > 1) std::sort(first + i, first + j, by_lo);
    i = j;
  }
}

// Orders a cluster of overlapping events exactly and marks where its
// groups of equal values start. Each member's `lo` becomes the value
// reported for its group. Returns the number of groups.
std::size_t resolve_cluster(Event* first, std::size_t m, const Radii& radii,
                            std::vector<bool>& starts, std::size_t offset) {
  bool same_point = true;
  for (std::size_t k = 0; k < m && same_point; ++k) {
    same_point = (first[k].word & (kMaxWidth << 3)) == 0 && first[k].lo == first[0].lo;
  }
  if (same_point) {  // equal doubles, exact already
    starts[offset] = true;
    return 1;
  }
  std::vector<Exact> value;
  value.reserve(m);
  for (std::size_t k = 0; k < m; ++k) {
    value.push_back((first[k].word & (kMaxWidth << 3)) == 0 ? Exact(first[k].lo)
                                                            : radii.exact(simplex_of(first[k])));
  }
  std::vector<std::size_t> order(m);
  for (std::size_t k = 0; k < m; ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&value](std::size_t a, std::size_t b) { return value[a] < value[b]; });
  std::vector<Event> sorted(m);
  std::size_t groups = 0;
  double reported = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t e = order[k];
    if (k == 0 || value[order[k - 1]] < value[e]) {
      starts[offset + k] = true;
      reported = tight(value[e]).hi;
      ++groups;
    }
    sorted[k] = first[e];
    sorted[k].lo = reported;
  }
  std::copy(sorted.begin(), sorted.end(), first);
  return groups;
}

// Sorts the events, exactly within clusters, and marks the first event of
// every group of equal values. Every event's `lo` becomes the value
// reported for its group.
std::size_t group_events(EventArray& events, const Radii& radii, std::vector<bool>& starts) {
  // By lower ends alone: a cluster is every event up to where the lower
  // ends pass all upper ends so far, whatever the order of equal ones.
  sort_by_lower_end(events.begin(), events.size());
  const std::size_t n = events.size();
  starts.assign(n, false);
  std::size_t groups = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    double top = hi_of(events[i]);
    while (j < n && events[j].lo <= top) {
      top = std::max(top, hi_of(events[j]));
      ++j;
    }
    if (j == i + 1) {
      starts[i] = true;
      events[i].lo = top;
      ++groups;
    } else {
      groups += resolve_cluster(&events[i], j - i, radii, starts, i);
    }
    i = j;
  }
  return groups;
}

// The smallest double at or above an exact value; false when it exceeds
// the largest double.
bool round_up(const Exact& v, double& d) {
  d = tight(v).hi;
  if (!std::isfinite(d)) {
    d = std::numeric_limits<double>::max();
    if (Exact(d) < v) return false;
  }
  for (;;) {
    const double below = std::nextafter(d, -std::numeric_limits<double>::infinity());
    if (!(Exact(below) >= v)) return true;
    d = below;
  }
}

// The largest double strictly below an exact value (at least the largest
// double's negative: values here are at least 0).
double largest_below(const Exact& v) {
  double d = tight(v).lo;
  if (!(Exact(d) < v)) d = std::nextafter(d, -std::numeric_limits<double>::infinity());
  for (;;) {
    const double above = std::nextafter(d, std::numeric_limits<double>::infinity());
    if (!std::isfinite(above) || !(Exact(above) < v)) return d;
    d = above;
  }
}

// A cell's group and its number in the order cells turn interior.
struct CellRank {
  std::int32_t group, number;
};

// Per group, the change in the number of finite edges used by a number of
// regular facets other than 0 or 2, added into `delta`. Each edge is
// walked once around its ring of cells (`done` marks, per cell, the edges
// done). The regular facets around an edge are where its ring passes
// between interior and exterior cells: twice the number of runs of
// interior cells, none once all are interior. So the count is 0 or 2 unless
// two runs or more are apart, which only rings whose groups have two
// cyclic minima or more ever reach. Early cells (group -1) only ever
// enter a walk from another cell.
void pinched_edge_changes(const Mesh& mesh, const std::vector<std::int32_t>& group,
                       std::int32_t G, std::vector<std::uint8_t>& done, int* delta) {
  const std::vector<MeshCell>& cells = mesh.cells;
  done.assign(cells.size(), 0);
  std::vector<std::int32_t> ring;
  ring.reserve(64);
  std::vector<std::pair<std::int32_t, std::int32_t> > entering;
  std::vector<char> in;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // A ring of early cells alone is interior from the first group on.
    if (group[k] < 0) continue;
    for (int e = 0; e < 6; ++e) {
      if (done[k] & (1u << e)) continue;
      const MeshCell& c = cells[k];
      const std::int32_t u = c.vertex[kEdgeEnds[e][0]], w = c.vertex[kEdgeEnds[e][1]];
      if (u == mesh.infinite || w == mesh.infinite) continue;
      // The other two vertices: x is shared with the next cell, which lies
      // across the facet opposite `cross`.
      int others[2], o = 0;
      for (int v = 0; v < 4; ++v) {
        if (v != kEdgeEnds[e][0] && v != kEdgeEnds[e][1]) others[o++] = v;
      }
      std::int32_t x = c.vertex[others[0]];
      int cross = others[1];
      std::size_t cur = k;
      ring.clear();
      ring.push_back(group[k]);
      done[k] = static_cast<std::uint8_t>(done[k] | (1u << e));
      for (;;) {
        const std::size_t next = static_cast<std::size_t>(cells[cur].neighbor[cross]);
        if (next == k) break;
        const MeshCell& n = cells[next];
        ring.push_back(group[next]);
        const int m = kSlot[slots_of(n.neighbor, static_cast<std::int32_t>(cur))];
        const int edge = kEdgeOfSlots[slots_of(n.vertex, u) | slots_of(n.vertex, w)];
        done[next] = static_cast<std::uint8_t>(done[next] | (1u << edge));
        cross = kSlot[slots_of(n.vertex, x)];
        x = n.vertex[m];
        cur = next;
      }
      const std::size_t len = ring.size();
      int minima = 0;
      for (std::size_t a = 0; a < len && minima < 2; ++a) {
        // A run of equal groups, counted where it starts, that is below
        // the groups on both sides of it.
        const std::int32_t g = ring[a];
        const std::int32_t before = ring[a == 0 ? len - 1 : a - 1];
        if (before == g) continue;
        std::size_t b = a;
        for (;;) {
          const std::size_t after = b + 1 == len ? 0 : b + 1;
          if (ring[after] != g || after == a) break;
          b = after;
        }
        if (before > g && ring[b + 1 == len ? 0 : b + 1] > g) ++minima;
      }
      if (minima < 2) continue;
      // The runs of interior cells as the groups pass: a cell between two
      // interior ones joins their runs, one between exterior ones starts one.
      entering.clear();
      for (std::size_t a = 0; a < len; ++a) {
        entering.push_back(std::make_pair(ring[a], static_cast<std::int32_t>(a)));
      }
      // Rings are mostly short: insertion for them.
      if (len > 32) std::sort(entering.begin(), entering.end());
      for (std::size_t a = 1; a < len && len <= 32; ++a) {
        const std::pair<std::int32_t, std::int32_t> v = entering[a];
        std::size_t b = a;
        for (; b > 0 && v < entering[b - 1]; --b) entering[b] = entering[b - 1];
        entering[b] = v;
      }
      in.assign(len, 0);
      int runs = 0;
      std::size_t joined = 0;
      bool bad = false;
      for (std::size_t a = 0; a < len;) {
        const std::int32_t g = entering[a].first;
        if (g >= G) break;  // never interior
        for (; a < len && entering[a].first == g; ++a) {
          const std::size_t at = static_cast<std::size_t>(entering[a].second);
          const bool left = in[at == 0 ? len - 1 : at - 1] != 0;
          const bool right = in[at + 1 == len ? 0 : at + 1] != 0;
          runs += (!left && !right) - (left && right);
          in[at] = 1;
          ++joined;
        }
        const bool now = runs >= 2 && joined < len;
        if (now != bad) {
          delta[g] += now ? 1 : -1;
          bad = now;
        }
      }
    }
  }
}

// Where the per-group states go: the full spectrum's vectors, or, for the
// critical values alone, what the criteria need (the counts of singular
// triangles and pinched edges summed, and two bits per group). Changes can
// come at level -1, before the first group: what was applied in bulk.
class States {
 public:
  States(std::int32_t groups, bool full) : full_(full), groups_(groups) {}

  bool full() const { return full_; }
  void begin_values() {
    if (full_) alpha_ = Rcpp::NumericVector(groups_);
  }
  void set_alpha(std::int32_t g, double a) {
    if (full_) alpha_[g] = a;
  }
  void begin_states() {
    if (full_) {
      singular_ = Rcpp::IntegerVector(groups_);
      pinched_edges_ = Rcpp::IntegerVector(groups_);
      solids_ = Rcpp::IntegerVector(groups_);
      cavities_ = Rcpp::IntegerVector(groups_);
    } else {
      defects_.assign(groups_ + 1, 0);
      bits_.assign(groups_, 0);
    }
  }
  // Indexed by level; level -1 only when some events were applied in bulk,
  // which the full spectrum never has.
  int* singular_delta() { return full_ ? INTEGER(singular_) : defects_.data() + 1; }
  int* pinched_edges_delta() { return full_ ? INTEGER(pinched_edges_) : defects_.data() + 1; }
  void sum_deltas() {
    if (full_) {
      for (std::int32_t g = 1; g < groups_; ++g) singular_[g] += singular_[g - 1];
      for (std::int32_t g = 1; g < groups_; ++g) pinched_edges_[g] += pinched_edges_[g - 1];
    } else {
      for (std::int32_t g = 1; g <= groups_; ++g) defects_[g] += defects_[g - 1];
    }
  }
  void set_solids(std::int32_t g, long n) {
    if (full_) {
      solids_[g] = static_cast<int>(n);
    } else if (n == 1) {
      bits_[g] = static_cast<std::uint8_t>(bits_[g] | kOneSolid);
    }
  }
  void set_cavities(std::int32_t g, long n) {
    if (full_) {
      cavities_[g] = static_cast<int>(n);
    } else if (n == 0) {
      bits_[g] = static_cast<std::uint8_t>(bits_[g] | kNoCavity);
    }
  }

  bool one_piece(std::int32_t g) const {
    return full_ ? solids_[g] == 1 : (bits_[g] & kOneSolid) != 0;
  }
  bool closed(std::int32_t g) const {
    if (full_) return singular_[g] == 0 && pinched_edges_[g] == 0 && cavities_[g] == 0;
    return defects_[g + 1] == 0 && (bits_[g] & kNoCavity) != 0;
  }
  // One solid whose boundary has neither singular triangles nor pinched
  // edges; cavities allowed.
  bool outer(std::int32_t g) const {
    if (full_) return singular_[g] == 0 && pinched_edges_[g] == 0 && solids_[g] == 1;
    return defects_[g + 1] == 0 && (bits_[g] & kOneSolid) != 0;
  }

  Rcpp::NumericVector& alpha() { return alpha_; }
  const Rcpp::IntegerVector& solids() const { return solids_; }
  const Rcpp::IntegerVector& cavities() const { return cavities_; }
  const Rcpp::IntegerVector& singular() const { return singular_; }
  const Rcpp::IntegerVector& pinched_edges() const { return pinched_edges_; }

 private:
  static const std::uint8_t kOneSolid = 1, kNoCavity = 2;
  bool full_;
  std::int32_t groups_;
  Rcpp::NumericVector alpha_;
  Rcpp::IntegerVector singular_, pinched_edges_, solids_, cavities_;
  std::vector<int> defects_;
  std::vector<std::uint8_t> bits_;
};

// The triangulation of the points, copied, or its dimension when it is
// not 3-D. CGAL's own is gone when this returns.
int triangulate(const Rcpp::NumericMatrix& points, Mesh& mesh) {
  std::vector<std::int32_t> last;
  {
    const tarnwick::PointColumns columns = tarnwick::intake_points(points);
    Rcpp::checkUserInterrupt();
    tarnwick::Delaunay dt(columns.begin(), columns.end());
    Rcpp::checkUserInterrupt();
    if (dt.dimension() != 3) return dt.dimension();
    tarnwick::number_cells(dt);
    tarnwick::spectrum::copy_mesh(dt, mesh, last);
  }
  tarnwick::spectrum::order_cells(mesh, last);
  return 3;
}

}  // namespace

Rcpp::List alpha_spectrum(Rcpp::NumericMatrix points, bool spectrum) {
  Mesh mesh;
  const int dimension = triangulate(points, mesh);
  if (dimension != 3) return Rcpp::List::create(Rcpp::Named("dimension") = dimension);
  Rcpp::checkUserInterrupt();
  const std::vector<MeshCell>& cells = mesh.cells;
  const std::size_t n_cells = cells.size(), n_finite = mesh.finite_cells;

  const Radii radii(mesh);
  // A cell and at most two finite facets per cell.
  if (n_cells >= (std::size_t(1) << 31)) throw std::length_error("too many cells for the alpha spectrum");
  EventArray events(3 * n_cells);
  std::vector<std::uint8_t> cell_bits;  // singular facets and early, then edges done
  long early_singular = 0;
  collect_events(mesh, radii, !spectrum, events, cell_bits, early_singular);
  Rcpp::checkUserInterrupt();

  std::vector<bool> starts;
  const std::size_t n_groups = group_events(events, radii, starts);
  if (n_groups >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("too many values in the alpha spectrum for R's vectors");
  }
  const std::int32_t G = static_cast<std::int32_t>(n_groups);
  const std::size_t n_events = events.size();
  Rcpp::checkUserInterrupt();

  // Each cell's group and number: early cells first, at level -1, in the
  // order of their places; then the others as they turn interior. A cell
  // that never does (an infinite one) has group G and number n_finite,
  // which also stands for the outside in the passes below.
  States states(G, spectrum);
  states.begin_values();
  std::vector<CellRank> rank(n_cells, CellRank{G, static_cast<std::int32_t>(n_finite)});
  std::int32_t n_early = 0;
  for (std::size_t k = 0; k < n_cells; ++k) {
    if (cell_bits[k] & kEarly) rank[k] = CellRank{-1, n_early++};
  }
  {
    std::int32_t g = -1, number = n_early;
    for (std::size_t k = 0; k < n_events; ++k) {
      if (k + kAhead < n_events) tarnwick::prefetch(&rank[events[k + kAhead].word >> 32]);
      const Event& e = events[k];
      if (starts[k]) states.set_alpha(++g, e.lo);
      if (e.word & kCellFlag) rank[e.word >> 32] = CellRank{g, number++};
    }
  }
  const std::unique_ptr<Simplex, FreeDeleter> order_owner(events.release_simplices());
  const Simplex* order = order_owner.get();
  states.begin_states();

  // The neighbours of each finite cell by number, in the order of its
  // facets; the top bit flags a facet that is a singular event.
  const std::uint32_t kSingularFlag = 0x80000000u;
  std::vector<std::uint32_t> rows(4 * n_finite);
  for (std::size_t k = 0; k < n_cells; ++k) {
    if (k + kAhead < n_cells) {
      const std::size_t later = static_cast<std::size_t>(rank[k + kAhead].number);
      if (later < n_finite) tarnwick::prefetch(&rows[4 * later]);
      for (int i = 0; i < 4; ++i) tarnwick::prefetch(&rank[cells[k + kAhead].neighbor[i]]);
    }
    if (mesh.is_infinite(cells[k])) continue;
    std::uint32_t* row = &rows[4 * static_cast<std::size_t>(rank[k].number)];
    for (int i = 0; i < 4; ++i) {
      row[i] = static_cast<std::uint32_t>(rank[cells[k].neighbor[i]].number) |
               (((cell_bits[k] >> i) & 1u) ? kSingularFlag : 0u);
    }
  }
  Rcpp::checkUserInterrupt();

  // Each cell's group alone for the walks below (half the bytes).
  std::vector<std::int32_t> group(n_cells);
  for (std::size_t k = 0; k < n_cells; ++k) group[k] = rank[k].group;
  std::vector<CellRank>().swap(rank);

  pinched_edge_changes(mesh, group, G, cell_bits, states.pinched_edges_delta());
  std::vector<std::uint8_t>().swap(cell_bits);
  Rcpp::checkUserInterrupt();

  // all_points: every vertex in an interior cell.
  std::int32_t g_all = 0;
  {
    std::vector<std::int32_t> vertex_group(mesh.points.size(), G);
    for (std::size_t k = 0; k < n_cells; ++k) {
      const std::int32_t g = group[k];
      if (g == G) continue;
      for (int i = 0; i < 4; ++i) {
        std::int32_t& vg = vertex_group[cells[k].vertex[i]];
        if (g < vg) vg = g;
      }
    }
    for (std::size_t v = 0; v < vertex_group.size(); ++v) {
      if (static_cast<std::int32_t>(v) != mesh.infinite && vertex_group[v] > g_all) {
        g_all = vertex_group[v];
      }
    }
  }
  std::vector<std::int32_t>().swap(group);

  // The union-find entries of the neighbours of the cell a few ahead
  // (`step` 1 forward, -1 backward).
  auto prefetch_row = [&rows, n_finite](const UnionFind& pieces, std::int32_t c, int step) {
    const std::int64_t later = c + step * static_cast<std::int64_t>(kAhead);
    if (later < 0 || later >= static_cast<std::int64_t>(n_finite)) return;
    const std::uint32_t* row = &rows[4 * static_cast<std::size_t>(later)];
    for (int i = 0; i < 4; ++i) pieces.prefetch(static_cast<std::int32_t>(row[i] & ~kSingularFlag));
  };

  // The groups in order: events [k, k_end) of `order`, cells numbered
  // [first, end). Forward: solid pieces (interior cells joined through
  // facets), and singular facets, each from its own group until the first
  // of its cells turns interior.
  {
    UnionFind pieces(n_finite);
    int* singular = states.singular_delta();
    long count = 0;
    // The cells numbered [first, end) turn interior at level g.
    auto enter = [&](std::int32_t first, std::int32_t end, std::int32_t g) {
      for (std::int32_t c = first; c < end; ++c) {
        ++count;
        prefetch_row(pieces, c, 1);
        const std::uint32_t* row = &rows[4 * static_cast<std::size_t>(c)];
        for (int i = 0; i < 4; ++i) {
          const std::int32_t nb = static_cast<std::int32_t>(row[i] & ~kSingularFlag);
          if (nb < end && pieces.unite(c, nb)) --count;
          if ((row[i] & kSingularFlag) && (nb >= end || (nb >= first && nb > c))) --singular[g];
        }
      }
    };
    // Level -1: the early cells (none with singular facets) and the facets
    // singular from an early value on.
    enter(0, n_early, -1);
    if (early_singular > 0) singular[-1] += static_cast<int>(early_singular);
    std::int32_t first = n_early;
    std::size_t k = 0;
    for (std::int32_t g = 0; g < G; ++g) {
      std::size_t k_end = k + 1;
      while (k_end < n_events && !starts[k_end]) ++k_end;
      std::int32_t end = first;
      for (std::size_t h = k; h < k_end; ++h) {
        if (is_cell(order[h])) {
          ++end;
        } else {
          ++singular[g];
        }
      }
      enter(first, end, g);
      states.set_solids(g, count);
      first = end;
      k = k_end;
    }
  }
  states.sum_deltas();

  // Backward: pieces of the complement (cells not yet interior, the
  // outside being one), more than one being a cavity.
  {
    UnionFind pieces(n_finite + 1);
    long complement = 1;
    std::int32_t end = static_cast<std::int32_t>(n_finite);
    std::size_t k = n_events;
    // The critical values ask for no group below g_all.
    const std::int32_t lowest = states.full() ? 0 : g_all;
    for (std::int32_t g = G - 1; g >= lowest; --g) {
      states.set_cavities(g, complement - 1);
      std::size_t k_begin = k - 1;
      while (!starts[k_begin]) --k_begin;
      std::int32_t first = end;
      for (std::size_t h = k_begin; h < k; ++h) first -= is_cell(order[h]) ? 1 : 0;
      for (std::int32_t c = first; c < end; ++c) {
        ++complement;
        prefetch_row(pieces, c, -1);
        const std::uint32_t* row = &rows[4 * static_cast<std::size_t>(c)];
        for (int i = 0; i < 4; ++i) {
          const std::int32_t nb = static_cast<std::int32_t>(row[i] & ~kSingularFlag);
          if (nb >= first && pieces.unite(c, nb)) --complement;
        }
      }
      end = first;
      k = k_begin;
    }
  }
  std::vector<std::uint32_t>().swap(rows);
  Rcpp::checkUserInterrupt();

  // The exact value of a group, that of its first event; the criteria ask
  // for groups mostly in increasing order, so the search goes on from the
  // last one asked.
  std::int32_t seen_group = -1;
  std::size_t seen_at = 0;
  auto group_value = [&](std::int32_t g) {
    if (g < seen_group) {
      seen_group = -1;
      seen_at = 0;
    }
    for (std::size_t k = seen_group < 0 ? 0 : seen_at + 1; seen_group < g; ++k) {
      if (starts[k]) {
        ++seen_group;
        seen_at = k;
      }
    }
    return radii.exact(order[seen_at]);
  };

  // The smallest double at which a criterion holds: the first group where
  // it holds, rounded up; if the rounding reaches later groups too, the
  // state there decides. NA when no double reaches a group where it holds
  // (values above the largest double). Attribute `upper`: the largest
  // double that still gives that state (below the next group's value; the
  // largest double after the last group), so that any double from the
  // value to it reproduces the state.
  auto first_double = [&](std::int32_t from, auto holds) -> Rcpp::NumericVector {
    for (std::int32_t g = from; g < G;) {
      if (!holds(g)) {
        ++g;
        continue;
      }
      double d;
      if (!round_up(group_value(g), d)) break;
      std::int32_t last = g;
      while (last + 1 < G && !(Exact(d) < group_value(last + 1))) ++last;
      if (last == g || holds(last)) {
        Rcpp::NumericVector r = Rcpp::NumericVector::create(d);
        r.attr("index") = last + 1;
        r.attr("upper") = last + 1 < G ? largest_below(group_value(last + 1))
                                       : std::numeric_limits<double>::max();
        return r;
      }
      g = last + 1;
    }
    return Rcpp::NumericVector::create(NA_REAL);
  };
  const Rcpp::NumericVector all_points = first_double(g_all, [](std::int32_t) { return true; });
  const Rcpp::NumericVector one_piece =
      first_double(g_all, [&](std::int32_t g) { return states.one_piece(g); });
  const Rcpp::NumericVector closed =
      first_double(g_all, [&](std::int32_t g) { return states.closed(g); });
  const Rcpp::NumericVector outer =
      first_double(g_all, [&](std::int32_t g) { return states.outer(g); });

  if (!states.full()) {
    // Groups were counted from the first ordered one: no indices.
    auto value = [](const Rcpp::NumericVector& v) {
      Rcpp::NumericVector r = Rcpp::NumericVector::create(v[0]);
      if (v.hasAttribute("upper")) r.attr("upper") = v.attr("upper");
      return r;
    };
    return Rcpp::List::create(Rcpp::Named("dimension") = 3,
                              Rcpp::Named("all_points") = value(all_points),
                              Rcpp::Named("one_piece") = value(one_piece),
                              Rcpp::Named("closed") = value(closed),
                              Rcpp::Named("outer") = value(outer));
  }
  // The critical values are exact roundings: the spectrum lists them so.
  for (const Rcpp::NumericVector& v : {all_points, one_piece, closed, outer}) {
    if (!Rcpp::NumericVector::is_na(v[0])) {
      states.alpha()[Rcpp::as<int>(v.attr("index")) - 1] = v[0];
    }
  }
  return Rcpp::List::create(
      Rcpp::Named("dimension") = 3, Rcpp::Named("alpha") = states.alpha(),
      Rcpp::Named("solids") = states.solids(), Rcpp::Named("cavities") = states.cavities(),
      Rcpp::Named("singular") = states.singular(),
      Rcpp::Named("pinched_edges") = states.pinched_edges(),
      Rcpp::Named("all_points_index") = g_all + 1, Rcpp::Named("all_points") = all_points,
      Rcpp::Named("one_piece") = one_piece, Rcpp::Named("closed") = closed,
      Rcpp::Named("outer") = outer);
}
