// TarnwickGeometry's boundary with R: the registration of its .Call
// routines and their entries, which read the arguments (as the R functions
// pass them, never converted: arguments.h), run the computation and turn
// C++ exceptions into R conditions. No entry opens Rcpp's random-number
// scope: nothing here draws from R's generator, and the scope's exit would
// write .Random.seed into a session that had none.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include <climits>

#include "arguments.h"
#include "geometry.h"

// Routines on threads: their threads, progress function and the tests'
// interrupt hook (two whole numbers: run, jobs done).
static ThreadOptions thread_options(SEXP threadsSEXP, SEXP progressSEXP, SEXP hookSEXP) {
  // The struct is filled one field at a time as each argument passes its check. A refused argument
  // must leave by exception, because the lines after each refusal read the value without testing
  // it again.
  ThreadOptions options;
  // At least one thread is required and 1024 is the largest number accepted, so a caller that
  // passes 0 does not get an automatic choice from this line.
  options.threads = arguments::count(threadsSEXP, "threads", 1, 1024);
  // Both NULL and a function are valid here. Entries without a progress argument pass R_NilValue,
  // which takes the same path as a user who wants no progress.
  if (!Rf_isNull(progressSEXP) && !Rf_isFunction(progressSEXP)) {
    arguments::refuse("progress", "NULL or a function");
  }
  // The function is kept as a bare SEXP with no Rcpp object to protect it. That holds because R
  // keeps the arguments of a .Call alive until the call returns, so the options must not be stored
  // beyond the entry that built them.
  options.progress = progressSEXP;
  // The order of these tests matters. INTEGER() on a vector of another type raises an R error,
  // which jumps out of C++ without running destructors, and the element reads need two elements to
  // exist. NA_integer_ is the smallest int, so the tests for negative values refuse it as well.
  if (TYPEOF(hookSEXP) != INTSXP || XLENGTH(hookSEXP) != 2 || INTEGER(hookSEXP)[0] < 0 ||
      INTEGER(hookSEXP)[1] < 0) {
    arguments::refuse("hook", "two whole numbers >= 0");
  }
  // With a hook of c(2L, 5L), hook_phase becomes 2 and hook_after becomes 5. Zero is allowed in
  // both places.
  options.hook_phase = INTEGER(hookSEXP)[0];
  options.hook_after = INTEGER(hookSEXP)[1];
  return options;
}

// After the thread options, the arguments are checked from the last to the first, so when several
// are wrong the error names the later one: a bad block is reported before a bad xyz. Reordering
// the checks changes which message the R user sees.
extern "C" SEXP _TarnwickGeometry_mesh_topology(SEXP xyzSEXP, SEXP itSEXP, SEXP verticesSEXP,
                                                SEXP topologySEXP, SEXP areaSEXP,
                                                SEXP piecesSEXP, SEXP blockSEXP,
                                                SEXP threadsSEXP, SEXP hookSEXP) {
  // BEGIN_RCPP opens a try block and END_RCPP catches what leaves it. The C++ objects of the entry
  // are therefore destroyed before the R condition is raised, which an R error called directly
  // from the body would not do.
  BEGIN_RCPP
  Rcpp::RObject result;
  // This routine has no progress argument, so R_NilValue fills that place and only the thread
  // count and the hook come from the caller.
  const ThreadOptions options = thread_options(threadsSEXP, R_NilValue, hookSEXP);
  // Zero is a permitted block, unlike the tile counts further down, which start at 1. The upper
  // limit is the largest value an int can hold.
  const int block = arguments::count(blockSEXP, "block", 0, INT_MAX);
  const bool pieces = arguments::flag(piecesSEXP, "pieces");
  const bool area = arguments::flag(areaSEXP, "area");
  const bool topology = arguments::flag(topologySEXP, "topology");
  const bool vertices = arguments::flag(verticesSEXP, "vertices");
  // NULL is a meaningful value for this argument and an Rcpp matrix cannot represent it. The check
  // is therefore written out here and the raw SEXP is passed on, so that mesh_topology can see the
  // NULL itself.
  if (!Rf_isNull(itSEXP) && (TYPEOF(itSEXP) != INTSXP || !Rf_isMatrix(itSEXP))) {
    arguments::refuse("it", "NULL or an integer matrix");
  }
  // The matrix is a view of the caller's own R object, as nothing is converted. The const matters:
  // writing through it would change a variable in the user's session.
  const Rcpp::NumericMatrix xyz = arguments::matrix(xyzSEXP, "xyz");
  result = Rcpp::wrap(
      mesh_topology(xyz, itSEXP, vertices, topology, area, pieces, block, options));
  return result;
  END_RCPP
}

// The pattern shared by most entries: result is declared before the other objects, so it is
// destroyed after them and keeps the answer protected from the garbage collector while they are
// released.
extern "C" SEXP _TarnwickGeometry_point_spacing(SEXP pointsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The string is the argument's name on the R side and need not match the C++ name. Here the
  // points are called xyz, while other entries call them points, so a changed R signature needs
  // the string changed too.
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "xyz");
  result = Rcpp::wrap(point_spacing(points));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_spectrum(SEXP pointsSEXP, SEXP spectrumSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The flag is read before the points, so a wrong flag is reported first even when the matrix is
  // wrong as well.
  const bool spectrum = arguments::flag(spectrumSEXP, "spectrum");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "xyz");
  result = Rcpp::wrap(alpha_spectrum(points, spectrum));
  return result;
  END_RCPP
}

