#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build -DCMAKE_BUILD_TYPE=Release -DLUMBRIX_TESTS=OFF
cmake --build build -j "$(lumbrix_jobs)"
exec build/bin/lumbrix_selfcheck "$@"
