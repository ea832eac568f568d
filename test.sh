#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests. Extra arguments go to
# ctest (for example: ./test.sh -L targetdb).
#   ./test.sh         build-test/ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                     every test
#   ./test.sh --tsan  build-tsan/ with ThreadSanitizer, the tests of the labels
#                     whose code runs threads (LUMBRIX_THREADED_LABELS in CMakeLists.txt)
#   ./test.sh --release
#                     build-release/: RelWithDebInfo, no sanitizer, each source
#                     compiled on its own (no batches), every test; then every
#                     test program once whole (--whole)
#   ./test.sh --whole [TREE] [PROGRAM...]
#                     runs each TREE/bin/*_tests once as one process without a
#                     filter (default tree build-test/, built beforehand), so a
#                     test that leaves a global behind fails a later one; the
#                     programs named (default: all)
# The sanitizer trees compile each target in batches of files (LUMBRIX_UNITY) with line
# tables only for debug information (LUMBRIX_LINE_DEBUG_INFO), and build-test's
# undefined-behaviour checks trap (LUMBRIX_UBSAN_TRAP), linked by lld
# (LUMBRIX_LINKER): a clean build on two cores takes far less that way, and
# each test process starts several times faster.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
mode=test
case "${1:-}" in
  --tsan) mode=tsan; shift ;;
  --release) mode=release; shift ;;
  --whole) mode=whole; shift ;;
esac
lumbrix_install_packages
export QT_QPA_PLATFORM=offscreen
start=$SECONDS
# The options a sanitizer tree's tests run with; handle_sigill: a failed
# undefined-behaviour check (LUMBRIX_UBSAN_TRAP) is reported with its stack.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_sigill=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# run_whole <tree> [program...]: each test program of the tree once as one
# process, all its test cases in a row; at most lumbrix_jobs programs at once.
# A program runs in <tree>/whole/ (tests that save screenshots or text files
# save them into the current folder) and its output goes to
# <tree>/whole/<program>.log; the failed ones are named and their failures
# printed.
run_whole() {
  local tree="$1"
  shift
  local programs=("$@")
  if [ ${#programs[@]} -eq 0 ]; then
    for p in "$tree"/bin/*_tests; do
      [ -x "$p" ] && programs+=("$(basename "$p")")
    done
  fi
  if [ "$(basename "$tree")" = build-tsan ]; then
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
  fi
  mkdir -p "$tree/whole"
  local whole_start=$SECONDS
  printf '%s\n' "${programs[@]}" |
    xargs -P "$(lumbrix_jobs)" -I{} sh -c \
      'cd "$1/whole" && if "$1/bin/$2" >"$2.log" 2>&1; then echo "whole: $2 passed"; else echo "whole: $2 FAILED (exit $?)"; fi' \
      sh "$(cd "$tree" && pwd)" {} | tee "$tree/whole/summary.txt"
  echo "test.sh: whole programs of $tree ran in $((SECONDS - whole_start)) s"
  local failed
  failed=$(grep -c FAILED "$tree/whole/summary.txt" || true)
  if [ "$failed" != 0 ]; then
    for p in $(sed -n 's/^whole: \([^ ]*\) FAILED.*/\1/p' "$tree/whole/summary.txt"); do
      echo "---- $p (log: $tree/whole/$p.log)"
      # A failure with the lines that say what failed.
      { grep -E -A4 'Failure$|ERROR|Sanitizer|Segmentation|Abort' "$tree/whole/$p.log" || tail -20 "$tree/whole/$p.log"; } | head -40
      grep -E '^\[  FAILED  \]' "$tree/whole/$p.log" | head -10
    done
    echo "test.sh: $failed test program(s) of $tree failed run whole" >&2
    return 1
  fi
}
# ctest starts the tests it knows to be long first; a fresh tree (CI's) knows
# nothing yet, so it is seeded with the slowest tests of a full run
# (scripts/ctest-costs.txt: name, runs, seconds). ctest keeps the file up to
# date from then on.
seed_test_costs() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    { cat scripts/ctest-costs.txt; echo "---"; } >"$costs"
  fi
}
if [ "$mode" = whole ]; then
  tree=build-test
  if [ $# -gt 0 ] && [ -d "$1/bin" ]; then
    tree="${1%/}"
    shift
  fi
  run_whole "$tree" "$@"
elif [ "$mode" = release ]; then
  # What a new user's plain build is: no sanitizer, no batches (every source
  # must include what it uses), optimised; lld and line tables only for speed.
  lumbrix_configure build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRIX_TESTS=ON -DLUMBRIX_SANITIZE=OFF \
    -DLUMBRIX_TSAN=OFF -DLUMBRIX_UNITY=OFF -DLUMBRIX_LINE_DEBUG_INFO=ON -DLUMBRIX_LINKER=lld
  cmake --build build-release -j "$(lumbrix_jobs)"
  echo "test.sh: build-release built in $((SECONDS - start)) s"
  seed_test_costs build-release
  (cd build-release && ctest --output-on-failure -j "$(lumbrix_jobs)" "$@")
  run_whole build-release
elif [ "$mode" = tsan ]; then
  lumbrix_configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DLUMBRIX_TSAN=ON -DLUMBRIX_TESTS=ON -DLUMBRIX_UNITY=ON \
    -DLUMBRIX_LINE_DEBUG_INFO=ON -DLUMBRIX_LINKER=lld
  cmake --build build-tsan -j "$(lumbrix_jobs)" --target lumbrix_threaded_tests
  echo "test.sh: build-tsan built in $((SECONDS - start)) s"
  seed_test_costs build-tsan
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
  cd build-tsan
  ctest --output-on-failure -j "$(lumbrix_jobs)" -L "$(cat threaded_labels.txt)" "$@"
else
  lumbrix_configure build-test -DCMAKE_BUILD_TYPE=Debug -DLUMBRIX_SANITIZE=ON -DLUMBRIX_TESTS=ON -DLUMBRIX_UNITY=ON \
    -DLUMBRIX_UBSAN_TRAP=ON -DLUMBRIX_LINE_DEBUG_INFO=ON -DLUMBRIX_LINKER=lld
  cmake --build build-test -j "$(lumbrix_jobs)"
  echo "test.sh: build-test built in $((SECONDS - start)) s"
  seed_test_costs build-test
  cd build-test
  ctest --output-on-failure -j "$(lumbrix_jobs)" "$@"
fi
