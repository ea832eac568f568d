#!/usr/bin/env bash
# scripts/window-tour.sh OUTDIR: the window tour against a Release build.
# The tour (shell/ui/tests/WindowTourTest.cpp) starts the main program as
# shell/main wires it, connects it to the simulated target on a
# pseudo-terminal, opens every window and dialog of the command table in
# batches and the windows over the sample RAZE and software-trace files, and
# reads what each shows. Here it runs optimised (build-tour/: Release, with
# the tests) and leaves in OUTDIR one picture per window, named by its
# command id (40220.png), and OUTDIR/tour.txt: a line per window, its command
# id, title and what it showed ("rows 1243, ... values changed") or "EMPTY",
# and the windows without data with what they miss. A person looks at the
# pictures before resolving any window work.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build-tour -DCMAKE_BUILD_TYPE=Release -DLUMBRIX_TESTS=ON -DLUMBRIX_UNITY=ON
cmake --build build-tour -j "$(lumbrix_jobs)" --target shell_tour_tests
rm -f "$out"/*.png "$out/tour.txt"
status=0
QT_QPA_PLATFORM=offscreen LUMBRIX_TOUR_DIR="$out" build-tour/bin/shell_tour_tests --gtest_filter='WindowTour*' \
  >"$out/tour.log" 2>&1 || status=$?
cat "$out/tour.txt" 2>/dev/null || true
echo "window-tour.sh: $(ls "$out"/*.png 2>/dev/null | wc -l) pictures and the list in $out (the run's output: $out/tour.log)"
if [ "$status" -ne 0 ]; then
  echo "window-tour.sh: the tour failed; see $out/tour.log" >&2
fi
exit "$status"
