#!/usr/bin/env bash
# Builds everything into build/ and runs every test program, in a home they must leave as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-$(nproc)}"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j "$jobs"

# The suite leaves the home of whoever runs it as it was: it runs here with HOME an empty folder
# (the XDG folders at their places inside it), and anything left there fails the run.
home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-runner-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
    ctest --test-dir build --output-on-failure -j "$jobs"
left=$(cd "$home" && find . -mindepth 1 | sort)
if [[ -n $left ]]; then
  echo "test: the tests left this in the home of whoever runs them:" >&2
  printf '%s\n' "$left" | head -n 50 >&2
  exit 1
fi
