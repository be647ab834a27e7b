// Ctrl-C while a file is written from the R thread.
#ifndef TARNWICK_CHECKED_WRITES_H
#define TARNWICK_CHECKED_WRITES_H

#include <csignal>

#include "file_io.h"
#include "tarnwick/interrupt.h"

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
      tarnwick::check_interrupt();
    }
  });
}

#endif
