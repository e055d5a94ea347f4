#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2
export QT_QPA_PLATFORM=offscreen
# Everything is installed above: a desktop test whose desktop is missing fails, not skips.
export RIZ_DESKTOP_REQUIRED=1
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
