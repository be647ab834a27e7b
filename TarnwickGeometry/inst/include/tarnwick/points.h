// The input points as CGAL sees them: the columns of a point matrix read in
// place. Pure C++ and CGAL, no R.
#ifndef TARNWICK_POINTS_H
#define TARNWICK_POINTS_H

#include <cstddef>
#include <iterator>

#include "alpha_shape.h"

namespace tarnwick {

// The columns of a point matrix (x, y, z in its first three rows; rows
// beyond are ignored), read in place: CGAL's range insertion copies the
// points anyway, so a copy of our own would only add to the peak.
class PointColumns {
 public:
  PointColumns(const double* data, std::size_t nrow, std::size_t n)
      : data_(data), nrow_(nrow), n_(n) {}

  std::size_t size() const { return n_; }
  std::size_t nrow() const { return nrow_; }
  const double* data() const { return data_; }
  const double* column(std::size_t j) const { return data_ + j * nrow_; }
  Point point(std::size_t j) const {
    const double* c = column(j);
    return Point(c[0], c[1], c[2]);
  }

  // The points in column order, made on the fly.
  class iterator {
   public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef Point value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const Point* pointer;
    typedef Point reference;

    iterator(const PointColumns* cols, std::size_t j) : cols_(cols), j_(j) {}
    Point operator*() const { return cols_->point(j_); }
    Point operator[](difference_type k) const { return cols_->point(j_ + k); }
    iterator& operator++() { ++j_; return *this; }
    iterator operator++(int) { iterator t = *this; ++j_; return t; }
    iterator& operator--() { --j_; return *this; }
    iterator operator--(int) { iterator t = *this; --j_; return t; }
    iterator& operator+=(difference_type k) { j_ += k; return *this; }
    iterator& operator-=(difference_type k) { j_ -= k; return *this; }
    iterator operator+(difference_type k) const { return iterator(cols_, j_ + k); }
    iterator operator-(difference_type k) const { return iterator(cols_, j_ - k); }
    difference_type operator-(const iterator& o) const {
      return static_cast<difference_type>(j_) - static_cast<difference_type>(o.j_);
    }
    bool operator==(const iterator& o) const { return j_ == o.j_; }
    bool operator!=(const iterator& o) const { return j_ != o.j_; }
    bool operator<(const iterator& o) const { return j_ < o.j_; }
    bool operator>(const iterator& o) const { return j_ > o.j_; }
    bool operator<=(const iterator& o) const { return j_ <= o.j_; }
    bool operator>=(const iterator& o) const { return j_ >= o.j_; }

   private:
    const PointColumns* cols_;
    std::size_t j_;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, n_); }

 private:
  const double* data_;
  std::size_t nrow_;
  std::size_t n_;
};

}  // namespace tarnwick

#endif
