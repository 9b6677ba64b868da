#!/usr/bin/env bash
# Times `orvane scan` and the scanner alone against the floor walk (the bare cost of sizing a tree:
# getdents64 + statx on N threads, nothing kept), the yardstick walk, gdu, ncdu and du, warm and
# cold, on the kernel source tree and on a generated tree.
#
#   bench/scan_bench.sh                              # 300,000 files, 9 warm and 5 cold rounds
#   FILES=1000000 RUNS=15 COLD_RUNS=7 bench/scan_bench.sh
#   TREES=generated COLD_RUNS=0 bench/scan_bench.sh  # one tree, warm only
#   PRIORITY=1 bench/scan_bench.sh                   # every tool at the highest scheduling weight
#   BASE=/tmp/old/orvane bench/scan_bench.sh         # another build's `orvane scan` in the same rounds
#   KEEP=/tmp/trees bench/scan_bench.sh              # trees made there once and kept for the next run
#   OTHERS=0 bench/scan_bench.sh                     # without gdu, ncdu and du
#
# Builds Orvane (Release) in $BUILD (default build-bench) and the floor walk from
# ../shared/tools/floor-walk.cpp (without it the ratios are to the yardstick, with a note), installs
# gdu, ncdu, time and Debian's linux-source when missing, unpacks the kernel source and makes a tree
# of nested folders with hard links and a few large files in a temporary folder. Each round runs
# every tool once, in turn, each as a whole process, so a change in the machine's load falls on all
# of them alike; a cold run follows a dropped page cache (root only). A warm round in which any
# tool read from the disk (something else dropped the page cache meanwhile) is run again. For each
# tree and cache state it prints every tool's median and best time, and the median (with the range)
# of its per-round ratios to the floor walk and to `orvane scan`: on a busy machine the per-round
# ratios hold where the absolute times don't. The load is printed before and after each series.
#
# On a machine shared with other builds, PRIORITY=1 (root) gives the tools the highest scheduling
# weight (see `prioritised` in common.sh); both ways are worth a look, and the mode is printed with
# the figures.
#
# Peak RSS comes from one extra run of each tool; Orvane's is also taken on one tenth of the
# generated tree, so a tree grown tenfold shows whether memory stays flat.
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

floor_source=$repo/../shared/tools/floor-walk.cpp
floor=
if [[ -f $floor_source ]]; then
  g++ -O2 -std=c++17 -pthread -o "$build/floor-walk" "$floor_source"
  floor=$build/floor-walk
else
  echo "note: no $floor_source, so the ratios are to the yardstick walk instead of the floor walk" >&2
fi

if ((cold_runs > 0)) && ! { [[ $(id -u) == 0 ]] && [[ -w /proc/sys/vm/drop_caches ]]; }; then
  echo "cold runs need root and a writable /proc/sys/vm/drop_caches; running warm only" >&2
  cold_runs=0
fi

if [[ -n ${KEEP:-} ]]; then
  work=$KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
paths=()

if [[ " $trees " == *" kernel "* && -d $work/kernel ]]; then
  paths+=("$work/kernel")
elif [[ " $trees " == *" kernel "* ]]; then
  tarball=$(ls /usr/src/linux-source-*.tar.* 2>/dev/null | sort -V | tail -1 || true)
  if [[ -z $tarball ]]; then
    echo "installing linux-source…" >&2
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq linux-source >/dev/null
    tarball=$(ls /usr/src/linux-source-*.tar.* | sort -V | tail -1)
  fi
  echo "unpacking $(basename "$tarball")…" >&2
  mkdir "$work/kernel.part"
  tar -xf "$tarball" -C "$work/kernel.part"
  mv "$work/kernel.part" "$work/kernel"
  paths+=("$work/kernel")
fi

if [[ " $trees " == *" generated "* && -d $work/generated ]]; then
  paths+=("$work/generated")
