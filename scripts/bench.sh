#!/usr/bin/env bash
# Builds in Release and runs every benchmark in bench/, then prints one table: each figure's ratio to
# the baseline timed in the same run, its goal, and whether it met it. A benchmark that draws runs
# under xvfb-run. Arguments go to the Google Benchmark programs (for example --benchmark_filter=Open).
# Exits non-zero when a benchmark did not build or did not run through; a missed goal is only shown.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=build/bench
results="$build/bench-results"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCVL_BENCH=ON -DCVL_TESTS=OFF -DCVL_GUI=ON \
  -DCVL_SANITIZE=OFF || exit 1
jobs="${CVL_JOBS:-3}"
rm -rf "$results"
mkdir -p "$results"

names=()
for source in bench/*_bench.cpp; do
  name=$(basename "$source" _bench.cpp)
  names+=("$name")
  if ! cmake --build "$build" -j "$jobs" --target "cvl_bench_$name"; then
    echo "bench.sh: cvl_bench_$name did not build" >&2
    echo build >"$results/$name.status"
  fi
done

for name in "${names[@]}"; do
  [ -f "$results/$name.status" ] && continue
  program="$build/bench/cvl_bench_$name"
  run=("$program")
  grep -q '^#include <wx/' "bench/${name}_bench.cpp" && run=(xvfb-run -a -s "-screen 0 1280x1024x24" "$program")
  echo "== cvl_bench_$name"
  if grep -q '^#include <benchmark/benchmark.h>' "bench/${name}_bench.cpp"; then
    "${run[@]}" --benchmark_counters_tabular=true --benchmark_out="$results/$name.json" \
      --benchmark_out_format=json "$@"
  else
    "${run[@]}" | tee "$results/$name.txt"
  fi
  echo "$?" >"$results/$name.status"
done

echo
python3 scripts/bench_table.py "$results"
