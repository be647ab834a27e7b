// The reference computation (reference.cpp), declared apart from the
// other routines because it needs the CGAL configuration.
#ifndef TARNWICK_REFERENCE_H
#define TARNWICK_REFERENCE_H

#include <Rcpp.h>

#include <vector>

#include "tarnwick/intake.h"
#include "tarnwick/label_map.h"

// fixed_alpha_reference() (geometry.h) on a point sequence and a label map
// filled in column order: an empty list when there are no facets.
// `reference_intake()` fills them from the intake's columns.
Rcpp::List reference_hull(const std::vector<tarnwick::Point>& seq,
                          const tarnwick::LabelMap<tarnwick::Point>& map, double alpha,
                          bool volume);
void reference_intake(const tarnwick::PointColumns& columns, const Rcpp::NumericVector& labels,
                      std::vector<tarnwick::Point>& seq, tarnwick::LabelMap<tarnwick::Point>& map);

#endif
