// Arguments of the .Call routines, read without coercion. The R functions
// check and convert every argument first (R/checks.R), so what arrives here
// has exactly the types they pass; anything else is refused with a message
// instead of being converted on the way in: Rcpp's conversions truncate a
// fractional index, turn a string into NA, or raise an R warning that
// options(warn = 2) makes a jump over the C++ frames.
#ifndef TARNWICK_GEOMETRY_ARGUMENTS_H
#define TARNWICK_GEOMETRY_ARGUMENTS_H

#include <Rcpp.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace arguments {

inline void refuse(const char* name, const char* what) {
  throw std::invalid_argument(tfm::format("`%s` must be %s", name, what));
}

inline bool flag(SEXP x, const char* name) {
  if (TYPEOF(x) != LGLSXP || XLENGTH(x) != 1 || LOGICAL(x)[0] == NA_LOGICAL) {
    refuse(name, "TRUE or FALSE");
  }
  return LOGICAL(x)[0] != 0;
}

// A single double that is a number (finiteness and sign are the routine's
// to check, with its own message).
inline double number(SEXP x, const char* name) {
  if (TYPEOF(x) != REALSXP || XLENGTH(x) != 1 || std::isnan(REAL(x)[0])) {
    refuse(name, "a single number (double)");
  }
  return REAL(x)[0];
}

// A single whole number in [lo, hi], as an integer or a double.
inline int count(SEXP x, const char* name, int lo, int hi) {
  double v = NA_REAL;
  if (XLENGTH(x) == 1 && TYPEOF(x) == INTSXP && INTEGER(x)[0] != NA_INTEGER) v = INTEGER(x)[0];
  if (XLENGTH(x) == 1 && TYPEOF(x) == REALSXP) v = REAL(x)[0];
  if (!(v >= lo && v <= hi && v == std::floor(v))) {
    throw std::invalid_argument(
        tfm::format("`%s` must be a single whole number from %d to %d", name, lo, hi));
  }
  return static_cast<int>(v);
}

inline SEXP doubles(SEXP x, const char* name) {
  if (TYPEOF(x) != REALSXP) refuse(name, "a double vector");
  return x;
}

inline SEXP integers(SEXP x, const char* name) {
  if (TYPEOF(x) != INTSXP) refuse(name, "an integer vector");
  return x;
}

// A double matrix with `rows` rows.
inline Rcpp::NumericMatrix matrix(SEXP x, const char* name, int rows = 3) {
  if (TYPEOF(x) != REALSXP || !Rf_isMatrix(x) || Rf_nrows(x) != rows) {
    throw std::invalid_argument(
        tfm::format("`%s` must be a double matrix with %d rows", name, rows));
  }
  return Rcpp::NumericMatrix(x);
}

// A single string, not NA, in the session's native encoding (as file
// functions take it); `empty` allows "".
inline std::string text(SEXP x, const char* name, bool empty = false) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) != 1 || STRING_ELT(x, 0) == NA_STRING ||
      (!empty && CHAR(STRING_ELT(x, 0))[0] == '\0')) {
    refuse(name, "a single file path");
  }
  return Rf_translateChar(STRING_ELT(x, 0));
}

// Several paths, none NA or empty.
inline std::vector<std::string> texts(SEXP x, const char* name) {
  if (TYPEOF(x) != STRSXP) refuse(name, "a character vector of file paths");
  std::vector<std::string> out(static_cast<std::size_t>(XLENGTH(x)));
  for (R_xlen_t j = 0; j < XLENGTH(x); ++j) {
    if (STRING_ELT(x, j) == NA_STRING || CHAR(STRING_ELT(x, j))[0] == '\0') {
      refuse(name, "a character vector of file paths, none NA or empty");
    }
    out[static_cast<std::size_t>(j)] = Rf_translateChar(STRING_ELT(x, j));
  }
  return out;
}

// Lines of text (header comments), none NA, in UTF-8.
inline std::vector<std::string> lines(SEXP x, const char* name) {
  if (TYPEOF(x) != STRSXP) refuse(name, "a character vector");
  std::vector<std::string> out;
  for (R_xlen_t j = 0; j < XLENGTH(x); ++j) {
    if (STRING_ELT(x, j) == NA_STRING) refuse(name, "a character vector without NA");
    out.push_back(Rf_translateCharUTF8(STRING_ELT(x, j)));
  }
  return out;
}

// A double vector of exactly `n` values.
inline const double* doubles_of(SEXP x, const char* name, R_xlen_t n) {
  if (TYPEOF(x) != REALSXP || XLENGTH(x) != n) {
    throw std::invalid_argument(tfm::format("`%s` must be a double vector of length %d", name,
                                            static_cast<long>(n)));
  }
  return REAL(x);
}

}  // namespace arguments

#endif
