#!/bin/sh
# Instruction counts (valgrind's callgrind) of the companion's routines
# that run on R's thread alone, on two builds of TarnwickGeometry: what a
# change such as CGAL's thread support costs them. Only the routine's .Call
# entry is counted. Each build is a library folder with TarnwickGeometry
# installed in it:
#
#   BEFORE_LIB=DIR AFTER_LIB=DIR sh bench/callgrind-companion.sh
#
# Routines (companion-routines.R): alpha_tile() on 1e5 uniform points at
# the closed and the small alpha, alpha_sweep() at 4 alphas, the critical
# alphas (alpha_events()), alpha_hull_groups() on 250 groups of 400 points.
# Writes bench/build/callgrind-companion.md. Runs them side by side, a few
# minutes.
set -e
cd "$(dirname "$0")"
bench=$(pwd)
build="$bench/build"
mkdir -p "$build"
: "${BEFORE_LIB:?the library folder of the build before}"
: "${AFTER_LIB:?the library folder of the build after}"
runs="tile:10:alpha_tile tile:0.9:alpha_tile sweep:10:alpha_sweep spectrum:10:alpha_spectrum groups:10:alpha_hull_groups"
for build_name in before after; do
  lib=$BEFORE_LIB; [ "$build_name" = after ] && lib=$AFTER_LIB
  for r in $runs; do
    what=${r%%:*}; rest=${r#*:}; k=${rest%%:*}; entry=_TarnwickGeometry_${rest#*:}
    R_LIBS="$lib" R -d "valgrind --tool=callgrind --toggle-collect=$entry --callgrind-out-file=$build/cgc.$build_name.$what.$k.out" \
      --vanilla --no-echo -f companion-routines.R --args "$what" "$k" \
      >"$build/cgc.$build_name.$what.$k.log" 2>&1 &
  done
done
wait
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
{
  echo "## The companion's single-thread routines on two builds (callgrind, 1e5 uniform points)"
  echo
  echo "Before: \`$BEFORE_LIB\`; after: \`$AFTER_LIB\`."
  echo
  echo "| routine | alpha (point spacings) | before (Ir) | after (Ir) | after / before |"
  echo "| --- | --- | --- | --- | --- |"
  for r in $runs; do
    what=${r%%:*}; rest=${r#*:}; k=${rest%%:*}
    b=$(total "$build/cgc.before.$what.$k.out"); a=$(total "$build/cgc.after.$what.$k.out")
    echo "| $what | $k | $b | $a | $(awk "BEGIN { printf \"%.4f\", $a / $b }") |"
  done
} >"$build/callgrind-companion.md"
cat "$build/callgrind-companion.md"
