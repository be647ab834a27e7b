#!/bin/sh
# Finds CGAL (headers), GMP and Boost (headers) and writes a package's
# src/Makevars from its src/Makevars.in:
#
#   sh find-cgal.sh PACKAGE_NAME
#
# run from the package's source folder. TarnwickGeometry's configure runs it
# from its own source tree, Tarnwick's from the installed TarnwickGeometry,
# so both packages are built against the same libraries with the same
# flags. It test-compiles probe.cpp (beside this script) against the shared
# headers; on failure it says which system packages to install and exits 1.
#
# Overrides: INCLUDE_DIR and LIB_DIR (extra header and library folders),
# CGAL_LIBS (the link line, default "-lgmp").

pkg=${1:-the package}
here=$(cd "$(dirname "$0")" && pwd)

: "${R_HOME:=$(R RHOME)}"
if [ -z "$R_HOME" ]; then
  echo "configure: could not find R (R_HOME is not set and R RHOME failed)" >&2
  exit 1
fi
CXX=$("${R_HOME}/bin/R" CMD config CXX)
CXXFLAGS=$("${R_HOME}/bin/R" CMD config CXXFLAGS)
CPPFLAGS=$("${R_HOME}/bin/R" CMD config CPPFLAGS)
LDFLAGS=$("${R_HOME}/bin/R" CMD config LDFLAGS)

CGAL_CPPFLAGS=""
[ -n "$INCLUDE_DIR" ] && CGAL_CPPFLAGS="-I$INCLUDE_DIR"
: "${CGAL_LIBS:=-lgmp}"
[ -n "$LIB_DIR" ] && CGAL_LIBS="-L$LIB_DIR $CGAL_LIBS"

probe_dir=$(mktemp -d 2>/dev/null || echo "${TMPDIR:-/tmp}/tarnwick-configure.$$")
mkdir -p "$probe_dir"
trap 'rm -rf "$probe_dir"' EXIT

echo "checking for CGAL, GMP and Boost with $CXX ..."
if ! $CXX $CPPFLAGS $CGAL_CPPFLAGS "-I$here/../include" $CXXFLAGS "$here/probe.cpp" \
     -o "$probe_dir/probe" $LDFLAGS $CGAL_LIBS >"$probe_dir/log" 2>&1; then
  cat "$probe_dir/log" >&2
  cat >&2 <<MSG

------------------------------------------------------------------------
configure: $pkg could not compile and link a small program against CGAL,
GMP and Boost. Install their development files:

  Debian/Ubuntu: apt-get install libcgal-dev libgmp-dev libboost-dev
  Fedora:        dnf install CGAL-devel gmp-devel boost-devel
  macOS:         brew install cgal gmp boost

If they live in a non-standard place, set INCLUDE_DIR and LIB_DIR, e.g.
  R CMD INSTALL --configure-vars='INCLUDE_DIR=/opt/include LIB_DIR=/opt/lib' .
------------------------------------------------------------------------
MSG
  exit 1
fi
echo "checking for CGAL, GMP and Boost ... yes"

# The volume and distance arithmetic must not be contracted into fused
# multiply-adds; every compiler R uses in practice knows this flag.
FP_CONTRACT_FLAG=""
echo 'int main() { return 0; }' > "$probe_dir/fp.cpp"
if $CXX $CXXFLAGS -ffp-contract=off "$probe_dir/fp.cpp" -o "$probe_dir/fp" >/dev/null 2>&1; then
  FP_CONTRACT_FLAG="-ffp-contract=off"
fi
echo "floating-point contraction flag: ${FP_CONTRACT_FLAG:-none}"

sed -e "s|@CGAL_CPPFLAGS@|$CGAL_CPPFLAGS|" \
    -e "s|@CGAL_LIBS@|$CGAL_LIBS|" \
    -e "s|@FP_CONTRACT_FLAG@|$FP_CONTRACT_FLAG|" \
    src/Makevars.in > src/Makevars
