#!/bin/sh
# Instruction counts (valgrind's callgrind) of the package call and of the
# bare program on the same 1e5 uniform points at the closed alpha (or, with
# BENCH_CG_K=0.9, at the small one: radius 0.9 point spacings). Only the
# call is counted: --toggle-collect on the package's .Call entry and on the
# bare program's shape_work(). Writes bench/build/callgrind.md, which the
# next `make bench` folds into RESULTS.md. Takes a few minutes.
set -e
cd "$(dirname "$0")"
bench=$(pwd)
build="$bench/build"
mkdir -p "$build/data"
n=${BENCH_CG_N:-100000}
k=${BENCH_CG_K:-10}
# The closed alpha's report is the one RESULTS.md takes in; another one is
# written beside it.
tag=""; [ "$k" = 10 ] || tag="-k$k"
export BENCH_DIR="$bench" R_LIBS="$build/lib"
pts="$build/data/cube_$n.bin"
alpha=$(Rscript --vanilla -e "source('inputs.R'); if (!file.exists('$pts')) write_points(gen_cube($n), '$pts'); cat(format(($k * $n^(-1/3))^2, digits = 17))")

# --report rebuilds the summary from the last counts without running again.
if [ "$1" != "--report" ]; then
  # Makes sure the bare program exists (run.R builds it with the package's flags).
  [ -x "$build/bare" ] || BENCH_BUILD_ONLY=1 Rscript --vanilla run.R

  valgrind --tool=callgrind --toggle-collect='shape_work*' \
    --callgrind-out-file="$build/callgrind$tag.bare.out" "$build/bare" "$pts" "$alpha" \
    >"$build/callgrind$tag.bare.log" 2>&1 &
  bare_pid=$!
  R -d "valgrind --tool=callgrind --toggle-collect=_Tarnwick_FAS_cpp_with_labels --callgrind-out-file=$build/callgrind$tag.package.out" \
    --vanilla --no-echo -f contender.R --args package "$pts" "$alpha" \
    >"$build/callgrind$tag.package.log" 2>&1
  wait $bare_pid
fi

total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
ir_bare=$(total "$build/callgrind$tag.bare.out")
ir_pkg=$(total "$build/callgrind$tag.package.out")
# Only the package's own frames, with file names cut to the last part (the
# build ran in a temporary folder) and without object paths.
top() {
  callgrind_annotate --inclusive=yes --threshold=99 "$1" 2>/dev/null |
    grep -E '^ *[0-9,]+ ' | grep -v -E 'libR\.so|/bin/exec/R|libc\.so|ld-linux|PROGRAM TOTALS|below main' |
    sed -E 's/ \[[^]]*\]$//; s#%\)  [^ :]*/#%)  #' |
    head -${2:-25} | cut -c1-140
}
{
  echo "## Instruction counts (callgrind, $n uniform points, alpha = ($k point spacings)^2)"
  echo
  echo "| contender | instructions (Ir) | ratio to bare |"
  echo "| --- | --- | --- |"
  echo "| bare | $ir_bare | 1.000 |"
  echo "| package call | $ir_pkg | $(awk "BEGIN { printf \"%.3f\", $ir_pkg / $ir_bare }") |"
  echo
  echo "Largest inclusive costs in the package call (callgrind_annotate --inclusive=yes):"
  echo
  echo '```'
  top "$build/callgrind$tag.package.out" 30
  echo '```'
  echo
  echo "The package's own parts (intake with the label map inserts, labels per vertex, output, volumes):"
  echo
  echo '```'
  top "$build/callgrind$tag.package.out" 100000 | grep -E 'intake|LabelMap|label_map|summed_volume|VertexLabels|VertexNumbering|write_triangles' | head -12
  echo '```'
} >"$build/callgrind$tag.md"
cat "$build/callgrind$tag.md"
