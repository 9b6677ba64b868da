#!/usr/bin/env bash
# Times Orvane's duplicate finder against `jdupes -r`, `jdupes -Q`, `rmlint` and `fdupes -r`, and its
# clone replacement against `duperemove -dr` and `jdupes -B`, in one run on one generated tree on an
# XFS loop image with reflink.
#
#   bench/dedupe_bench.sh                 # about 1.7 GB in 7,000 files, 5 find runs, 3 replace runs
#   SCALE=2 RUNS=7 CLONE_RUNS=5 bench/dedupe_bench.sh
#
# Needs root (loop mount, dropping the page cache). Builds Orvane (Release) in $BUILD (default
# build-bench-dedupe), installs the other tools when missing, and drops the page cache before every
# run, so each tool reads the tree from the disk image. Prints the machine's load, each tool's
# median, its ratio to Orvane's, and for the replace runs the space each freed and how many of the
# duplicates of 32 KiB or more it left wholly shared (every extent flagged shared by filefrag).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench-dedupe}
runs=${RUNS:-5}
clone_runs=${CLONE_RUNS:-3}
scale=${SCALE:-1}
jobs=${JOBS:-3}

if [[ $(id -u) != 0 ]]; then
  echo "dedupe_bench.sh needs root to mount the XFS image and drop the page cache" >&2
  exit 1
fi

source "$here/common.sh"
install_missing jdupes:jdupes rmlint:rmlint fdupes:fdupes duperemove:duperemove xfsprogs:mkfs.xfs \
  e2fsprogs:filefrag bc:bc
build_release "$build" "$jobs" orvane
orvane=$build/orvane

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-dedupe-bench-XXXXXX")
mnt=$work/mnt
cleanup() {
  cd /
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s $((8 * scale))G "$work/volume.img"
mkfs.xfs -q -m reflink=1 "$work/volume.img"
mkdir -p "$mnt"
mount -o loop "$work/volume.img" "$mnt"

echo "making the tree…" >&2
# Git projects that vendor the same libraries and assets: blobs of 40 KB to 6 MB, each in 1 to 4
# places; files that match a blob's length and first 64 KiB but not its tail; unique files of
# scattered lengths; and many small files, which every tool has to list.
python3 - "$mnt/pristine" "$scale" <<'PY'
import os, random, sys
root, scale = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
projects = [f"{root}/project{p:02d}" for p in range(40 * scale)]
for project in projects:
    os.makedirs(f"{project}/.git")
    with open(f"{project}/.git/HEAD", "w") as head:
        head.write("ref: refs/heads/main\n")
def place(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
def spot(project, i, kind):
    depth = "/".join(f"d{(i >> s) % 4}" for s in (0, 2, 4))
    return f"{project}/{kind}/{depth}/{kind}{i}.bin"
sizes = [40_000, 100_000, 300_000, 1_000_000, 2_000_000, 6_000_000]
for i in range(300 * scale):
    data = rng.randbytes(sizes[i % len(sizes)])
    for project in rng.sample(projects, 1 + i % 4):
        place(spot(project, i, "vendor"), data)
    if i % 3 == 0 and len(data) > 65536:
        tail = bytearray(data)
        tail[-1] ^= 0xFF
        place(spot(rng.choice(projects), i, "near"), bytes(tail))
for i in range(1500 * scale):
    place(spot(rng.choice(projects), i, "unique"), rng.randbytes(rng.randint(33_000, 900_000)))
for i in range(5000 * scale):
    place(spot(rng.choice(projects), i, "small"), rng.randbytes(rng.randint(1, 20_000)))
PY
sync

# Every file of 32 KiB or more that has an identical twin, relative to the tree: the files that
# each replacement should leave wholly shared.
python3 - "$mnt/pristine" >"$work/duplicates.txt" <<'PY'
import hashlib, os, sys
root = sys.argv[1]
groups = {}
for folder, _, names in os.walk(root):
    for name in names:
        path = os.path.join(folder, name)
        if os.path.getsize(path) < 32768:
            continue
        with open(path, "rb") as f:
            groups.setdefault(hashlib.sha256(f.read()).digest(), []).append(os.path.relpath(path, root))
for paths in groups.values():
    if len(paths) > 1:
        print("\n".join(paths))
PY

home=$work/home
mkdir -p "$home/.config/Orvane"
settings() { printf '{"projectRoots": ["%s"]}\n' "$1" >"$home/.config/Orvane/settings.json"; }
orvane_env() {
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache "$@"
}

cold() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# Seconds one command takes, its output thrown away.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A seconds times

# Rounds take every tool in turn, so a change in the machine's load between rounds touches all of
# them alike.
finders=(orvane "jdupes -r" "jdupes -Q" rmlint "fdupes -r")
find_command() {
  case $1 in
    orvane) orvane_env "$orvane" dedupe --json ;;
    "jdupes -r") jdupes -r "$tree" ;;
    "jdupes -Q") jdupes -r -Q "$tree" ;;
    # rmlint moves an existing output file aside under a timestamped name before writing, so it
    # is given a file of its own: told to write to /dev/null, it would move the device away.
    rmlint) rmlint -T df -o fdupes:"$work/rmlint.out" "$tree" ;;
    "fdupes -r") fdupes -r "$tree" ;;
  esac
}

