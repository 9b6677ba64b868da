#!/usr/bin/env bash
# Times the start-up of the command line, `orvane status`, as a whole process.
#
#   bench/startup_bench.sh                 # 200 runs after 20 warm-ups
#   RUNS=500 bench/startup_bench.sh
#   CCACHE=1 bench/startup_bench.sh        # compile through ccache
#
# Builds Orvane (Release) in $BUILD (default build-bench) twice: as shipped, where the desktop face
# is a library opened only on the application road, and with ORVANE_EAGER_FACE=ON, where the
# executable links Qt directly. Installs hyperfine when missing and prints, for each, the median
# and mean of RUNS runs with no display, so the price of linking Qt into the command line shows.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
runs=${RUNS:-200}
jobs=${JOBS:-3}

source "$here/common.sh"
install_missing hyperfine:hyperfine jq:jq

# build_variant FOLDER EAGER builds the executable (and the face library) with the face linked
# eagerly or not.
build_variant() {
  local folder=$1 eager=$2 log
  echo "building Orvane (Release, eager face $eager) in $folder…" >&2
  cmake -S "$repo" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
        -DORVANE_EAGER_FACE="$eager" ${CCACHE:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} >/dev/null
  if ! log=$(ninja -C "$folder" -j"$jobs" orvane 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}

build_variant "$build" OFF
build_variant "$build-eager" ON

home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-startup-XXXXXX")
results=$(mktemp -d "${TMPDIR:-/tmp}/orvane-startup-results-XXXXXX")
trap 'rm -rf "$home" "$results"' EXIT

# No display and a fresh home: the command line must start the same with or without one.
measure() {
  local name=$1 binary=$2
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    hyperfine --shell=none --warmup 20 --runs "$runs" --export-json "$results/$name.json" \
    --command-name "$name" "$binary status" >/dev/null
  jq -r --arg name "$name" \
    '.results[0] | "\($name): median \(.median * 1000 | . * 100 | round / 100) ms, mean \(.mean * 1000 | . * 100 | round / 100) ms ± \(.stddev * 1000 | . * 100 | round / 100) ms"' \
    "$results/$name.json"
}

# Alternating rounds, so that a busy moment of the machine falls on both variants alike.
for round in 1 2 3; do
  measure "lazy face (shipped), round $round" "$build/orvane"
  measure "Qt linked eagerly, round $round" "$build-eager/orvane"
done
