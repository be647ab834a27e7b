// How native code raises R warnings.
#ifndef TARNWICK_WARNING_H
#define TARNWICK_WARNING_H

#include <Rcpp.h>

#include <cstdio>
#include <string>

namespace tarnwick {

namespace detail {
inline SEXP raise_warning(void* buffer) {
  Rf_warning("%s", static_cast<const char*>(buffer));
  return R_NilValue;
}
}  // namespace detail

// printf-style text, cut to what fits an 8192-byte buffer, handed to R as a
// literal string (percent signs in it are not interpreted again). The call
// goes through R's unwind protection: with options(warn = 2) R turns the
// warning into an error and jumps, and the jump must become a C++ exception
// so that every object of the computation is released on the way out.
template <typename... Args>
void warning(const char* fmt, Args&&... args) {
  const std::string text = tfm::format(fmt, std::forward<Args>(args)...);
  char buffer[8192];
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  Rcpp::unwindProtect(&detail::raise_warning, buffer);
}

}  // namespace tarnwick

#endif
