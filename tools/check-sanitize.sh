#!/bin/sh
# Builds both packages with AddressSanitizer and UndefinedBehaviorSanitizer
# into .lib/asan and runs both test suites with that build. Any report
# from either sanitizer, in the test runner or in a child R process the tests
# start, fails the check.
#
# Notes on the set-up:
# - R itself is not instrumented, so the ASan runtime must be the first
#   library loaded into the process: it is preloaded with LD_PRELOAD (the
#   gcc runtime that matches the compiler R uses).
# - detect_leaks=0: R deliberately leaves its heap and global state for the
#   operating system to reclaim at exit, so LeakSanitizer's exit-time report
#   would list thousands of R's own blocks. Leaks are checked with valgrind
#   instead (make check-valgrind), which can attribute them to our code.
# - The compiler flags go through a temporary user Makevars file
#   (R_MAKEVARS_USER), so nothing in ~/.R or src/ is touched.
set -e
cd "$(dirname "$0")/.."
R=${R:-R}
RSCRIPT=${RSCRIPT:-Rscript}
LIB="$PWD/.lib/asan"
CXX=$("$R" CMD config CXX | cut -d' ' -f1)
ASAN_RT=$($CXX -print-file-name=libasan.so)
if [ ! -e "$ASAN_RT" ]; then
  echo "check-sanitize: no ASan runtime found for $CXX (libasan.so)" >&2
  exit 1
fi

work=$(mktemp -d 2>/dev/null || echo "${TMPDIR:-/tmp}/tarnwick-asan.$$")
mkdir -p "$work/logs"
trap 'rm -rf "$work"' EXIT

san="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cat > "$work/Makevars" <<MV
CXXFLAGS = -g -O1 $san
CXX11FLAGS = -g -O1 $san
CXX14FLAGS = -g -O1 $san
CXX17FLAGS = -g -O1 $san
LDFLAGS = $san
MV

# Built from a copy of the sources: sanitizer objects left in src/ would be
# picked up by the next plain install (and others may be building there).
R_MAKEVARS_USER="$work/Makevars" INSTALL_PRELOAD="$ASAN_RT" sh tools/install-copy.sh "$LIB"

status=0
# R_LIBS: the worker processes some tests start (future's multisession)
# find the instrumented packages too.
R_LIBS="$LIB${R_LIBS:+:$R_LIBS}" LD_PRELOAD="$ASAN_RT" \
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$work/logs/asan" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/logs/ubsan" \
  "$RSCRIPT" tools/run-tests.R --lib="$LIB" || status=$?

if ls "$work/logs"/* >/dev/null 2>&1; then
  echo "check-sanitize: sanitizer reports:" >&2
  cat "$work/logs"/* >&2
  status=1
else
  echo "check-sanitize: no sanitizer reports"
fi
exit $status
