#!/usr/bin/env bash
# Darur Adur's speed in the window, offscreen:
# - from "scan finished" to its list and treemap painted, for trees of 1,000,000 and 10,000
#   entries (or the sizes given), each as one flat folder and as nested folders;
# - how often the progress face repaints while a real scan of a folder of $ENTRIES empty files
#   (default 1,000,000, written to $TMPDIR first and removed after) runs;
# - the window's longest gap while Move to Trash moves a folder of $MOVE_ENTRIES empty files
#   (default 100,000 and 200,000) into the bench home's Trash.
#
#   bench/lens_bench.sh                    # 1,000,000 and 10,000 entries
#   bench/lens_bench.sh 100000             # sizes of your choice
#   ENTRIES=0 bench/lens_bench.sh          # without the scan
#   MOVE_ENTRIES=50000 bench/lens_bench.sh  # the move of a folder of your size
#
# Builds Orvane (Release) in $BUILD (default build-bench).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
jobs=${JOBS:-3}
entries=${ENTRIES:-1000000}

source "$here/common.sh"
build_release "$build" "$jobs" orvane_lens_paint
home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-lens-bench-XXXXXX")
trap 'rm -rf "$home"' EXIT
run() {
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    QT_QPA_PLATFORM=offscreen "$build/bench/orvane_lens_paint" "$@" 2> >(grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' >&2)
}
run "$@"
if ((entries > 0)); then
  echo "writing $entries files…" >&2
  run --make "$home/tree" "$entries"
  run --progress "$home/tree"
  rm -rf "$home/tree"
fi
for count in ${MOVE_ENTRIES:-100000 200000}; do
  echo "writing $count files…" >&2
  rm -rf "$home/move" "$home/.local/share/Trash"
  mkdir -p "$home/move"
  run --make "$home/move/folder" "$count"
  run --move "$home/move"
done
