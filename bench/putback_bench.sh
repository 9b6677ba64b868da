#!/usr/bin/env bash
# Times a Put Back of many Trash items through the Trash screen's model: how long the call holds the
# main thread (the window) and how long the whole Put Back takes.
#
#   bench/putback_bench.sh                 # 20,000 and 100,000 items
#   bench/putback_bench.sh 1000 50000      # counts of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench) and works in $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
source "$here/common.sh"
program=orvane_putback_run
build_release "${BUILD:-$repo/build-bench}" "${JOBS:-3}" "$program"
exec "${BUILD:-$repo/build-bench}/bench/$program" "${TMPDIR:-/tmp}" "$@"
