// Ctrl-C in long computations. Rcpp's check runs R's inside R_ToplevelExec
// and throws when an interrupt is pending, so everything the computation
// holds in C++ objects is released on the way out; the routine's entry then
// hands the interrupt to R. R's own check would longjmp over the C++ frames
// and skip their destructors. Only the R thread may call these.
#ifndef TARNWICK_INTERRUPT_H
#define TARNWICK_INTERRUPT_H

#include <Rcpp.h>

#include <cstddef>

namespace tarnwick {

// Between the phases of a computation (hull.h takes it as its check).
inline void check_interrupt() { Rcpp::checkUserInterrupt(); }

}  // namespace tarnwick

// In long loops: checking costs a call into R, so it happens once per
// block of work, not per iteration.
class InterruptCheck {
 public:
  // About a millisecond of the simplest loops here.
  explicit InterruptCheck(std::size_t block = std::size_t(1) << 20) : block_(block), done_(0) {}

  // `work` more units done: checks once the block is full.
  void operator()(std::size_t work = 1) {
    done_ += work;
    if (done_ >= block_) {
      done_ = 0;
      tarnwick::check_interrupt();
    }
  }

 private:
  std::size_t block_;
  std::size_t done_;
};

#endif
