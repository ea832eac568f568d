#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests. Extra arguments go to
# ctest (for example: ./test.sh -L targetdb).
#   ./test.sh         build-test/ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                     every test
#   ./test.sh --tsan  build-tsan/ with ThreadSanitizer, the tests of the labels
#                     whose code runs threads (LUMBRIX_THREADED_LABELS in CMakeLists.txt)
# Both trees compile each target in batches of files (LUMBRIX_UNITY) with line
# tables only for debug information (LUMBRIX_LINE_DEBUG_INFO), and build-test's
# undefined-behaviour checks trap (LUMBRIX_UBSAN_TRAP), linked by lld
# (LUMBRIX_LINKER): a clean build on two cores takes far less that way, and
# each test process starts several times faster.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
tsan=0
if [ "${1:-}" = "--tsan" ]; then
  tsan=1
  shift
fi
lumbrix_install_packages
export QT_QPA_PLATFORM=offscreen
start=$SECONDS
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
if [ "$tsan" = 1 ]; then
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
  # handle_sigill: a failed undefined-behaviour check (LUMBRIX_UBSAN_TRAP) is
  # reported with its stack.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_sigill=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-test
  ctest --output-on-failure -j "$(lumbrix_jobs)" "$@"
fi
