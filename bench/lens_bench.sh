#!/usr/bin/env bash
# Times Darur Adur from "scan finished" to its list and treemap painted, offscreen, for trees of
# 1,000,000 and 10,000 entries (or the sizes given).
#
#   bench/lens_bench.sh                    # 1,000,000 and 10,000 entries
#   bench/lens_bench.sh 100000             # sizes of your choice
#
# Builds Orvane (Release) in $BUILD (default build-bench).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
jobs=${JOBS:-3}

source "$here/common.sh"
build_release "$build" "$jobs" orvane_lens_paint
home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-lens-bench-XXXXXX")
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  QT_QPA_PLATFORM=offscreen "$build/bench/orvane_lens_paint" "$@"
