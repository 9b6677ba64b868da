#!/usr/bin/env bash
# Builds everything into build/ and runs every test program.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-$(nproc)}"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
