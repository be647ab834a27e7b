// Points read a chunk at a time, from an R matrix or from a point file
// (PLY, binary or ASCII, and .xyz / .csv text), so that clouds larger than
// memory can be split and stored tile by tile. Each point comes with its
// label: the property named by the caller, else its number in the source
// (1-based). Errors are exceptions whose message says what is wrong where.
#ifndef TARNWICK_POINT_SOURCE_H
#define TARNWICK_POINT_SOURCE_H

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"

namespace tarnwick {
namespace files {

class PointSource {
 public:
  virtual ~PointSource() {}
  // Up to `max` points: x, y, z into xyz[3 k ..], the label into label[k];
  // returns how many (0 at the end). Every coordinate read is finite.
  virtual std::size_t read(std::size_t max, double* xyz, double* label) = 0;
  // Back to the first point.
  virtual void rewind() = 0;
  // The number of points when the source says so up front, else -1.
  virtual double announced() const { return -1.0; }
  // Points read so far (the number of the next point, from 0).
  double done() const { return done_; }
  // A source in memory: its 3 x n coordinates and labels (NA past nlab),
  // read in place; nullptr for a file.
  virtual const double* xyz() const { return nullptr; }
  virtual const double* labels(std::size_t& nlab) const {
    nlab = 0;
    return nullptr;
  }

 protected:
  double done_ = 0.0;
};

// A 3 x n matrix in memory, with a label per column (NA past the end).
std::unique_ptr<PointSource> matrix_source(const double* xyz, std::size_t n, const double* labels,
                                           std::size_t nlab);

// A point file; `label` names the vertex property (or column) that holds
// the labels, empty for the points' numbers.
std::unique_ptr<PointSource> file_source(const std::string& path, const std::string& label);

// Point `point` (from 0) must have finite coordinates.
void not_finite(const double* c, double point);
inline void check_point(const double* c, double point) {
  if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) not_finite(c, point);
}

}  // namespace files
}  // namespace tarnwick

#endif
