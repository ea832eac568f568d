#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and runs the main
# job: the self-check captures from the simulated target into a log, then the
# main program opens that log. Without a display the program runs offscreen
# for a few seconds and writes a screenshot of its main window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build -DCMAKE_BUILD_TYPE=Release -DLUMBRIX_TESTS=OFF
cmake --build build -j "$(lumbrix_jobs)"

build/bin/lumbrix_selfcheck "$@"

logs="${XDG_CONFIG_HOME:-$HOME/.config}/Korvane/Lumbrix/Logs"
log=$(ls -t "$logs"/selfcheck_*.lmg 2>/dev/null | head -n 1 || true)
if [ -z "$log" ]; then
  echo "run.sh: the self-check left no log in $logs" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  shot="$PWD/build/lumbrix_screenshot.png"
  build/bin/lumbrix --screenshot "$shot" --quit-after 5 "$log"
  echo "log: $log"
  echo "screenshot of the main window: $shot"
else
  echo "log: $log"
  exec build/bin/lumbrix "$log"
fi
