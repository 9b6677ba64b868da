#!/usr/bin/env bash
# Builds the orvane binary into build/ (dependencies first, when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build build --target orvane -j "${JOBS:-$(nproc)}"
