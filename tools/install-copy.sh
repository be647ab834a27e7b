#!/bin/sh
# Installs both packages, TarnwickGeometry then Tarnwick, into the library
# folder LIB from a scratch copy of their sources, so that objects built with
# other flags never land in (or come from) the checkout's src/ folders, and a
# concurrent `make install` cannot swap them mid-run. Extra arguments go to
# R CMD INSTALL; the environment (R_MAKEVARS_USER, say) passes through.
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
R_LIBS="$lib${R_LIBS:+:$R_LIBS}" "$R" CMD INSTALL --no-test-load --library="$lib" "$@" "$work/Tarnwick"
