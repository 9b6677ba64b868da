#!/usr/bin/env bash
# Times showing and painting the cleanup list offscreen with 100 and with 100,000 items.
#
#   bench/list_bench.sh            # median of 15 rounds each
#   ROUNDS=40 bench/list_bench.sh
#
# Builds Orvane (Release) in $BUILD (default build-bench). The large list should cost at most three
# times the small one: the list is a model with a delegate, and only the rows in view are painted.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
source "$here/common.sh"

build_release "$build" "${JOBS:-3}" orvane_list_paint
QT_QPA_PLATFORM=offscreen "$build/bench/orvane_list_paint" "${ROUNDS:-15}" 2>/dev/null
