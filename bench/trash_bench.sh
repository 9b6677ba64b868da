#!/usr/bin/env bash
# The Trash screen's window with a large Trash: the longest time the window goes without answering,
# idle on the Trash screen, as it first lists the items and as every item is selected, and while
# Put Back, Delete Immediately and Empty Trash run on every item.
#
#   bench/trash_bench.sh                  # 100,000 and 500,000 items
#   bench/trash_bench.sh 20000            # counts of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench) and works in $TMPDIR (default /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
source "$here/common.sh"
program=orvane_trash_window
build_release "${BUILD:-$repo/build-bench}" "${JOBS:-3}" "$program"
QT_QPA_PLATFORM=offscreen exec "${BUILD:-$repo/build-bench}/bench/$program" "${TMPDIR:-/tmp}" "$@" 2>/dev/null
