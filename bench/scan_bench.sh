#!/usr/bin/env bash
# Times `orvane scan` against du, gdu, ncdu and the yardstick walk on one generated tree.
#
#   bench/scan_bench.sh            # 500,000 files, 5 runs each
#   FILES=1000000 RUNS=7 bench/scan_bench.sh
#
# Builds Orvane (Release) in $BUILD (default build-bench), installs gdu, ncdu and time when
# missing, makes a tree of nested folders with hard links and a few large files in a temporary
# folder, warms the cache, then prints for each tool the median and the best of RUNS runs with
# their ratios to Orvane's, entries per second and peak RSS. Orvane's peak RSS is also taken on
# one tenth of the tree, so a tree grown tenfold shows whether memory stays flat.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
runs=${RUNS:-5}
files=${FILES:-500000}
jobs=${JOBS:-3}

source "$here/common.sh"
install_missing gdu:gdu ncdu:ncdu time:/usr/bin/time
build_release "$build" "$jobs" orvane orvane_yardstick

tree=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-XXXXXX")
trap 'rm -rf "$tree"' EXIT

echo "making $files files in $tree…" >&2
# Ten equal parts of nested folders: part/dir/sub/files. One file in 25 gets a second link in the
# neighbouring folder, and every dir holds one file of 1.2 MB allocated, so the scanner meets hard
# links and makes nodes as a real home folder would have it do.
python3 - "$tree" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
parts, dirs, subs = 10, 50, 10
per_leaf = max(1, total // (parts * dirs * subs))
payload = b"x" * 6000
for p in range(parts):
    for d in range(dirs):
        base = f"{root}/part{p}/dir{d}"
        previous = None
        for s in range(subs):
            leaf = f"{base}/sub{s}"
            os.makedirs(leaf)
            for f in range(per_leaf):
                name = f"{leaf}/file{f}.dat"
                with open(name, "wb") as out:
                    out.write(payload[: (f * 131) % 6000])
                if previous and f % 25 == 0:
                    os.link(name, f"{previous}/link{f}.dat")
            previous = leaf
        with open(f"{base}/large.bin", "wb") as out:
            os.posix_fallocate(out.fileno(), 0, 1_200_000)
PY

python3 - "$tree" "$runs" "$build" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
tree, runs, build = sys.argv[1], int(sys.argv[2]), sys.argv[3]
orvane, yardstick = f"{build}/orvane", f"{build}/bench/orvane_yardstick"

def entries(path):
    return sum(len(names) + len(folders) for _, folders, names in os.walk(path))

def run(argv):
    """Seconds and peak RSS (KiB) of one run, output discarded. The peak comes from /usr/bin/time:
    a child forked from this interpreter would report the interpreter's memory as its own."""
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv],
                                stdout=null, stderr=null).returncode
        seconds = time.perf_counter() - start
        rss = int(report.read().split()[-1])
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(argv)}")
    return seconds, rss

def measure(commands):
    """Median and best seconds and peak RSS of each command. Runs go round the commands in turn,
    so a change in the machine's load falls on every tool alike."""
    for argv in commands:
        run(argv)  # warms the cache and the binary
    samples = [[] for _ in commands]
    for _ in range(runs):
        for argv, taken in zip(commands, samples):
            taken.append(run(argv))
    return [(statistics.median(s for s, _ in taken), min(s for s, _ in taken), max(r for _, r in taken))
            for taken in samples]

tools = [
    ("orvane scan --json", [orvane, "scan", "--json", tree]),
    ("du -s", ["du", "-s", tree]),
    ("gdu -n -p", ["gdu", "-n", "-p", tree]),
    ("ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null", tree]),
    ("yardstick", [yardstick, tree]),
]
count = entries(tree)
print(f"tree: {count} entries in {tree}; median of {runs} runs on {os.cpu_count()} processors\n")
# On a shared machine the best run shows the tool's own speed; the median shows what a user sees.
results = [(name, *figures) for (name, _), figures in zip(tools, measure([argv for _, argv in tools]))]
base, best = results[0][1], results[0][2]
print(f"{'tool':24} {'median':>9} {'vs orvane':>10} {'best':>8} {'vs orvane':>10} {'entries/s':>12} {'peak RSS':>10}")
for name, seconds, fastest, rss in results:
    print(f"{name:24} {seconds:8.3f}s {seconds / base:9.2f}x {fastest:7.3f}s {fastest / best:9.2f}x "
          f"{count / seconds:12,.0f} {rss / 1024:8.1f}MB")

tenth = f"{tree}/part0"
[(*_, small_rss)] = measure([[orvane, "scan", "--json", tenth]])
print(f"\norvane peak RSS: {small_rss / 1024:.1f} MB on {entries(tenth)} entries, "
      f"{results[0][3] / 1024:.1f} MB on {count} entries")
PY
