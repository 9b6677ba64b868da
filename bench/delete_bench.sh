#!/usr/bin/env bash
# Times Orvane's delete on chains of nested folders of growing depth, to show the cost grows
# linearly with the depth (each level is opened at most twice whatever the depth).
#
#   bench/delete_bench.sh                      # depths 5,000 10,000 20,000 40,000
#   bench/delete_bench.sh 1000 100000          # depths of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench) and deletes in $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
jobs=${JOBS:-3}

source "$here/common.sh"
build_release "$build" "$jobs" orvane_delete_depth
"$build/bench/orvane_delete_depth" "${TMPDIR:-/tmp}" "$@"
