# Routines for the tests only, not for users (unexported): their arguments
# are those of Tarnwick's routine (a 3 x n double matrix, alpha, labels and
# the volume flag), checked by the caller.

# Tarnwick's single call computed on CGAL's fixed-alpha shape, as it first
# was: the reference the tests hold the ranked classification to.
fixed_alpha_reference <- function(points, alpha, labels, volume = FALSE) {
  .Call(`_TarnwickGeometry_fixed_alpha_reference`, points, alpha, labels, volume)
}

# Tarnwick's single call as its routine computes it, interrupted as by a
# Ctrl-C just before its `phase`-th check for interrupts (1 to 5; see
# src/geometry.h), for the tests of what an interrupt leaves behind.
interrupted_hull <- function(points, alpha, labels, volume, phase) {
  .Call(`_TarnwickGeometry_interrupted_hull`, points, alpha, labels, volume, as.integer(phase))
}