// Two flags, two vectors and the points are read from the last argument to the first, then handed
// to alpha_sweep in its own parameter order. The compiler would not notice labels and alphas being
// swapped, nor volume and reference, since each pair has one type.
extern "C" SEXP _TarnwickGeometry_alpha_sweep(SEXP pointsSEXP, SEXP alphasSEXP, SEXP labelsSEXP,
                                              SEXP volumeSEXP, SEXP referenceSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const bool reference = arguments::flag(referenceSEXP, "reference");
  const bool volume = arguments::flag(volumeSEXP, "volume");
  // The checked vector is already of type double, so the Rcpp vector wraps the same memory without
  // a copy. Without the check, Rcpp would quietly coerce an integer vector into a new double one.
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const Rcpp::NumericVector alphas(arguments::doubles(alphasSEXP, "alphas"));
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "xyz");
  result = Rcpp::wrap(alpha_sweep(points, alphas, labels, volume, reference));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_closed_prefix(SEXP soupSEXP, SEXP itSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The two checks are run only for their refusals and their results are dropped. The original
  // SEXPs go on to closed_prefix because either may be NULL, and an Rcpp matrix or vector could
  // not carry that.
  if (!Rf_isNull(soupSEXP)) arguments::matrix(soupSEXP, "soup");
  if (!Rf_isNull(itSEXP)) arguments::integers(itSEXP, "it");
  result = Rcpp::wrap(closed_prefix(soupSEXP, itSEXP));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_pixel_owners(SEXP screenSEXP, SEXP windowSEXP,
                                               SEXP pixelsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // Pixels must be an integer vector, while window and screen must be doubles. A double vector of
  // whole numbers is refused rather than converted, so the R caller has to pass integer storage.
  const Rcpp::IntegerVector pixels(arguments::integers(pixelsSEXP, "pixels"));
  const Rcpp::NumericVector window(arguments::doubles(windowSEXP, "window"));
  const Rcpp::NumericMatrix screen = arguments::matrix(screenSEXP, "screen");
  result = Rcpp::wrap(pixel_owners(screen, window, pixels));
  return result;
  END_RCPP
}

// Triangles and queries are both optional and independent of each other: this entry accepts either
// one, both or neither, and forwards NULL as it came.
extern "C" SEXP _TarnwickGeometry_inside_shape(SEXP pointsSEXP, SEXP alphaSEXP, SEXP queriesSEXP,
                                               SEXP trianglesSEXP, SEXP regionsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const bool regions = arguments::flag(regionsSEXP, "regions");
  // Only a value that is not NULL is checked, and inside_shape then receives the SEXP itself. The
  // same is done for the queries, whose name in messages is the singular query.
  if (!Rf_isNull(trianglesSEXP)) arguments::matrix(trianglesSEXP, "triangles");
  if (!Rf_isNull(queriesSEXP)) arguments::matrix(queriesSEXP, "query");
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(inside_shape(points, alpha, queriesSEXP, trianglesSEXP, regions));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_shape_pieces(SEXP pointsSEXP, SEXP alphaSEXP, SEXP trianglesSEXP,
                                               SEXP pieceSEXP, SEXP signedSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The R argument is called signed, which is a keyword in C++, so the local variable has another
  // name.
  const Rcpp::NumericVector term(arguments::doubles(signedSEXP, "signed"));
  // The piece numbers must have integer storage and the terms double storage. No length is
  // compared with the number of triangles at this point.
  const Rcpp::IntegerVector piece(arguments::integers(pieceSEXP, "piece"));
  const Rcpp::NumericMatrix triangles = arguments::matrix(trianglesSEXP, "triangles");
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(shape_pieces(points, alpha, triangles, piece, term));
  return result;
  END_RCPP
}

// It has the same arguments in the same order as the indexed entry further down, so the R side can
// switch between the two by changing only the routine's name. A new argument here belongs there
// too.
extern "C" SEXP _TarnwickGeometry_alpha_tile(SEXP pointsSEXP, SEXP alphaSEXP, SEXP labelsSEXP,
                                             SEXP volumeSEXP, SEXP coreSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericVector core(arguments::doubles(coreSEXP, "core"));
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(alpha_tile(points, alpha, labels, volume, core));
  return result;
  END_RCPP
}

// The arguments and limits match those of the tile_tree entry, apart from the name of the matrix.
// A changed limit should be changed in both.
extern "C" SEXP _TarnwickGeometry_split_tiles(SEXP pointsSEXP, SEXP marginSEXP, SEXP tilesSEXP,
                                              SEXP thicknessSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double thickness = arguments::number(thicknessSEXP, "min_thickness");
  // At least one tile must be asked for, so 0 is refused before split_tiles runs. The count has to
  // fit an int, which is what INT_MAX expresses.
  const int tiles = arguments::count(tilesSEXP, "tiles", 1, INT_MAX);
  const double margin = arguments::number(marginSEXP, "margin");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(split_tiles(points, margin, tiles, thickness));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_hull_volume(SEXP pointsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(hull_volume(points));
  return result;
  END_RCPP
}

// The hull is checked as a matrix and the interior as a plain double vector. The value of
// tile_volumes is assigned to result without an explicit Rcpp::wrap, unlike in most entries.
extern "C" SEXP _TarnwickGeometry_tile_volumes(SEXP interiorSEXP, SEXP hullSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericMatrix hull = arguments::matrix(hullSEXP, "hull");
  const Rcpp::NumericVector interior(arguments::doubles(interiorSEXP, "interior"));
  result = tile_volumes(interior, hull);
  return result;
  END_RCPP
}

// The checks, names and order repeat those of the alpha_tile entry, and only the function called
// at the end differs.
extern "C" SEXP _TarnwickGeometry_alpha_tile_indexed(SEXP pointsSEXP, SEXP alphaSEXP,
                                                     SEXP labelsSEXP, SEXP volumeSEXP,
                                                     SEXP coreSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericVector core(arguments::doubles(coreSEXP, "core"));
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(alpha_tile_indexed(points, alpha, labels, volume, core));
  return result;
  END_RCPP
}

// Reading in place is possible because R protects the arguments of a .Call for its whole length,
// so the list and everything inside it stay alive without an Rcpp object. Only the newly built
// answer needs the protection of result.
extern "C" SEXP _TarnwickGeometry_join_tiles(SEXP partsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The parts are read in place, with no Rcpp object holding them.
  result = join_tiles(partsSEXP);
  return result;
  END_RCPP
}

// This entry and the next read their arguments through Rcpp's own conversions instead of the
// arguments helpers, so they accept more types than the rest: an integer alpha of 2L becomes 2.0.
extern "C" SEXP _TarnwickGeometry_fixed_alpha_reference(SEXP pointsSEXP, SEXP alphaSEXP,
                                                        SEXP labelsSEXP, SEXP volumeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  // Built straight from the SEXP, this shares memory when the labels are doubles and makes a
  // coerced copy when they are integers. Nothing after it may rely on the labels being the
  // caller's own memory.
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  // Rcpp throws when the argument has no matrix dimensions, and END_RCPP turns that into an R
  // error. An integer matrix is coerced to a new double matrix.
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
  // The phase is converted without a range check, so negative numbers reach interrupted_hull too.
  // Rcpp::as throws when the argument is not of length one.
  const int phase = Rcpp::as<int>(phaseSEXP);
  const bool volume = Rcpp::as<bool>(volumeSEXP);
  const Rcpp::NumericVector labels(labelsSEXP);
  const double alpha = Rcpp::as<double>(alphaSEXP);
  const Rcpp::NumericMatrix points(pointsSEXP);
  result = Rcpp::wrap(interrupted_hull(points, alpha, labels, volume, phase));
  return result;
  END_RCPP
}

// One entry serves two computations with the same arguments, and the last flag chooses between
// them. The index is a separate, optional argument, and nothing here ties it to that flag: either
// function may be given NULL.
extern "C" SEXP _TarnwickGeometry_alpha_hull_groups(SEXP pointsSEXP, SEXP labelsSEXP,
                                                    SEXP alphasSEXP, SEXP volumeSEXP,
                                                    SEXP sizesSEXP, SEXP indexSEXP,
                                                    SEXP indexedSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const bool indexed = arguments::flag(indexedSEXP, "indexed");
  // A NULL index skips the check and is passed on as NULL. Any other value must be an integer
  // vector.
  if (!Rf_isNull(indexSEXP)) arguments::integers(indexSEXP, "index");
  const Rcpp::IntegerVector sizes(arguments::integers(sizesSEXP, "sizes"));
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const Rcpp::NumericVector alphas(arguments::doubles(alphasSEXP, "alphas"));
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  // Both branches must have types that the conditional operator can bring to one common type,
  // since a single Rcpp::wrap takes the outcome. If one function's return type changes, the other
  // has to follow or the branches need separate wraps.
  result = Rcpp::wrap(indexed
                          ? alpha_hull_groups_indexed(points, labels, alphas, volume, sizes,
                                                      indexSEXP)
                          : alpha_hull_groups(points, labels, alphas, volume, sizes, indexSEXP));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_groups(SEXP partSEXP, SEXP pointsSEXP, SEXP indexSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  if (!Rf_isNull(indexSEXP)) arguments::integers(indexSEXP, "index");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  // The type is tested before the list is built because Rcpp::List converts other vectors with
  // as.list. A numeric vector would otherwise become a list of single numbers and fail later with
  // a less clear message.
  if (TYPEOF(partSEXP) != VECSXP) arguments::refuse("part", "a list");
  const Rcpp::List part(partSEXP);
  result = Rcpp::wrap(join_groups(part, points, indexSEXP));
  return result;
  END_RCPP
}

// Point files and tiles read from a store (point_files.cpp, tiles.cpp,
// ply_parts.cpp).

// A point source as the R functions pass it: a path with NULL or the name
// of the label property, or a 3-row double matrix with a double label per
// point. The matrix is read in place and must outlive the PointInput.
static PointInput point_input(SEXP points, SEXP labels) {
  // Exactly one kind of source is filled in. For a path, n, xyz and the label values keep the
  // defaults of PointInput, and for a matrix the path and label name do, so users of the struct
  // can tell the two apart by which fields are set.
  PointInput input;
  if (TYPEOF(points) == STRSXP) {
    input.path = arguments::text(points, "points");
    // For a file, NULL labels leave the property name at its default. For a matrix the labels have
    // no such freedom: they are checked against the number of points.
    if (!Rf_isNull(labels)) input.label = arguments::text(labels, "labels");
    return input;
  }
  // The matrix object serves to check the argument and to count its columns, and it ends with this
  // function. That is harmless to the pointers stored below, which refer to the R object itself
  // and not to this wrapper.
  const Rcpp::NumericMatrix m = arguments::matrix(points, "points");
  // Points are columns, so a matrix of 3 rows and 500 columns gives n = 500, and the labels must
  // then have length 500.
  input.n = static_cast<std::size_t>(m.ncol());
  input.xyz = REAL(points);
  input.labels = arguments::doubles_of(labels, "labels", m.ncol());
  return input;
}

extern "C" SEXP _TarnwickGeometry_scan_points(SEXP pointsSEXP, SEXP labelsSEXP, SEXP sizeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double size = arguments::number(sizeSEXP, "sample_size");
  // The returned source holds pointers into pointsSEXP and labelsSEXP. They stay valid because
  // both are arguments of this .Call, but they must not be kept once the entry has returned.
  const PointInput source = point_input(pointsSEXP, labelsSEXP);
  result = Rcpp::wrap(scan_points(source, size));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_read_point_file(SEXP pointsSEXP, SEXP labelsSEXP,
                                                  SEXP boxSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // NULL becomes a null pointer, which is how read_point_file learns that no box was given.
  // Otherwise the box must have six doubles, and the pointer leads straight into the R vector.
  const double* box = Rf_isNull(boxSEXP) ? nullptr : arguments::doubles_of(boxSEXP, "box", 6);
  const PointInput source = point_input(pointsSEXP, labelsSEXP);
  result = Rcpp::wrap(read_point_file(source, box));
  return result;
  END_RCPP
}

// A counterpart to split_tiles that takes a sample in place of the points. It has the same rules
// for the tile count and reads its arguments in the same order.
extern "C" SEXP _TarnwickGeometry_tile_tree(SEXP sampleSEXP, SEXP marginSEXP, SEXP tilesSEXP,
                                            SEXP thicknessSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double thickness = arguments::number(thicknessSEXP, "min_thickness");
  const int tiles = arguments::count(tilesSEXP, "tiles", 1, INT_MAX);
  const double margin = arguments::number(marginSEXP, "margin");
  const Rcpp::NumericMatrix sample = arguments::matrix(sampleSEXP, "sample");
  result = Rcpp::wrap(tile_tree(sample, margin, tiles, thickness));
  return result;
  END_RCPP
}

// The source may be a file or a matrix, as point_input decides, while the tree always arrives as
// two matrices of doubles. The data goes to write_tile_store, and what that returns is wrapped for
// R.
extern "C" SEXP _TarnwickGeometry_write_tile_store(SEXP pointsSEXP, SEXP labelsSEXP,
                                                   SEXP nodesSEXP, SEXP coresSEXP,
                                                   SEXP lowerSEXP, SEXP upperSEXP,
                                                   SEXP marginSEXP, SEXP pathSEXP,
                                                   SEXP withSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const bool with_labels = arguments::flag(withSEXP, "with_labels");
  const std::string path = arguments::text(pathSEXP, "path");
  const double margin = arguments::number(marginSEXP, "margin");
  // The corners of the range are passed as bare pointers, which carry no length. The check for
  // three values each is therefore the only thing at this boundary that ties the pointers to their
  // size.
  const double* upper = arguments::doubles_of(upperSEXP, "upper", 3);
  const double* lower = arguments::doubles_of(lowerSEXP, "lower", 3);
  // The names follow the R expression the value comes from, so a message points the reader to the
  // element of the tree that is wrong. The last argument is the size that the check demands: 6 for
  // the cores and 4 for the nodes.
  const Rcpp::NumericMatrix cores = arguments::matrix(coresSEXP, "tree$core", 6);
  const Rcpp::NumericMatrix nodes = arguments::matrix(nodesSEXP, "tree$nodes", 4);
  const PointInput source = point_input(pointsSEXP, labelsSEXP);
  result = Rcpp::wrap(
      write_tile_store(source, nodes, cores, lower, upper, margin, path, with_labels));
  return result;
  END_RCPP
}

// Here the grouping can only be a property name, whereas the entry that writes the group store
// also takes integer codes. The path is reported under the name points, as the R argument is
// called.
extern "C" SEXP _TarnwickGeometry_group_values(SEXP pathSEXP, SEXP bySEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const std::string by = arguments::text(bySEXP, "by");
  const std::string path = arguments::text(pathSEXP, "points");
  result = Rcpp::wrap(group_values(path, by));
  return result;
  END_RCPP
}

// The labels are NULL (the points' numbers), a property's name or one
// double per point; the groups a property's name or integer codes.
extern "C" SEXP _TarnwickGeometry_write_group_store(SEXP pathSEXP, SEXP labelsSEXP, SEXP bySEXP,
                                                    SEXP valuesSEXP, SEXP sizesSEXP,
                                                    SEXP storeSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const std::string store = arguments::text(storeSEXP, "path");
  const Rcpp::NumericVector sizes(arguments::doubles(sizesSEXP, "sizes"));
  const Rcpp::NumericVector values(arguments::doubles(valuesSEXP, "values"));
  // Either the name or the codes are set, never both. The codes stay null when a name is given, so
  // a null pointer tells write_group_store to use the name.
  std::string by;
  const int* codes = nullptr;
  double ncodes = 0;
  // A factor also has integer storage, so it takes this branch and its codes are read directly.
  if (TYPEOF(bySEXP) == INTSXP) {
    codes = INTEGER(bySEXP);
    // The length travels as a double because a long vector can have more elements than an int can
    // count. A double holds whole numbers exactly up to 2^53, so 3,000,000,000 codes are counted
    // without loss. It is passed on since this entry does not know how many points the file has.
    ncodes = static_cast<double>(XLENGTH(bySEXP));
  } else {
    by = arguments::text(bySEXP, "by");
  }
  // Three cases come out of the next lines: doubles set the pointer and its length, a name sets
  // label_name, and NULL sets neither.
  std::string label_name;
  const double* labels = nullptr;
  double nlabels = 0;
  // Only double storage counts as label values. Integer labels fall through to the text check,
  // because they are neither double nor NULL.
  if (TYPEOF(labelsSEXP) == REALSXP) {
    labels = REAL(labelsSEXP);
    nlabels = static_cast<double>(XLENGTH(labelsSEXP));
  } else if (!Rf_isNull(labelsSEXP)) {
    label_name = arguments::text(labelsSEXP, "labels");
  }
  const std::string path = arguments::text(pathSEXP, "points");
  result = Rcpp::wrap(write_group_store(path, label_name, labels, nlabels, by, codes, ncodes,
                                        values, sizes, store));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_tile_runs(SEXP coresSEXP, SEXP gridSEXP, SEXP offsetSEXP,
                                            SEXP tileSEXP, SEXP marginSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double margin = arguments::number(marginSEXP, "margin");
  // Tiles are numbered from 1, as in R, and the number is passed on unchanged. Nothing here
  // compares it with the number of cores.
  const int tile = arguments::count(tileSEXP, "tile", 1, INT_MAX);
  // The offsets stay a SEXP since tile_runs takes a pointer and a length. XLENGTH is used for the
  // length because it also covers long vectors.
  const SEXP offset = arguments::doubles(offsetSEXP, "store$offset");
  const Rcpp::NumericMatrix grid = arguments::matrix(gridSEXP, "store$grid", 10);
  const Rcpp::NumericMatrix cores = arguments::matrix(coresSEXP, "tree$core", 6);
  result = Rcpp::wrap(tile_runs(cores, grid, REAL(offset),
                                static_cast<std::size_t>(XLENGTH(offset)), tile, margin));
  return result;
  END_RCPP
}

// The first six arguments are those of the store_tile entry in the same order, followed by alpha,
// the volume flag and the part. A change to how a tile is described has to be made in both.
extern "C" SEXP _TarnwickGeometry_alpha_tile_store(SEXP pathSEXP, SEXP widthSEXP, SEXP runsSEXP,
                                                   SEXP coreSEXP, SEXP marginSEXP,
                                                   SEXP spanSEXP, SEXP alphaSEXP,
                                                   SEXP volumeSEXP, SEXP partSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const std::string part = arguments::text(partSEXP, "part", true);
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix span = arguments::matrix(spanSEXP, "span", 5);
  const double margin = arguments::number(marginSEXP, "margin");
  const Rcpp::NumericVector core(arguments::doubles(coreSEXP, "core"));
  const Rcpp::NumericMatrix runs = arguments::matrix(runsSEXP, "runs", 2);
  // Only 4 and 5 are accepted, so any other width stops the call before the store's file is opened
  // by the computation.
  const int width = arguments::count(widthSEXP, "store$width", 4, 5);
  const std::string path = arguments::text(pathSEXP, "store$path");
  result = Rcpp::wrap(alpha_tile_store(path, width, runs, core, margin, span, alpha, volume, part));
  return result;
  END_RCPP
}

// It takes the description of a tile alone, with no alpha, and applies the same checks to the
// width, runs and span as alpha_tile_store does.
extern "C" SEXP _TarnwickGeometry_store_tile(SEXP pathSEXP, SEXP widthSEXP, SEXP runsSEXP,
                                             SEXP coreSEXP, SEXP marginSEXP, SEXP spanSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericMatrix span = arguments::matrix(spanSEXP, "span", 5);
  const double margin = arguments::number(marginSEXP, "margin");
  const Rcpp::NumericVector core(arguments::doubles(coreSEXP, "core"));
  const Rcpp::NumericMatrix runs = arguments::matrix(runsSEXP, "runs", 2);
  const int width = arguments::count(widthSEXP, "store$width", 4, 5);
  const std::string path = arguments::text(pathSEXP, "store$path");
  result = Rcpp::wrap(store_tile(path, width, runs, core, margin, span));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_ply_parts(SEXP partsSEXP, SEXP outSEXP,
                                                 SEXP interruptSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double interrupt_after = arguments::number(interruptSEXP, "interrupt_after");
  const std::string out = arguments::text(outSEXP, "file");
  // The paths are copied into C++ strings, so join_ply_parts works on memory that does not depend
  // on R. An error in this list is reported before the joining starts.
  const std::vector<std::string> parts = arguments::texts(partsSEXP, "parts");
  result = Rcpp::wrap(join_ply_parts(parts, out, interrupt_after));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_parts(SEXP partsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const std::vector<std::string> parts = arguments::texts(partsSEXP, "parts");
  result = Rcpp::wrap(join_parts(parts));
  return result;
  END_RCPP
}

// Part files of a grouped call (group_parts.cpp).

extern "C" SEXP _TarnwickGeometry_write_group_part(SEXP pathSEXP, SEXP recordsSEXP,
                                                   SEXP facesSEXP) {
  // No result object is declared, since the entry answers NULL and R_NilValue needs no protection.
  BEGIN_RCPP
  const std::string path = arguments::text(pathSEXP, "path");
  const Rcpp::NumericMatrix records = arguments::matrix(recordsSEXP, "records", 5);
  // Rf_nrows is reached only for an integer matrix, because the tests stop at the first that
  // holds. Each face is a column of three numbers.
  if (TYPEOF(facesSEXP) != INTSXP || !Rf_isMatrix(facesSEXP) || Rf_nrows(facesSEXP) != 3) {
    arguments::refuse("faces", "an integer matrix with 3 rows");
  }
  // The integer type is already established, so the Rcpp matrix wraps the caller's memory without
  // converting it. Double faces would have been coerced to a copy here if the check were not made
  // first.
  write_group_part(path, records, Rcpp::IntegerMatrix(facesSEXP));
  return R_NilValue;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_join_group_parts(SEXP partsSEXP, SEXP outSEXP,
                                                   SEXP commentsSEXP, SEXP interruptSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const double interrupt_after = arguments::number(interruptSEXP, "interrupt_after");
  const std::string out = arguments::text(outSEXP, "file");
  const std::vector<std::string> parts = arguments::texts(partsSEXP, "parts");
  // The comments and the part names go through different helpers, so the two arguments do not
  // follow the same rules even though both end up as vectors of strings.
  const std::vector<std::string> comments = arguments::lines(commentsSEXP, "comments");
  result = Rcpp::wrap(join_group_parts(parts, out, comments, interrupt_after));
  return result;
  END_RCPP
}

// Mesh files and paths (mesh_files.cpp, paths.cpp).

extern "C" SEXP _TarnwickGeometry_read_ply_mesh(SEXP pathSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const std::string path = arguments::text(pathSEXP, "file");
  result = Rcpp::wrap(read_ply_mesh(path));
  return result;
  END_RCPP
}

// All the arguments are checked before write_mesh_file is called, so a refused one leaves the
// output path untouched by this call. The optional ones are then passed as raw SEXPs to keep NULL
// recognisable.
extern "C" SEXP _TarnwickGeometry_write_mesh_file(SEXP pathSEXP, SEXP formatSEXP, SEXP xyzSEXP,
                                                  SEXP itSEXP, SEXP labelsSEXP, SEXP groupSEXP,
                                                  SEXP commentsSEXP, SEXP interruptSEXP,
                                                  SEXP propertiesSEXP) {
  BEGIN_RCPP
  const double interrupt_after = arguments::number(interruptSEXP, "interrupt_after");
  const std::vector<std::string> comments = arguments::lines(commentsSEXP, "comments");
  const Rcpp::NumericMatrix xyz = arguments::matrix(xyzSEXP, "xyz");
  if (!Rf_isNull(propertiesSEXP)) {
    // The names are fetched before the type is known, which is allowed since an object without
    // names gives R_NilValue, and that fails the test for a character vector below.
    const SEXP names = Rf_getAttrib(propertiesSEXP, R_NamesSymbol);
    // An empty list() has no names attribute and is refused here, so a caller without properties
    // must pass NULL. VECTOR_ELT and STRING_ELT in the loop depend on both types being right.
    if (TYPEOF(propertiesSEXP) != VECSXP || TYPEOF(names) != STRSXP) {
      arguments::refuse("properties", "NULL or a named list of double vectors");
    }
    // R keeps a names vector as long as its list, so one index serves both. Each property needs
    // one double per column of xyz: with 8 vertices, a property of length 7 is refused.
    for (R_xlen_t j = 0; j < XLENGTH(propertiesSEXP); ++j) {
      arguments::doubles_of(VECTOR_ELT(propertiesSEXP, j), "properties", xyz.ncol());
      if (STRING_ELT(names, j) == NA_STRING) arguments::refuse("properties", "a named list");
    }
  }
  // The groups and labels are optional, and when given they need one double per column of xyz,
  // like the properties.
  if (!Rf_isNull(groupSEXP)) arguments::doubles_of(groupSEXP, "group", xyz.ncol());
  if (!Rf_isNull(labelsSEXP)) arguments::doubles_of(labelsSEXP, "labels", xyz.ncol());
  // Without an index matrix, each run of three columns is a triangle. Twelve columns make 4
  // triangles, ten leave a remainder of 1 and are refused, and zero columns pass as an empty soup.
  if (Rf_isNull(itSEXP)) {
    if (xyz.ncol() % 3 != 0) arguments::refuse("xyz", "a triangle soup, three columns per triangle");
  } else {
    if (TYPEOF(itSEXP) != INTSXP || !Rf_isMatrix(itSEXP) || Rf_nrows(itSEXP) != 3) {
      arguments::refuse("it", "NULL or an integer matrix with 3 rows");
    }
    // Every corner is checked because it is used as a column number of xyz, counted from 1. With 4
    // vertices, 1 to 4 pass while 0 and 5 are refused. NA_integer_ is the smallest int and so
    // fails the test against 1.
    const int* it = INTEGER(itSEXP);
    for (R_xlen_t j = 0; j < XLENGTH(itSEXP); ++j) {
      if (it[j] < 1 || it[j] > xyz.ncol()) arguments::refuse("it", "vertex numbers from 1 to ncol(xyz)");
    }
  }
  const std::string format = arguments::text(formatSEXP, "format");
  const std::string path = arguments::text(pathSEXP, "file");
  write_mesh_file(path, format, xyz, itSEXP, labelsSEXP, groupSEXP, comments, interrupt_after,
                  propertiesSEXP);
  return R_NilValue;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_path_info(SEXP pathsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // Missing paths are allowed here, so the vector is read by hand and only its type is refused.
  if (TYPEOF(pathsSEXP) != STRSXP) arguments::refuse("paths", "a character vector");
  std::vector<std::string> paths;
  // One string is added for each element, missing or not, so position j of the vector handed to
  // path_info still belongs to element j of the R vector. A missing path becomes an empty string,
  // since its characters would otherwise read NA, which is a possible file name.
  for (R_xlen_t j = 0; j < XLENGTH(pathsSEXP); ++j) {
    paths.push_back(STRING_ELT(pathsSEXP, j) == NA_STRING ? std::string()
                                                          : Rf_translateChar(STRING_ELT(pathsSEXP, j)));
  }
  result = Rcpp::wrap(path_info(paths));
  return result;
  END_RCPP
}

// The R caller learns nothing from the value, which is NULL. A failed probe can show itself only
// as an exception, which END_RCPP turns into an R error.
extern "C" SEXP _TarnwickGeometry_probe_output(SEXP pathSEXP) {
  BEGIN_RCPP
  const std::string path = arguments::text(pathSEXP, "file");
  probe_output(path);
  return R_NilValue;
  END_RCPP
}

// Outer surfaces, meshes and wraps (outer_surface.cpp, inside_mesh.cpp,
// alpha_wrap.cpp).

extern "C" SEXP _TarnwickGeometry_outer_triangles(SEXP pointsSEXP, SEXP alphaSEXP,
                                                  SEXP trianglesSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // The triangles are required here, unlike in the inside_shape entry, so they are read as a
  // matrix and NULL is not let through.
  const Rcpp::NumericMatrix triangles = arguments::matrix(trianglesSEXP, "triangles");
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(outer_triangles(points, alpha, triangles));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_inside_mesh(SEXP xyzSEXP, SEXP itSEXP, SEXP querySEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const Rcpp::NumericMatrix query = arguments::matrix(querySEXP, "query");
  // Rf_nrows runs only once the argument is known to be an integer matrix. This entry checks the
  // shape of the index but not the range of the vertex numbers in it, which the entry that writes
  // mesh files does.
  if (!Rf_isNull(itSEXP) && (TYPEOF(itSEXP) != INTSXP || !Rf_isMatrix(itSEXP) ||
                             Rf_nrows(itSEXP) != 3)) {
    arguments::refuse("it", "NULL or an integer matrix with 3 rows");
  }
  const Rcpp::NumericMatrix xyz = arguments::matrix(xyzSEXP, "xyz");
  result = Rcpp::wrap(inside_mesh(xyz, itSEXP, query));
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_wrap(SEXP pointsSEXP, SEXP radiusSEXP, SEXP offsetSEXP,
                                             SEXP phaseSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // Any whole number from 0 to the largest int is accepted, and it is passed to alpha_wrap as it
  // is.
  const int phase = arguments::count(phaseSEXP, "phase", 0, INT_MAX);
  // NULL for the defaults.
  const double offset = Rf_isNull(offsetSEXP) ? R_NaN : arguments::number(offsetSEXP, "offset");
  // A double cannot be NULL, so NaN stands for a value that was not given. NaN is unequal to
  // everything, itself included, so code that looks for it needs a NaN test and not a comparison
  // with ==.
  const double radius = Rf_isNull(radiusSEXP) ? R_NaN : arguments::number(radiusSEXP, "radius");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "xyz");
  result = Rcpp::wrap(alpha_wrap(points, radius, offset, phase));
  return result;
  END_RCPP
}


// The threaded run over all tiles: the tree, the points and the thread options come in one call.
// Its twelve arguments are matched by position alone, so the R call, this signature and the count
// in the table must change together.
extern "C" SEXP _TarnwickGeometry_alpha_tiles(SEXP pointsSEXP, SEXP labelsSEXP, SEXP alphaSEXP,
                                              SEXP volumeSEXP, SEXP nodesSEXP, SEXP coresSEXP,
                                              SEXP marginSEXP, SEXP spanSEXP, SEXP partsSEXP,
                                              SEXP threadsSEXP, SEXP progressSEXP,
                                              SEXP hookSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const ThreadOptions options = thread_options(threadsSEXP, progressSEXP, hookSEXP);
  // NULL becomes an empty vector, so alpha_tiles can tell from the size alone that no part names
  // were given.
  const std::vector<std::string> parts =
      Rf_isNull(partsSEXP) ? std::vector<std::string>() : arguments::texts(partsSEXP, "parts");
  const Rcpp::NumericMatrix span = arguments::matrix(spanSEXP, "span", 5);
  const double margin = arguments::number(marginSEXP, "margin");
  const Rcpp::NumericMatrix cores = arguments::matrix(coresSEXP, "tree$core", 6);
  const Rcpp::NumericMatrix nodes = arguments::matrix(nodesSEXP, "tree$nodes", 4);
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const double alpha = arguments::number(alphaSEXP, "alpha");
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  // The bare SEXP of the progress function travels inside options, which is passed on for this
  // call only. The value is assigned to result without an explicit wrap.
  result = alpha_tiles(points, labels, alpha, volume, nodes, cores, margin, span, parts, options);
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_alpha_hull_groups_threaded(SEXP pointsSEXP, SEXP labelsSEXP,
                                                             SEXP codesSEXP, SEXP alphasSEXP,
                                                             SEXP volumeSEXP, SEXP threadsSEXP,
                                                             SEXP progressSEXP, SEXP hookSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // Here the progress argument comes from the caller. The checks then run from the volume flag
  // back to the points.
  const ThreadOptions options = thread_options(threadsSEXP, progressSEXP, hookSEXP);
  const bool volume = arguments::flag(volumeSEXP, "volume");
  const Rcpp::NumericVector alphas(arguments::doubles(alphasSEXP, "alphas"));
  // The grouping is given as integer codes, where the unthreaded entry takes group sizes and an
  // optional index. The two entries are therefore not interchangeable from R.
  const Rcpp::IntegerVector codes(arguments::integers(codesSEXP, "codes"));
  const Rcpp::NumericVector labels(arguments::doubles(labelsSEXP, "labels"));
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = alpha_hull_groups_threaded(points, labels, codes, alphas, volume, options);
  return result;
  END_RCPP
}

extern "C" SEXP _TarnwickGeometry_foreign_corners(SEXP pointsSEXP, SEXP verticesSEXP,
                                                  SEXP rowsSEXP, SEXP threadsSEXP,
                                                  SEXP hookSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  const ThreadOptions options = thread_options(threadsSEXP, R_NilValue, hookSEXP);
  // The rows must have double storage even though they are passed on as a SEXP, so integer row
  // numbers are refused here.
  const SEXP rows = arguments::doubles(rowsSEXP, "rows");
  const Rcpp::NumericMatrix vertices = arguments::matrix(verticesSEXP, "vertices");
  const Rcpp::NumericMatrix points = arguments::matrix(pointsSEXP, "points");
  result = Rcpp::wrap(foreign_corners(points, vertices, rows, options));
  return result;
  END_RCPP
}

// Job bodies running on threads now (0 between calls), for the tests.
extern "C" SEXP _TarnwickGeometry_threads_running() {
  // The value is returned as soon as it is wrapped. No other object is left to be destroyed after
  // that, so it needs no protected result.
  BEGIN_RCPP
  return Rcpp::wrap(threads_running());
  END_RCPP
}

// R looks up a routine by the string and checks the number of arguments of a .Call against the
// last field, so both must match the function. A wrong count makes R refuse a correct call, or
// lets the function read arguments that were not passed. A new entry needs a row here to be
// callable, and the row of nulls must stay last because R stops reading there.
static const R_CallMethodDef CallEntries[] = {
    {"_TarnwickGeometry_mesh_topology", (DL_FUNC)&_TarnwickGeometry_mesh_topology, 9},
    {"_TarnwickGeometry_point_spacing", (DL_FUNC)&_TarnwickGeometry_point_spacing, 1},
    {"_TarnwickGeometry_alpha_spectrum", (DL_FUNC)&_TarnwickGeometry_alpha_spectrum, 2},
    {"_TarnwickGeometry_alpha_sweep", (DL_FUNC)&_TarnwickGeometry_alpha_sweep, 5},
    {"_TarnwickGeometry_closed_prefix", (DL_FUNC)&_TarnwickGeometry_closed_prefix, 2},
    {"_TarnwickGeometry_pixel_owners", (DL_FUNC)&_TarnwickGeometry_pixel_owners, 3},
    {"_TarnwickGeometry_inside_shape", (DL_FUNC)&_TarnwickGeometry_inside_shape, 5},
    {"_TarnwickGeometry_shape_pieces", (DL_FUNC)&_TarnwickGeometry_shape_pieces, 5},
    {"_TarnwickGeometry_alpha_tile", (DL_FUNC)&_TarnwickGeometry_alpha_tile, 5},
    {"_TarnwickGeometry_split_tiles", (DL_FUNC)&_TarnwickGeometry_split_tiles, 4},
    {"_TarnwickGeometry_hull_volume", (DL_FUNC)&_TarnwickGeometry_hull_volume, 1},
    {"_TarnwickGeometry_tile_volumes", (DL_FUNC)&_TarnwickGeometry_tile_volumes, 2},
    {"_TarnwickGeometry_alpha_tile_indexed", (DL_FUNC)&_TarnwickGeometry_alpha_tile_indexed, 5},
    {"_TarnwickGeometry_join_tiles", (DL_FUNC)&_TarnwickGeometry_join_tiles, 1},
    {"_TarnwickGeometry_fixed_alpha_reference",
     (DL_FUNC)&_TarnwickGeometry_fixed_alpha_reference, 4},
    {"_TarnwickGeometry_interrupted_hull", (DL_FUNC)&_TarnwickGeometry_interrupted_hull, 5},
    {"_TarnwickGeometry_alpha_hull_groups", (DL_FUNC)&_TarnwickGeometry_alpha_hull_groups, 7},
    {"_TarnwickGeometry_join_groups", (DL_FUNC)&_TarnwickGeometry_join_groups, 3},
    {"_TarnwickGeometry_foreign_corners", (DL_FUNC)&_TarnwickGeometry_foreign_corners, 5},
    {"_TarnwickGeometry_scan_points", (DL_FUNC)&_TarnwickGeometry_scan_points, 3},
    {"_TarnwickGeometry_read_point_file", (DL_FUNC)&_TarnwickGeometry_read_point_file, 3},
    {"_TarnwickGeometry_tile_tree", (DL_FUNC)&_TarnwickGeometry_tile_tree, 4},
    {"_TarnwickGeometry_write_tile_store", (DL_FUNC)&_TarnwickGeometry_write_tile_store, 9},
    {"_TarnwickGeometry_tile_runs", (DL_FUNC)&_TarnwickGeometry_tile_runs, 5},
    {"_TarnwickGeometry_group_values", (DL_FUNC)&_TarnwickGeometry_group_values, 2},
    {"_TarnwickGeometry_write_group_store", (DL_FUNC)&_TarnwickGeometry_write_group_store, 6},
    {"_TarnwickGeometry_alpha_tile_store", (DL_FUNC)&_TarnwickGeometry_alpha_tile_store, 9},
    {"_TarnwickGeometry_store_tile", (DL_FUNC)&_TarnwickGeometry_store_tile, 6},
    {"_TarnwickGeometry_join_ply_parts", (DL_FUNC)&_TarnwickGeometry_join_ply_parts, 3},
    {"_TarnwickGeometry_join_parts", (DL_FUNC)&_TarnwickGeometry_join_parts, 1},
    {"_TarnwickGeometry_write_group_part", (DL_FUNC)&_TarnwickGeometry_write_group_part, 3},
    {"_TarnwickGeometry_join_group_parts", (DL_FUNC)&_TarnwickGeometry_join_group_parts, 4},
    {"_TarnwickGeometry_read_ply_mesh", (DL_FUNC)&_TarnwickGeometry_read_ply_mesh, 1},
    {"_TarnwickGeometry_write_mesh_file", (DL_FUNC)&_TarnwickGeometry_write_mesh_file, 9},
    {"_TarnwickGeometry_path_info", (DL_FUNC)&_TarnwickGeometry_path_info, 1},
    {"_TarnwickGeometry_probe_output", (DL_FUNC)&_TarnwickGeometry_probe_output, 1},
    {"_TarnwickGeometry_outer_triangles", (DL_FUNC)&_TarnwickGeometry_outer_triangles, 3},
    {"_TarnwickGeometry_inside_mesh", (DL_FUNC)&_TarnwickGeometry_inside_mesh, 3},
    {"_TarnwickGeometry_alpha_wrap", (DL_FUNC)&_TarnwickGeometry_alpha_wrap, 4},
    {"_TarnwickGeometry_alpha_tiles", (DL_FUNC)&_TarnwickGeometry_alpha_tiles, 12},
    {"_TarnwickGeometry_threads_running", (DL_FUNC)&_TarnwickGeometry_threads_running, 0},
    {"_TarnwickGeometry_alpha_hull_groups_threaded",
     (DL_FUNC)&_TarnwickGeometry_alpha_hull_groups_threaded, 8},
    {NULL, NULL, 0}};

// The one symbol the library exports (the others are hidden: Makevars.in).
extern "C" attribute_visible void R_init_TarnwickGeometry(DllInfo* dll) {
  // R calls this function when it loads the library and finds it by its name, so a renamed package
  // needs it renamed too. The table goes in the place for .Call routines, and the nulls say that
  // there are none for .C, .Fortran or .External.
  R_registerRoutines(dll, NULL, CallEntries, NULL, NULL);
  // With dynamic lookup off, a routine that is missing from the table is not found by searching
  // the library's symbols, so a forgotten row shows up as an error at the first call.
  R_useDynamicSymbols(dll, FALSE);
}
