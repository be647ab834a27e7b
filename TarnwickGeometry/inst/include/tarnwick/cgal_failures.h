// CGAL's failure functions, supplied here instead of CGAL's own.
//
// CGAL's versions can abort, exit or write to std::cerr depending on a
// run-time setting. Inside R none of that is acceptable: a failed CGAL check
// must become an exception, which the call entry turns into an R error. The
// default CGAL behaviour is to throw too, so results do not change; only the
// unreachable abort/exit/cerr paths are gone from the library.
//
// Must be included before any other CGAL header.
#ifndef TARNWICK_CGAL_FAILURES_H
#define TARNWICK_CGAL_FAILURES_H

#ifdef CGAL_ASSERTIONS_H
#error "cgal_failures.h must come before every CGAL header"
#endif

// Keeps CGAL from compiling its own definitions.
#define CGAL_ASSERTIONS_IMPL_H

#include <CGAL/assertions.h>
#include <CGAL/exceptions.h>

namespace CGAL {

inline void assertion_fail(const char* expr, const char* file, int line, const char* msg) {
  throw Assertion_exception("CGAL", expr, file, line, msg);
}

inline void precondition_fail(const char* expr, const char* file, int line, const char* msg) {
  throw Precondition_exception("CGAL", expr, file, line, msg);
}

inline void postcondition_fail(const char* expr, const char* file, int line, const char* msg) {
  throw Postcondition_exception("CGAL", expr, file, line, msg);
}

// CGAL's warnings are advisory; carrying on is its default too.
inline void warning_fail(const char*, const char*, int, const char*) {}

}  // namespace CGAL

#endif
