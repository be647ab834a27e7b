// Ctrl-C in long loops. Rcpp's check runs R's inside R_ToplevelExec and
// throws when an interrupt is pending, so everything the loop holds in C++
// objects is released on the way out; the routine's entry then hands the
// interrupt to R. Checking costs a call into R, so it happens once per
// block of work, not per iteration.
#ifndef TARNWICK_GEOMETRY_INTERRUPTS_H
#define TARNWICK_GEOMETRY_INTERRUPTS_H

#include <Rcpp.h>

#include <cstddef>

class InterruptCheck {
 public:
  // About a millisecond of the simplest loops here.
  explicit InterruptCheck(std::size_t block = std::size_t(1) << 20) : block_(block), done_(0) {}

  // `work` more units done: checks once the block is full.
  void operator()(std::size_t work = 1) {
    done_ += work;
    if (done_ >= block_) {
      done_ = 0;
      Rcpp::checkUserInterrupt();
    }
  }

 private:
  std::size_t block_;
  std::size_t done_;
};

#endif