elif [[ " $trees " == *" generated "* ]]; then
  echo "making $files files…" >&2
  # Ten equal parts of nested folders: part/dir/sub/files. One file in 25 gets a second link in the
  # neighbouring folder, and every dir holds one file of 1.2 MB allocated, so the scanner meets hard
  # links and makes nodes as a real home folder would have it do.
  rm -rf "$work/generated.part"
  python3 - "$work/generated.part" "$files" <<'PY'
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
  mv "$work/generated.part" "$work/generated"
  paths+=("$work/generated")
fi

prioritised python3 - "$runs" "$cold_runs" "$build" "$floor" "${BASE:-}" "${OTHERS:-1}" \
  "${paths[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
runs, cold_runs, build, floor, other, others, trees = (int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4],
                                                       sys.argv[5], sys.argv[6] == "1", sys.argv[7:])
orvane = f"{build}/orvane"
processors = os.cpu_count()
# The floor walk on as many threads as processors is the reference; the yardstick and the scanner
# run twice as many, so the floor walk runs with that count too.
tools = ([(f"floor walk -j {processors}", [floor, "-j", str(processors)]),
          (f"floor walk -j {2 * processors}", [floor, "-j", str(2 * processors)])] if floor else []) + [
    ("yardstick", [f"{build}/bench/orvane_yardstick"]),
    ("scanner alone", [f"{build}/bench/orvane_scanner_walk"]),
    ("orvane scan --json", [orvane, "scan", "--json"]),
] + ([("orvane scan --json, BASE", [other, "scan", "--json"])] if other else []) + ([
    ("gdu -n -p", ["gdu", "-n", "-p"]),
    ("ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null"]),
    ("du -s", ["du", "-s"]),
] if others else [])
base_name = tools[0][0]
scan_index = [name for name, _ in tools].index("orvane scan --json")

mode = os.environ.get("BENCH_MODE", "normal priority")

def entries(path):
    return sum(len(names) + len(folders) for _, folders, names in os.walk(path))

def drop_cache():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as control:
        control.write("3\n")

def timed(argv, cold):
    """Seconds of the whole process, and whether it read from the disk."""
    if cold:
        drop_cache()
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(argv)}")
    return seconds, usage.ru_inblock > 0

def peak_rss(argv):
    """Peak RSS in KiB through /usr/bin/time: a child forked from this interpreter would report the
    interpreter's memory as its own. Timed runs go without it, so its start-up is in no figure."""
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv], stdout=null, stderr=null, check=True)
        return int(report.read().split()[-1])

def rounds(tree, count, cold):
    """Seconds of each tool, round by round, and the warm rounds run again; a warm series starts
    with one untimed round."""
    commands = [argv + [tree] for _, argv in tools]
    if not cold:
        for argv in commands:
            timed(argv, False)
    samples = [[] for _ in commands]
    again = 0
    while len(samples[0]) < count:
        results = [timed(argv, cold) for argv in commands]
        if not cold and any(read for _, read in results) and again < 2 * count:
            again += 1
            continue
        for (seconds, _), taken in zip(results, samples):
            taken.append(seconds)
    return samples, again

def ratios(samples, base):
    per_round = [a / b for a, b in zip(samples, base)]
    return f"{statistics.median(per_round):5.2f}x [{min(per_round):.2f}–{max(per_round):.2f}]"

def report(tree, count, cold, rss):
    load = os.getloadavg()[0]
    samples, again = rounds(tree, count, cold)
    base, scan = samples[0], samples[scan_index]
    print(f"\n{os.path.basename(tree)}: {entries(tree):,} entries, {'cold' if cold else 'warm'}, "
          f"{count} rounds, {mode}, load {load:.1f} before and {os.getloadavg()[0]:.1f} after on "
          f"{processors} processors" + (f"; {again} warm rounds read from the disk and ran again" if again else ""))
    print(f"{'tool':26} {'median':>9} {'best':>9} {'vs ' + base_name + ', per round':>33} {'vs orvane scan':>21}"
          + (f" {'peak RSS':>9}" if rss else ""))
    for (name, _), taken in zip(tools, samples):
        line = (f"{name:26} {statistics.median(taken) * 1000:7.1f}ms {min(taken) * 1000:7.1f}ms "
                f"{ratios(taken, base):>33} {ratios(taken, scan):>21}")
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
