# The bench's C++ programs, built with the package's compiler and flags:
#   floor        CGAL's plain Delaunay triangulation alone (floor.cpp)
#   floor-parallel  the same of the package's tiles, all at once, a process
#                each (floor-parallel.cpp)
#   bare         CGAL's fixed-alpha shape and its facets (bare.cpp)
#   bare-assert  the same without -DNDEBUG: CGAL's assertions compiled in
#   wrap         CGAL's alpha wrapping alone (wrap.cpp), for alpha_wrap()
#   phases       the single call's steps with the package's headers, timed
#                one by one (phases.cpp; by hand, see bench/README.md)
# Sourced by run.R and tiles.R with `bench_dir` and `build` set; each
# program is rebuilt only when its source or the headers it reads change.

r_config <- function(var) {
  trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", var), stdout = TRUE))
}
# R adds -DNDEBUG to every package compile (R_XTRA_CPPFLAGS in Makeconf),
# and the package adds -ffp-contract=off; "bare-assert" builds without
# NDEBUG, so that CGAL's assertions, pre- and postconditions are compiled in.
include_dir <- file.path(dirname(bench_dir), "TarnwickGeometry", "inst", "include")
cxx <- r_config("CXX")
cxx_flags <- c(r_config("CPPFLAGS"), r_config("CXXPICFLAGS"), r_config("CXXFLAGS"),
               "-ffp-contract=off")
program_cmd <- function(src, out, ndebug, libs = NULL) {
  paste(cxx, if (ndebug) "-DNDEBUG", paste(cxx_flags, collapse = " "),
        paste0("-I", shQuote(include_dir)),
        shQuote(file.path(bench_dir, src)), "-o", shQuote(out), r_config("LDFLAGS"), libs, "-lgmp")
}
headers <- function(...) c(file.path(include_dir, "tarnwick", c(...)),
                           file.path(bench_dir, "point_file.h"))
programs <- list(
  floor = list(src = "floor.cpp", ndebug = TRUE,
               deps = c(headers("alpha_shape.h", "cgal_failures.h"), file.path(bench_dir, "floor.h"))),
  `floor-parallel` = list(src = "floor-parallel.cpp", ndebug = TRUE,
                          deps = c(headers("alpha_shape.h", "cgal_failures.h"),
                                   file.path(bench_dir, "floor.h"))),
  bare = list(src = "bare.cpp", ndebug = TRUE,
              deps = headers("alpha_shape.h", "cgal_failures.h", "cell_volume.h")),
  `bare-assert` = list(src = "bare.cpp", ndebug = FALSE,
                       deps = headers("alpha_shape.h", "cgal_failures.h", "cell_volume.h")),
  # CGAL's alpha wrapping converts exact numbers with MPFR.
  wrap = list(src = "wrap.cpp", ndebug = TRUE, libs = "-lmpfr",
              deps = headers("alpha_shape.h", "cgal_failures.h")),
  phases = list(src = "phases.cpp", ndebug = TRUE,
                deps = list.files(file.path(include_dir, "tarnwick"), "[.]h$", full.names = TRUE)))
program_path <- function(name) file.path(build, name)

# Builds the named programs that are missing or older than their sources,
# side by side (each is a CGAL-sized compile).
build_programs <- function(names) {
  stale <- function(name) {
    out <- program_path(name)
    src <- c(file.path(bench_dir, programs[[name]]$src), programs[[name]]$deps)
    !file.exists(out) || file.mtime(out) < max(file.mtime(src))
  }
  todo <- Filter(stale, names)
  if (!length(todo)) return(invisible())
  cmds <- vapply(todo, function(name) {
    p <- programs[[name]]
    program_cmd(p$src, program_path(name), p$ndebug, p$libs)
  }, "")
  message("building ", paste(todo, collapse = ", "), ":\n  ", paste(cmds, collapse = "\n  "))
  status <- system(paste(paste0("(", cmds, ")", collapse = " & "), "& wait"))
  if (status != 0 || any(vapply(todo, stale, NA))) {
    stop("could not build ", paste(todo, collapse = ", "))
  }
}
