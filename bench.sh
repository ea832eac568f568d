#!/usr/bin/env bash
# Release build of the benchmarks; runs every benchmark and prints one table.
# Extra arguments go to the benchmark program (for example --benchmark_filter=Ring).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build-bench -DCMAKE_BUILD_TYPE=Release -DLUMBRIX_TESTS=OFF -DLUMBRIX_BENCH=ON
cmake --build build-bench -j "$(lumbrix_jobs)" --target lumbrix_bench lumbrix_bench_ui
# The core benchmarks, then the list views' (Qt, offscreen).
export QT_QPA_PLATFORM=offscreen
for program in lumbrix_bench lumbrix_bench_ui; do
  if command -v python3 >/dev/null 2>&1; then
    build-bench/bin/$program --benchmark_format=json "$@" | python3 scripts/bench_table.py
  else
    build-bench/bin/$program --benchmark_counters_tabular=true "$@"
  fi
done
