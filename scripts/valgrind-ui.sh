#!/usr/bin/env bash
# Runs the window (Qt UI) test programs of the release tree under valgrind's
# memcheck and reports the memory errors it finds: a use after free, a read of
# uninitialised memory, a bad free. The plain tree is the one where such a
# fault shows (AddressSanitizer's build lays memory out otherwise and can hide
# it). Run it before any window work is resolved.
#
# Usage: scripts/valgrind-ui.sh [label...]
#   label  the folders whose UI test programs run (loadscope, traceloom,
#          charts, em, auxlogs, pathwatch, scriptor, shell, ...); none: every
#          bin/*_ui_tests of the tree
# Environment:
#   LUMBRIX_RELEASE_TREE  the tree (default build-release/, built beforehand
#                         by ./test.sh --release)
#   LUMBRIX_JOBS          processes at once (at most 4, default 4)
#   VALGRIND_SHARDS       each program is cut into this many pieces by test
#                         (GoogleTest's sharding), so the pieces of a long
#                         program run side by side (default 4)
# Each piece's log goes to <tree>/valgrind/<program>.<piece>.log (the tests'
# output and valgrind's reports in their order, so each error follows the
# test that made it). Errors inside
# Qt, GLib and fontconfig alone are suppressed (scripts/valgrind.supp, each
# with its reason); every other error is printed and the script fails.
# Leaks are left to the AddressSanitizer tree (./test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${LUMBRIX_RELEASE_TREE:-build-release}"
command -v valgrind >/dev/null || { echo "valgrind-ui.sh: valgrind is missing (apt-get install valgrind)" >&2; exit 1; }
[ -d "$tree/bin" ] || { echo "valgrind-ui.sh: no $tree/bin; build it first (./test.sh --release)" >&2; exit 1; }
jobs="${LUMBRIX_JOBS:-4}"
[ "$jobs" -gt 4 ] && jobs=4
shards="${VALGRIND_SHARDS:-4}"

programs=()
if [ $# -eq 0 ]; then
  for p in "$tree"/bin/*_ui_tests; do
    [ -x "$p" ] && programs+=("$(basename "$p")")
  done
  [ ${#programs[@]} -gt 0 ] || { echo "valgrind-ui.sh: no UI test program in $tree/bin" >&2; exit 2; }
else
  for label in "$@"; do
    found=0
    for p in "$tree"/bin/"$label"*_ui_tests; do
      [ -x "$p" ] || continue
      programs+=("$(basename "$p")")
      found=1
    done
    [ "$found" = 1 ] || { echo "valgrind-ui.sh: no UI test program of label $label in $tree/bin" >&2; exit 2; }
  done
fi

out="$tree/valgrind"
mkdir -p "$out"
for program in "${programs[@]}"; do rm -f "$out/$program".*.log; done
export QT_QPA_PLATFORM=offscreen
export VALGRIND_SUPP="$PWD/scripts/valgrind.supp"
# The programs run in the log folder: tests that save screenshots save them
# into the current folder.
export VALGRIND_TREE="$(cd "$tree" && pwd)"
export VALGRIND_OUT="$(cd "$out" && pwd)"
export VALGRIND_SHARDS="$shards"
start=$SECONDS
for program in "${programs[@]}"; do
  for ((i = 0; i < shards; i++)); do echo "$program $i"; done
done | xargs -P "$jobs" -L 1 sh -c '
  program="$1"; piece="$2"
  cd "$VALGRIND_OUT"
  log="$VALGRIND_OUT/$program.$piece.log"
  GTEST_TOTAL_SHARDS="$VALGRIND_SHARDS" GTEST_SHARD_INDEX="$piece" \
    valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40 \
      --track-origins=yes --suppressions="$VALGRIND_SUPP" --gen-suppressions=all \
      "$VALGRIND_TREE/bin/$program" >"$log" 2>&1
  rc=$?
  echo "valgrind: $program piece $piece exit $rc"
' sh

status=0
logs=()
for program in "${programs[@]}"; do logs+=("$out/$program".*.log); done
for log in "${logs[@]}"; do
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -1)
  failed=$(grep -c '^\[  FAILED  \]' "$log" || true)
  if [ -z "$errors" ]; then
    echo "== $(basename "$log"): valgrind did not finish (see the log)"
    status=1
  elif [ "$errors" != 0 ] || [ "$failed" != 0 ]; then
    echo "== $(basename "$log"): $errors error(s), $failed failed test line(s)"
    # The test that was running and each error's first frames.
    grep -E '^\[ RUN|^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|Source and|Syscall)|^==[0-9]+==    (at|by) |^\[  FAILED' "$log" |
      awk '/^\[ RUN/ {run=$0; next} /Invalid|Conditional|Use of|Mismatched|Source and|Syscall/ {print run; n=0} {if (n++ < 12) print}' | head -200
    status=1
  fi
done
echo "valgrind-ui.sh: ${#programs[@]} program(s) in $((SECONDS - start)) s; logs in $out"
[ "$status" = 0 ] && echo "valgrind-ui.sh: no error in our code"
exit "$status"
