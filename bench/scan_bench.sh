#!/usr/bin/env bash
# Times `orvane scan` and the scanner alone against the yardstick walk, gdu, ncdu and du, warm and
# cold, on the kernel source tree and on a generated tree.
#
#   bench/scan_bench.sh                              # 300,000 files, 9 warm and 5 cold rounds
#   FILES=1000000 RUNS=15 COLD_RUNS=7 bench/scan_bench.sh
#   TREES=generated COLD_RUNS=0 bench/scan_bench.sh  # one tree, warm only
#
# Builds Orvane (Release) in $BUILD (default build-bench), installs gdu, ncdu, time and Debian's
# linux-source when missing, unpacks the kernel source and makes a tree of nested folders with hard
# links and a few large files in a temporary folder. Each round runs every tool once, in turn, so a
# change in the machine's load falls on all of them alike; a cold run follows a dropped page cache
# (root only). For each tree and cache state it prints every tool's median and best time, and the
# median (with the range) of its per-round ratios to the yardstick and to `orvane scan`: on a busy
# machine the per-round ratios hold where the absolute times don't. Peak RSS comes from one extra
# run of each tool; Orvane's is also taken on one tenth of the generated tree, so a tree grown
# tenfold shows whether memory stays flat.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
runs=${RUNS:-9}
cold_runs=${COLD_RUNS:-5}
files=${FILES:-300000}
trees=${TREES:-kernel generated}
jobs=${JOBS:-3}

source "$here/common.sh"
install_missing gdu:gdu ncdu:ncdu time:/usr/bin/time
build_release "$build" "$jobs" orvane orvane_yardstick orvane_scanner_walk

if ((cold_runs > 0)) && ! { [[ $(id -u) == 0 ]] && [[ -w /proc/sys/vm/drop_caches ]]; }; then
  echo "cold runs need root and a writable /proc/sys/vm/drop_caches; running warm only" >&2
  cold_runs=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
paths=()

if [[ " $trees " == *" kernel "* ]]; then
  tarball=$(ls /usr/src/linux-source-*.tar.* 2>/dev/null | sort -V | tail -1 || true)
  if [[ -z $tarball ]]; then
    echo "installing linux-source…" >&2
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq linux-source >/dev/null
    tarball=$(ls /usr/src/linux-source-*.tar.* | sort -V | tail -1)
  fi
  echo "unpacking $(basename "$tarball")…" >&2
  mkdir "$work/kernel"
  tar -xf "$tarball" -C "$work/kernel"
  paths+=("$work/kernel")
fi

if [[ " $trees " == *" generated "* ]]; then
  echo "making $files files…" >&2
  # Ten equal parts of nested folders: part/dir/sub/files. One file in 25 gets a second link in the
  # neighbouring folder, and every dir holds one file of 1.2 MB allocated, so the scanner meets hard
  # links and makes nodes as a real home folder would have it do.
  python3 - "$work/generated" "$files" <<'PY'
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
  paths+=("$work/generated")
fi

python3 - "$runs" "$cold_runs" "$build" "${paths[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
runs, cold_runs, build, trees = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
orvane = f"{build}/orvane"
tools = [
    ("yardstick", [f"{build}/bench/orvane_yardstick"]),
    ("scanner alone", [f"{build}/bench/orvane_scanner_walk"]),
    ("orvane scan --json", [orvane, "scan", "--json"]),
    ("gdu -n -p", ["gdu", "-n", "-p"]),
    ("ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null"]),
    ("du -s", ["du", "-s"]),
]

def entries(path):
    return sum(len(names) + len(folders) for _, folders, names in os.walk(path))

def drop_cache():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as control:
        control.write("3\n")

def timed(argv, cold):
    if cold:
        drop_cache()
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        status = subprocess.run(argv, stdout=null, stderr=null).returncode
        seconds = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(argv)}")
    return seconds

def peak_rss(argv):
    """Peak RSS in KiB through /usr/bin/time: a child forked from this interpreter would report the
    interpreter's memory as its own. Timed runs go without it, so its start-up is in no figure."""
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv], stdout=null, stderr=null, check=True)
        return int(report.read().split()[-1])

def rounds(tree, count, cold):
    """Seconds of each tool, round by round; a warm series starts with one untimed round."""
    commands = [argv + [tree] for _, argv in tools]
    if not cold:
        for argv in commands:
            timed(argv, False)
    samples = [[] for _ in commands]
    for _ in range(count):
        for argv, taken in zip(commands, samples):
            taken.append(timed(argv, cold))
    return samples

def ratios(samples, base):
    per_round = [a / b for a, b in zip(samples, base)]
    return f"{statistics.median(per_round):5.2f}x [{min(per_round):.2f}–{max(per_round):.2f}]"

def report(tree, count, cold, rss):
    samples = rounds(tree, count, cold)
    yard, scan = samples[0], samples[2]
    print(f"\n{os.path.basename(tree)}: {entries(tree):,} entries, {'cold' if cold else 'warm'}, "
          f"{count} rounds, load before {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    print(f"{'tool':22} {'median':>9} {'best':>9} {'vs yardstick, per round':>25} {'vs orvane scan':>21}"
          + (f" {'peak RSS':>9}" if rss else ""))
    for (name, _), taken in zip(tools, samples):
        line = (f"{name:22} {statistics.median(taken) * 1000:7.1f}ms {min(taken) * 1000:7.1f}ms "
                f"{ratios(taken, yard):>25} {ratios(taken, scan):>21}")
        if rss:
            line += f" {rss[name] / 1024:7.1f}MB"
        print(line)

for tree in trees:
    rss = {name: peak_rss(argv + [tree]) for name, argv in tools}
    report(tree, runs, False, rss)
    if cold_runs:
        report(tree, cold_runs, True, None)

generated = [tree for tree in trees if os.path.basename(tree) == "generated"]
if generated:
    whole, tenth = generated[0], f"{generated[0]}/part0"
    print(f"\norvane scan peak RSS: {peak_rss([orvane, 'scan', '--json', tenth]) / 1024:.1f} MB on "
          f"{entries(tenth):,} entries, {peak_rss([orvane, 'scan', '--json', whole]) / 1024:.1f} MB on "
          f"{entries(whole):,}")
PY
