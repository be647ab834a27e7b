#!/bin/sh
# Instruction counts (valgrind's callgrind) of the package call, of the
# floor (CGAL's Delaunay triangulation alone) and of the bare fixed-alpha
# program on the same 1e5 uniform points at the closed alpha (or, with
# BENCH_CG_K=0.9, at the small one: radius 0.9 point spacings). Only the
# call is counted: --toggle-collect on the package's .Call entry, on the
# floor's floor_work() and on the bare program's shape_work(). Writes
# bench/build/callgrind.md, which the next `make bench` folds into
# RESULTS.md. Takes a few minutes.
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
  # Makes sure the programs are built and current (run.R builds them with
  # the package's flags).
  BENCH_BUILD_ONLY=1 Rscript --vanilla run.R

  valgrind --tool=callgrind --toggle-collect='shape_work*' \
    --callgrind-out-file="$build/callgrind$tag.bare.out" "$build/bare" "$pts" "$alpha" \
    >"$build/callgrind$tag.bare.log" 2>&1 &
  bare_pid=$!
  valgrind --tool=callgrind --toggle-collect='floor_work*' \
    --callgrind-out-file="$build/callgrind$tag.floor.out" "$build/floor" "$pts" "$alpha" \
    >"$build/callgrind$tag.floor.log" 2>&1 &
  floor_pid=$!
  R -d "valgrind --tool=callgrind --toggle-collect=_Tarnwick_FAS_cpp_with_labels --callgrind-out-file=$build/callgrind$tag.package.out" \
    --vanilla --no-echo -f contender.R --args package "$pts" "$alpha" \
    >"$build/callgrind$tag.package.log" 2>&1
  wait $bare_pid
  wait $floor_pid
fi

total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
ir_bare=$(total "$build/callgrind$tag.bare.out")
ir_floor=$(total "$build/callgrind$tag.floor.out")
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
  echo "| contender | instructions (Ir) | ratio to floor | ratio to bare |"
  echo "| --- | --- | --- | --- |"
  echo "| floor | $ir_floor | 1.000 | $(awk "BEGIN { printf \"%.3f\", $ir_floor / $ir_bare }") |"
  echo "| bare | $ir_bare | $(awk "BEGIN { printf \"%.3f\", $ir_bare / $ir_floor }") | 1.000 |"
  echo "| package call | $ir_pkg | $(awk "BEGIN { printf \"%.3f\", $ir_pkg / $ir_floor }") | $(awk "BEGIN { printf \"%.3f\", $ir_pkg / $ir_bare }") |"
  echo
  echo "Largest inclusive costs in the package call (callgrind_annotate --inclusive=yes):"
  echo
  echo '```'
  top "$build/callgrind$tag.package.out" 30
  echo '```'
  echo
  echo "The package's own parts (ranks of cells and facets, corners, labels, output, volumes):"
  echo
  echo '```'
  top "$build/callgrind$tag.package.out" 100000 |
    grep -E 'rank_cells|boundary_at|for_each_finite_facet|marked_last|collect_corners|label_surface|look_up_labels|PointLabels|write_surface|hull_list|cell_volume|intake' | head -14
  echo '```'
} >"$build/callgrind$tag.md"
cat "$build/callgrind$tag.md"