# How many of the listed duplicates have every extent shared.
wholly_shared() {
  local count=0 path
  while read -r path; do
    filefrag -v "$1/$path" | awk '/^ *[0-9]+:/ { n++; if ($0 !~ /shared/) all = 1 } END { exit (n == 0 || all) }' &&
      count=$((count + 1))
  done <"$work/duplicates.txt"
  echo "$count"
}

cd "$work"
tree=$mnt/pristine
settings "$tree"
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)
echo "tree: $files files, $((bytes / 1000000)) MB, $(wc -l <"$work/duplicates.txt") duplicates of 32 KiB or more" >&2
echo "orvane finds: $(orvane_env "$orvane" dedupe --json | python3 -c 'import json,sys; d=json.load(sys.stdin); print(sum(len(g["items"]) for g in d["groups"]), "items,", sum(g["total"] for g in d["groups"]) // 1000000, "MB freeable")')" >&2
echo "jdupes finds: $(jdupes -r -m "$tree" 2>/dev/null | tail -1)" >&2

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < runs; r++)); do
  for name in "${finders[@]}"; do
    cold
    times[$name]+=" $(timed find_command "$name")"
  done
done
for name in "${finders[@]}"; do seconds[$name]=$(printf '%s\n' ${times[$name]} | median); done

# Each replacement runs on a fresh unshared copy of the tree. After the last round, filefrag
# tells how many duplicates each left wholly shared.
replacers=("orvane clean" "duperemove -dr" "jdupes -B")
replace_command() {
  case $1 in
    "orvane clean") orvane_env "$orvane" dedupe clean --selected --yes ;;
    "duperemove -dr") duperemove -dr "$mnt/work" ;;
    "jdupes -B") jdupes -r -B "$mnt/work" ;;
  esac
}
declare -A freed shared
settings "$mnt/work"
for ((r = 0; r < clone_runs; r++)); do
  for name in "${replacers[@]}"; do
    rm -rf "$mnt/work"
    cp -a --reflink=never "$tree" "$mnt/work"
    cold
    before=$(df -B1 --output=used "$mnt" | tail -1)
    times[$name]+=" $(timed replace_command "$name")"
    sync
    after=$(df -B1 --output=used "$mnt" | tail -1)
    freed[$name]=$(((before - after) / 1000000))
    if ((r == clone_runs - 1)); then shared[$name]=$(wholly_shared "$mnt/work"); fi
  done
done
for name in "${replacers[@]}"; do seconds[$name]=$(printf '%s\n' ${times[$name]} | median); done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

printf '\n%-16s %10s %12s\n' "duplicate scan" "median s" "vs orvane"
for name in "${finders[@]}"; do
  printf '%-16s %10.3f %11.2fx\n' "$name" "${seconds[$name]}" "$(echo "${seconds[$name]} / ${seconds[orvane]}" | bc -l)"
done
printf '\n%-16s %10s %12s %10s %14s\n' "clone replace" "median s" "vs orvane" "freed MB" "wholly shared"
for name in "${replacers[@]}"; do
  printf '%-16s %10.3f %11.2fx %10s %8s of %s\n' "$name" "${seconds[$name]}" \
    "$(echo "${seconds[$name]} / ${seconds["orvane clean"]}" | bc -l)" "${freed[$name]}" "${shared[$name]}" \
    "$(wc -l <"$work/duplicates.txt")"
done
echo "($runs find runs and $clone_runs replace runs each, page cache dropped before every run;" \
  "load average $load_before before, $load_after after, on $(nproc) processors)"
