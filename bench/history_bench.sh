#!/usr/bin/env bash
# Times the history's records of a run of many items: synced once at the end of the run, as Orvane
# does, and what a sync after every record would cost instead.
#
#   bench/history_bench.sh                 # 1,000 and 10,000 items
#   bench/history_bench.sh 200000          # counts of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench) and works in $TMPDIR (default /tmp): give
# a folder on the disk to be measured, since a sync costs what that disk takes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
source "$here/common.sh"
program=orvane_history_run
build_release "${BUILD:-$repo/build-bench}" "${JOBS:-3}" "$program"
exec "${BUILD:-$repo/build-bench}/bench/$program" "${TMPDIR:-/tmp}" "$@"
