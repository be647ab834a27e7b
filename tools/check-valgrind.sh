#!/bin/sh
# Runs the whole test suite in R under valgrind's memcheck and fails on any
# memcheck error or on any block definitely lost from our shared library.
# The package is built with the usual flags from a copy of the sources into
# .lib/valgrind, so a concurrent `make install` cannot swap it mid-run. Child R
# processes the tests start (fuzzing, memory, interrupts) run natively:
# valgrind follows only the main process.
#
# R itself leaves some memory for the operating system to reclaim at exit;
# those blocks are summed and shown, but only losses whose allocation stack
# goes through Tarnwick.so or TarnwickGeometry.so count against the packages.
#
# Valgrind ignores changes of the floating-point rounding mode, which CGAL's
# interval filters rely on; tests that depend on them on nearly degenerate
# input are skipped (TARNWICK_UNDER_VALGRIND).
set -e
cd "$(dirname "$0")/.."
R=${R:-R}
if ! command -v valgrind >/dev/null 2>&1; then
  echo "check-valgrind: valgrind is not installed (apt-get install valgrind)" >&2
  exit 1
fi
work=$(mktemp -d 2>/dev/null || echo "${TMPDIR:-/tmp}/tarnwick-valgrind.$$")
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
LIB="$PWD/.lib/valgrind"
# Kept after the run, for reading the full reports.
log="$LIB/memcheck.log"

sh tools/install-copy.sh "$LIB"

# R's exit status 1 means failed tests: shown, but the verdict here is
# memcheck's, since valgrind also computes long double in 64 bits and a few
# numeric tests can fail for that reason alone. Any other status (a crash,
# an abort) fails the check.
status=0
tests=0
TARNWICK_UNDER_VALGRIND=1 \
  "$R" -d "valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=none --num-callers=40 --log-file=$log" \
  --vanilla --slave -f tools/run-tests.R --args --lib="$LIB" || tests=$?
case "$tests" in
  0) ;;
  1) echo "check-valgrind: some tests failed under valgrind (see above)" >&2 ;;
  *) echo "check-valgrind: R ended abnormally under valgrind (status $tests)" >&2; status=1 ;;
esac

# Splits the log into records (a record ends at a blank "==pid==" line):
# memory errors and definitely-lost blocks, each counted as ours when its
# stack goes through Tarnwick.so or TarnwickGeometry.so. Errors elsewhere (R's graphics devices and
# font libraries report a few) are counted and shown, not failed on.
awk -v ours_file="$work/ours-records" '
  function flush() {
    if (rec == "") return
    mine = (rec ~ /Tarnwick(Geometry)?\.so/)
    if (rec ~ /definitely lost in loss record/) {
      split(rec, w, " "); bytes = w[2]; gsub(",", "", bytes)
      if (mine) { lost += bytes; print rec > ours_file }
    } else if (rec ~ /\n==[0-9]+== +(at|by) 0x/ && rec !~ /lost in loss record/) {
      if (mine) { errs++; print rec > ours_file } else others++
    }
    rec = ""
  }
  /^==[0-9]+== *$/ { flush(); next }
  { rec = rec $0 "\n" }
  END { flush(); printf "%d %d %d\n", errs + 0, lost + 0, others + 0 }
' "$log" > "$work/counts"
read ours_errors ours_lost other_errors < "$work/counts"
grep -E "definitely lost:|ERROR SUMMARY:" "$log" | sed 's/^==[0-9]*== */memcheck (whole process): /'
echo "check-valgrind: $ours_errors memcheck errors and $ours_lost bytes definitely lost through Tarnwick.so and TarnwickGeometry.so ($other_errors errors elsewhere)"
if [ "$ours_errors" != "0" ] || [ "$ours_lost" != "0" ]; then
  cat "$work/ours-records" >&2
  status=1
fi
if [ "$status" != "0" ]; then
  echo "check-valgrind: FAILED (full log: $log)" >&2
fi
exit $status
