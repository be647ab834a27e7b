// TarnwickGeometry's boundary with R: the registration of its .Call
// routines and their entries, which convert the arguments, run the
// computation and turn C++ exceptions into R conditions.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>

#include "geometry.h"

extern "C" SEXP _TarnwickGeometry_mesh_topology(SEXP xyzSEXP, SEXP itSEXP, SEXP verticesSEXP,
                                                SEXP topologySEXP, SEXP areaSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const bool area = Rcpp::as<bool>(areaSEXP);
  const bool topology = Rcpp::as<bool>(topologySEXP);
  const bool vertices = Rcpp::as<bool>(verticesSEXP);
  const Rcpp::NumericMatrix xyz(xyzSEXP);
  result = Rcpp::wrap(mesh_topology(xyz, itSEXP, vertices, topology, area));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_point_spacing(SEXP pointsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(point_spacing(points));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_spectrum(SEXP pointsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(alpha_spectrum(points));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_sweep(SEXP pointsSEXP, SEXP alphasSEXP, SEXP labelsSEXP,
                                              SEXP volumeSEXP, SEXP referenceSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const bool reference = Rcpp::as<bool>(referenceSEXP);
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const Rcpp::NumericVector alphas(alphasSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(alpha_sweep(points, alphas, labels, volume, reference));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_closed_prefix(SEXP soupSEXP, SEXP itSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  result = Rcpp::wrap(closed_prefix(soupSEXP, itSEXP));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_pixel_owners(SEXP screenSEXP, SEXP windowSEXP,
                                               SEXP pixelsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::IntegerVector pixels(pixelsSEXP);
  const Rcpp::NumericVector window(windowSEXP);
  const Rcpp::NumericMatrix screen(screenSEXP);
  result = Rcpp::wrap(pixel_owners(screen, window, pixels));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_inside_shape(SEXP pointsSEXP, SEXP alphaSEXP, SEXP queriesSEXP,
                                               SEXP trianglesSEXP, SEXP regionsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const bool regions = Rcpp::as<bool>(regionsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(inside_shape(points, alpha, queriesSEXP, trianglesSEXP, regions));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_tile(SEXP pointsSEXP, SEXP alphaSEXP, SEXP labelsSEXP,
                                             SEXP volumeSEXP, SEXP coreSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::NumericVector core(coreSEXP);
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(alpha_tile(points, alpha, labels, volume, core));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_split_tiles(SEXP pointsSEXP, SEXP marginSEXP, SEXP tilesSEXP,
                                              SEXP thicknessSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const double thickness = Rcpp::as<double>(thicknessSEXP);
  const int tiles = Rcpp::as<int>(tilesSEXP);
  const double margin = Rcpp::as<double>(marginSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(split_tiles(points, margin, tiles, thickness));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_hull_volume(SEXP pointsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(hull_volume(points));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_tile_indexed(SEXP pointsSEXP, SEXP alphaSEXP,
                                                     SEXP labelsSEXP, SEXP volumeSEXP,
                                                     SEXP coreSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::NumericVector core(coreSEXP);
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(alpha_tile_indexed(points, alpha, labels, volume, core));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_tiles(SEXP partsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const Rcpp::List parts(partsSEXP);
  result = Rcpp::wrap(join_tiles(parts));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_fixed_alpha_reference(SEXP pointsSEXP, SEXP alphaSEXP,
                                                        SEXP labelsSEXP, SEXP volumeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(fixed_alpha_reference(points, alpha, labels, volume));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_interrupted_hull(SEXP pointsSEXP, SEXP alphaSEXP,
                                                   SEXP labelsSEXP, SEXP volumeSEXP,
                                                   SEXP phaseSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  const int phase = Rcpp::as<int>(phaseSEXP);
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(interrupted_hull(points, alpha, labels, volume, phase));
  return result;
  END_RCPP
}

// Point files and tiles read from a store (point_files.cpp, tiles.cpp,
// ply_parts.cpp).
extern "C" SEXP _TarnwickGeometry_scan_points(SEXP pointsSEXP, SEXP labelsSEXP, SEXP sizeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(scan_points(pointsSEXP, labelsSEXP, Rcpp::as<double>(sizeSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_read_point_file(SEXP pointsSEXP, SEXP labelsSEXP, SEXP boxSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(read_point_file(pointsSEXP, labelsSEXP, boxSEXP));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_tile_tree(SEXP sampleSEXP, SEXP marginSEXP, SEXP tilesSEXP,
                                            SEXP thicknessSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(tile_tree(Rcpp::NumericMatrix(sampleSEXP), Rcpp::as<double>(marginSEXP),
                                Rcpp::as<int>(tilesSEXP), Rcpp::as<double>(thicknessSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_write_tile_store(SEXP pointsSEXP, SEXP labelsSEXP,
                                                   SEXP nodesSEXP, SEXP coresSEXP,
                                                   SEXP lowerSEXP, SEXP upperSEXP,
                                                   SEXP marginSEXP, SEXP pathSEXP,
                                                   SEXP withSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(write_tile_store(
      pointsSEXP, labelsSEXP, Rcpp::NumericMatrix(nodesSEXP), Rcpp::NumericMatrix(coresSEXP),
      Rcpp::NumericVector(lowerSEXP), Rcpp::NumericVector(upperSEXP),
      Rcpp::as<double>(marginSEXP), Rcpp::as<std::string>(pathSEXP), Rcpp::as<bool>(withSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_tile_runs(SEXP coresSEXP, SEXP gridSEXP, SEXP offsetSEXP,
                                            SEXP tileSEXP, SEXP marginSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(tile_runs(Rcpp::NumericMatrix(coresSEXP), Rcpp::NumericMatrix(gridSEXP),
                                Rcpp::NumericVector(offsetSEXP), Rcpp::as<int>(tileSEXP),
                                Rcpp::as<double>(marginSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_tile_store(SEXP pathSEXP, SEXP widthSEXP, SEXP runsSEXP,
                                                   SEXP coreSEXP, SEXP marginSEXP,
                                                   SEXP spanSEXP, SEXP alphaSEXP,
                                                   SEXP volumeSEXP, SEXP partSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  result = Rcpp::wrap(alpha_tile_store(
      Rcpp::as<std::string>(pathSEXP), Rcpp::as<int>(widthSEXP), Rcpp::NumericMatrix(runsSEXP),
      Rcpp::NumericVector(coreSEXP), Rcpp::as<double>(marginSEXP), Rcpp::NumericMatrix(spanSEXP),
      Rcpp::as<double>(alphaSEXP), Rcpp::as<bool>(volumeSEXP), Rcpp::as<std::string>(partSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_store_tile(SEXP pathSEXP, SEXP widthSEXP, SEXP runsSEXP,
                                             SEXP coreSEXP, SEXP marginSEXP, SEXP spanSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(store_tile(Rcpp::as<std::string>(pathSEXP), Rcpp::as<int>(widthSEXP),
                                 Rcpp::NumericMatrix(runsSEXP), Rcpp::NumericVector(coreSEXP),
                                 Rcpp::as<double>(marginSEXP), Rcpp::NumericMatrix(spanSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_ply_parts(SEXP partsSEXP, SEXP outSEXP, SEXP tmpSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(join_ply_parts(Rcpp::CharacterVector(partsSEXP),
                                     Rcpp::as<std::string>(outSEXP), Rcpp::as<std::string>(tmpSEXP)));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_parts(SEXP partsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  result = Rcpp::wrap(join_parts(Rcpp::CharacterVector(partsSEXP)));
  return result;
  END_RCPP
}

static const R_CallMethodDef CallEntries[] = {
    {"_TarnwickGeometry_mesh_topology", (DL_FUNC)&_TarnwickGeometry_mesh_topology, 5},
    {"_TarnwickGeometry_point_spacing", (DL_FUNC)&_TarnwickGeometry_point_spacing, 1},
    {"_TarnwickGeometry_alpha_spectrum", (DL_FUNC)&_TarnwickGeometry_alpha_spectrum, 1},
    {"_TarnwickGeometry_alpha_sweep", (DL_FUNC)&_TarnwickGeometry_alpha_sweep, 5},
    {"_TarnwickGeometry_closed_prefix", (DL_FUNC)&_TarnwickGeometry_closed_prefix, 2},
    {"_TarnwickGeometry_pixel_owners", (DL_FUNC)&_TarnwickGeometry_pixel_owners, 3},
    {"_TarnwickGeometry_inside_shape", (DL_FUNC)&_TarnwickGeometry_inside_shape, 5},
    {"_TarnwickGeometry_alpha_tile", (DL_FUNC)&_TarnwickGeometry_alpha_tile, 5},
    {"_TarnwickGeometry_split_tiles", (DL_FUNC)&_TarnwickGeometry_split_tiles, 4},
    {"_TarnwickGeometry_hull_volume", (DL_FUNC)&_TarnwickGeometry_hull_volume, 1},
    {"_TarnwickGeometry_alpha_tile_indexed", (DL_FUNC)&_TarnwickGeometry_alpha_tile_indexed, 5},
    {"_TarnwickGeometry_join_tiles", (DL_FUNC)&_TarnwickGeometry_join_tiles, 1},
    {"_TarnwickGeometry_fixed_alpha_reference",
     (DL_FUNC)&_TarnwickGeometry_fixed_alpha_reference, 4},
    {"_TarnwickGeometry_interrupted_hull", (DL_FUNC)&_TarnwickGeometry_interrupted_hull, 5},
    {"_TarnwickGeometry_scan_points", (DL_FUNC)&_TarnwickGeometry_scan_points, 3},
    {"_TarnwickGeometry_read_point_file", (DL_FUNC)&_TarnwickGeometry_read_point_file, 3},
    {"_TarnwickGeometry_tile_tree", (DL_FUNC)&_TarnwickGeometry_tile_tree, 4},
    {"_TarnwickGeometry_write_tile_store", (DL_FUNC)&_TarnwickGeometry_write_tile_store, 9},
    {"_TarnwickGeometry_tile_runs", (DL_FUNC)&_TarnwickGeometry_tile_runs, 5},
    {"_TarnwickGeometry_alpha_tile_store", (DL_FUNC)&_TarnwickGeometry_alpha_tile_store, 9},
    {"_TarnwickGeometry_store_tile", (DL_FUNC)&_TarnwickGeometry_store_tile, 6},
    {"_TarnwickGeometry_join_ply_parts", (DL_FUNC)&_TarnwickGeometry_join_ply_parts, 3},
    {"_TarnwickGeometry_join_parts", (DL_FUNC)&_TarnwickGeometry_join_parts, 1},
    {NULL, NULL, 0}};

extern "C" void R_init_TarnwickGeometry(DllInfo* dll) {
  R_registerRoutines(dll, NULL, CallEntries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
