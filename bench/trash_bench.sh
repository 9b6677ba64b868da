#!/usr/bin/env bash
# The Trash screen's window with a large Trash: the longest time the window goes without answering,
# idle on the Trash screen, as it first lists the items and as every item is selected, and while
# Put Back, Delete Immediately and Empty Trash run on every item; how long each run takes, the most
# the process holds while it runs and what it holds once it has ended; and `orvane trash empty` on
# the same Trash, whose rate the window's delete is held to.
#
#   bench/trash_bench.sh                  # 100,000 and 500,000 items
#   bench/trash_bench.sh 20000            # counts of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench) and makes its Trash in $TRASH_BENCH_DIR:
# by default /dev/shm where it is a memory file system with 4 GB free, else $TMPDIR or /tmp. On a
# disk each of the three runs over half a million items waits on the file system's journal for
# every unlink (minutes, and many more when other work writes to the same disk), which says nothing
# about the window; in memory the whole 500,000 count takes some minutes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
source "$here/common.sh"
program=orvane_trash_window
build_release "${BUILD:-$repo/build-bench}" "${JOBS:-3}" "$program" orvane
folder=${TRASH_BENCH_DIR:-}
if [[ -z $folder ]]; then
  folder=${TMPDIR:-/tmp}
  if [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] &&
    (($(df --output=avail -B1G /dev/shm | tail -1) >= 4)); then
    folder=/dev/shm
  fi
fi
echo "the Trash is made in $folder" >&2
QT_QPA_PLATFORM=offscreen exec "${BUILD:-$repo/build-bench}/bench/$program" "$folder" "$@" 2>/dev/null
