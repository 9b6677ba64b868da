#!/usr/bin/env bash
# What listing a large Trash costs on the command line: `orvane trash`, `orvane trash --json` and
# trash-cli's `trash-list` on the same Trash of many items, each one's peak memory and time.
#
#   bench/trash_list_bench.sh              # 100,000 items, best time of 3 runs each
#   bench/trash_list_bench.sh 20000        # a count of your choice
#   ROUNDS=5 bench/trash_list_bench.sh
#   ORVANE=build/orvane bench/trash_list_bench.sh   # an Orvane already built, instead of a Release build
#
# Builds Orvane (Release) in $BUILD (default build-bench) unless $ORVANE names one. The Trash is made
# in a home of its own under $TMPDIR (or /tmp): a tenth of its items are folders holding a file, each
# with its .trashinfo, the way a file manager leaves them. trash-list is skipped, saying why, where
# it isn't installed (Debian's package trash-cli). Peak memory is the largest resident set, as
# /usr/bin/time reports it from the kernel's accounting.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
source "$here/common.sh"
count=${1:-100000}
rounds=${ROUNDS:-3}

if [[ ! -x /usr/bin/time ]]; then
  echo "this benchmark needs /usr/bin/time (Debian's package time)" >&2
  exit 1
fi
orvane=${ORVANE:-}
if [[ -z $orvane ]]; then
  build_release "${BUILD:-$repo/build-bench}" "${JOBS:-3}" orvane
  orvane=${BUILD:-$repo/build-bench}/orvane
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-trash-list.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
  XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state
files=$XDG_DATA_HOME/Trash/files info=$XDG_DATA_HOME/Trash/info
mkdir -p "$files" "$info" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
chmod 700 "$XDG_DATA_HOME/Trash"

echo "making a Trash of $count items in $work…" >&2
# Bash's own printf and redirections only, one mkdir and one touch for all the folders: no process
# per item.
folders=()
for ((i = 0; i < count; i++)); do
  printf -v name 'notes-%06d.txt' "$i"
  if ((i % 10 == 0)); then
    name=${name%.txt}
    folders+=("$files/$name")
  else
    : >"$files/$name"
  fi
  printf '[Trash Info]\nPath=%s/Documents/project-%d/%s\nDeletionDate=2026-%02d-%02dT10:%02d:%02d\n' \
    "$HOME" $((i % 200)) "$name" $((i % 12 + 1)) $((i % 28 + 1)) $((i % 60)) $((i / 60 % 60)) \
    >"$info/$name.trashinfo"
done
if ((${#folders[@]})); then
  printf '%s\0' "${folders[@]}" | xargs -0 mkdir
  printf '%s/inside.txt\0' "${folders[@]}" | xargs -0 touch
fi

# measure LABEL COMMAND... prints the label, the largest peak memory and the best time of the rounds.
measure() {
  local label=$1 peak=0 best="" round kb seconds
  shift
  for ((round = 0; round < rounds; round++)); do
    /usr/bin/time -o "$work/time" -f '%M %e' "$@" >/dev/null 2>&1 || true
    read -r kb seconds < <(tail -1 "$work/time")
    ((kb > peak)) && peak=$kb
    if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
  done
  printf '%-22s %10.1f MB %9.2f s\n' "$label" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$best"
}

echo "$count items, best time of $rounds runs, largest peak memory"
printf '%-22s %13s %11s\n' "" "peak memory" "time"
measure "orvane trash" "$orvane" trash
measure "orvane trash --json" "$orvane" trash --json
if command -v trash-list >/dev/null; then
  measure "trash-list" trash-list
else
  echo "trash-list skipped: it isn't installed (Debian's package trash-cli)"
fi
