// The package's boundary with R: registration of the one .Call routine and
// its entry, which converts the arguments, runs the computation and turns
// C++ exceptions into R conditions.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>

#include "alpha_hull.h"

extern "C" SEXP _Tarnwick_FAS_cpp_with_labels(SEXP pointsSEXP, SEXP alphaSEXP,
                                              SEXP labelsSEXP, SEXP volumeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject rcpp_result_gen;
  Rcpp::RNGScope rcpp_rngScope_gen;
  // One statement per argument, last to first: when several arguments are
  // bad, the error is always the volume flag's, then the labels', ...
  // (function-argument evaluation order would leave that to the compiler).
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  rcpp_result_gen = Rcpp::wrap(FAS_cpp_with_labels(points, alpha, labels, volume));
  return rcpp_result_gen;
  END_RCPP
}

static const R_CallMethodDef CallEntries[] = {
    {"_Tarnwick_FAS_cpp_with_labels", (DL_FUNC)&_Tarnwick_FAS_cpp_with_labels, 4},
    {NULL, NULL, 0}};

extern "C" void R_init_Tarnwick(DllInfo* dll) {
  R_registerRoutines(dll, NULL, CallEntries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
