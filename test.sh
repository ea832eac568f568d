#!/usr/bin/env bash
# Installs what is missing, builds build-test/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. Extra arguments go to ctest
# (for example: ./test.sh -L targetdb).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build-test -DCMAKE_BUILD_TYPE=Debug -DLUMBRIX_SANITIZE=ON -DLUMBRIX_TESTS=ON
cmake --build build-test -j "$(lumbrix_jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j "$(lumbrix_jobs)" "$@"
