#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in fuzz-build/ and runs one.
#   ./fuzz.sh                 lists the targets
#   ./fuzz.sh <target> [seconds] [libFuzzer args...]
# The corpus lives in fuzz-build/corpus/<target>, seeded from fuzz/corpus/<target>;
# crashes land in fuzz-build/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
CC=clang CXX=clang++ lumbrix_configure fuzz-build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRIX_FUZZ=ON -DLUMBRIX_TESTS=OFF
if [ $# -eq 0 ]; then
  ls fuzz/fuzz_*.cpp 2>/dev/null | sed 's#fuzz/##; s#\.cpp##'
  exit 0
fi
target="$1"
seconds="${2:-120}"
shift $(( $# >= 2 ? 2 : 1 ))
cmake --build fuzz-build -j "$(lumbrix_jobs)" --target "$target"
mkdir -p "fuzz-build/corpus/$target"
# The seeds shipped in fuzz/corpus/<target> (fixtures of the reader's tests)
# are read too; new units go to the working corpus only.
seeds=()
if [ -d "fuzz/corpus/$target" ]; then
  seeds=("$PWD/fuzz/corpus/$target")
fi
cd fuzz-build
exec "bin/$target" -max_total_time="$seconds" -artifact_prefix="./$target-" "$@" "corpus/$target" "${seeds[@]}"
