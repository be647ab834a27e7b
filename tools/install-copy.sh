#!/bin/sh
# Installs both packages, TarnwickGeometry then Tarnwick, into the library
# folder LIB from a scratch copy of their sources, so that objects built with
# other flags never land in (or come from) the checkout's src/ folders, and a
# concurrent `make install` cannot swap them mid-run. Extra arguments go to
# R CMD INSTALL; the environment (R_MAKEVARS_USER, say) passes through.
# Tarnwick's install loads TarnwickGeometry (its imports) to lazy-load its
# R code: with INSTALL_PRELOAD set (a sanitizer's runtime, which must come
# first in a process that loads an instrumented library) that step runs
# with it preloaded.
#
#   sh tools/install-copy.sh LIB [R CMD INSTALL options]
set -e
cd "$(dirname "$0")/.."
R=${R:-R}
lib=$1
shift
mkdir -p "$lib"
lib=$(cd "$lib" && pwd)
work=$(mktemp -d 2>/dev/null || echo "${TMPDIR:-/tmp}/tarnwick-copy.$$")
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
copy() {
  mkdir -p "$2"
  for f in DESCRIPTION NAMESPACE configure cleanup R src inst man; do
    [ -e "$1/$f" ] && cp -R "$1/$f" "$2/"
  done
  rm -f "$2"/src/*.o "$2"/src/*.so "$2"/src/Makevars
}
copy TarnwickGeometry "$work/TarnwickGeometry"
copy . "$work/Tarnwick"
R_LIBS="$lib${R_LIBS:+:$R_LIBS}" "$R" CMD INSTALL --no-test-load --library="$lib" "$@" "$work/TarnwickGeometry"
if [ -n "$INSTALL_PRELOAD" ]; then
  LD_PRELOAD="$INSTALL_PRELOAD" ASAN_OPTIONS="detect_leaks=0" \
    R_LIBS="$lib${R_LIBS:+:$R_LIBS}" "$R" CMD INSTALL --no-test-load --library="$lib" "$@" "$work/Tarnwick"
else
  R_LIBS="$lib${R_LIBS:+:$R_LIBS}" "$R" CMD INSTALL --no-test-load --library="$lib" "$@" "$work/Tarnwick"
fi
