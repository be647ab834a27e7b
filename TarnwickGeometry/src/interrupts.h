// Ctrl-C in long loops. Rcpp's check runs R's inside R_ToplevelExec and
// throws when an interrupt is pending, so everything the loop holds in C++
// objects is released on the way out; the routine's entry then hands the
// interrupt to R. Checking costs a call into R, so it happens once per
// block of work, not per iteration.
#ifndef TARNWICK_GEOMETRY_INTERRUPTS_H
#define TARNWICK_GEOMETRY_INTERRUPTS_H

#include <Rcpp.h>

#include <csignal>
#include <cstddef>

#include "file_io.h"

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

// A file written from the R thread checks for Ctrl-C once per megabyte
// written. `interrupt_after` > 0 is the tests' hook (the internal option
// tarnwick.interrupt_write_after, read in R/paths.R): the write of that
// number is followed by an interrupt, as a user's Ctrl-C would send it, so
// that what an interrupted write leaves behind can be tested at any point.
inline void check_writes(tarnwick::files::AtomicFile& out, double interrupt_after) {
  double calls = 0, checked = 0;
  tarnwick::files::AtomicFile* file = &out;
  out.on_write([file, interrupt_after, calls, checked]() mutable {
    calls += 1;
    if (calls == interrupt_after) std::raise(SIGINT);
    if (calls == interrupt_after || file->written() - checked >= 1048576.0) {
      checked = file->written();
      Rcpp::checkUserInterrupt();
    }
  });
}

#endif
