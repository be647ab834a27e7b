// Tolerant point -> label map used to carry each input row's label onto the
// corners of the boundary triangles.
//
// Pure C++: no R and no CGAL types, so it can be compiled on its own (the
// tests do that through Rcpp::sourceCpp). Any point type with x(), y(), z()
// accessors returning double works.
#ifndef TARNWICK_LABEL_MAP_H
#define TARNWICK_LABEL_MAP_H

#include <cmath>
#include <limits>
#include <map>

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

template <class P>
class LabelMap {
 public:
  typedef std::map<P, double, Point3Comparator> Map;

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

  const Map& entries() const { return map_; }
  std::size_t size() const { return map_.size(); }

 private:
  Map map_;
};

}  // namespace tarnwick

#endif
