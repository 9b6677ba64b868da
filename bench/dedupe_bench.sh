#!/usr/bin/env bash
# Times Orvane's duplicate finder against `jdupes -r`, `jdupes -Q`, `rmlint` and `fdupes -r`, and its
# clone replacement against `duperemove -dqr` and `jdupes -B`, on generated trees on an XFS loop
# image with reflink, every run from a dropped page cache.
#
#   bench/dedupe_bench.sh                          # every mix, 5 find and 5 replace rounds
#   MIXES="vendored bigger" RUNS=9 CLONE_RUNS=9 bench/dedupe_bench.sh
#   BASELINE=/tmp/old/orvane bench/dedupe_bench.sh # an older build timed in the same rounds
#
# The mixes:
#   vendored  30 projects of 25 files each, 40 KB to 2 MB (500 MB in all), drawn from 120 distinct
#             blobs: small, and nearly every file a duplicate, so what a tool pays per set and per
#             file shows.
#   bigger    the same 30 projects of 25 files from 120 blobs, the blobs 40 KB, 120 KB, 600 KB and
#             2 MB in equal parts (about 550 MB): most of the bytes are in files of a few extents.
#   mixed     about 2 GB in 7,300 files: blobs of 40 KB to 6 MB in 1 to 4 places, files that match
#             a blob's length and first 64 KiB but not its tail, unique files, and many small files.
#             SCALE=2 doubles it.
#   home      30 npm projects (package.json and vendor/) of 25 files from 120 blobs of 40 KB,
#             120 KB, 600 KB or 2 MB drawn at random (about 530 MB), with the home folder itself on
#             the volume, as a user's would be: the settings, the history and its journal, and the
#             cleanup lock that a clean writes land on the volume whose blocks it shares.
#
# Needs root (loop mount, dropping the page cache). Builds Orvane (Release) in $BUILD (default
# build-bench-dedupe) and installs the other tools when missing. Each round runs every tool once,
# in turn, so a change in the machine's load falls on all of them alike, and every other round in
# the reverse order, so no tool always goes first; a replace run starts from a fresh unshared copy
# of the tree. For each tool it prints the median and best time and the median (with the range) of
# its per-round ratios to Orvane's: on a busy machine the per-round ratios hold where the absolute
# times don't, and so does processor time (user + system), shown beside them. Replace runs also
# show the space each tool freed, the seconds it took per MB freed (the tools free different
# amounts: one that skips small files does less work and frees less), with per-round ratios to
# Orvane's, and how many of the duplicates of 32 KiB or more it left wholly shared (every extent
# flagged shared by filefrag); each mix ends with the machine's load average before and after.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench-dedupe}
runs=${RUNS:-5}
clone_runs=${CLONE_RUNS:-5}
scale=${SCALE:-1}
mixes=${MIXES:-vendored bigger mixed home}
baseline=${BASELINE:-}
jobs=${JOBS:-3}

if [[ $(id -u) != 0 ]]; then
  echo "dedupe_bench.sh needs root to mount the XFS image and drop the page cache" >&2
  exit 1
fi
if [[ -n $baseline && ! -x $baseline ]]; then
  echo "BASELINE=$baseline is not an executable" >&2
  exit 1
fi

source "$here/common.sh"
install_missing jdupes:jdupes rmlint:rmlint fdupes:fdupes duperemove:duperemove xfsprogs:mkfs.xfs \
  e2fsprogs:filefrag
build_release "$build" "$jobs" orvane

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-dedupe-bench-XXXXXX")
# Inside the home the runs are given: project roots elsewhere are refused unless on a mounted disk.
mnt=$work/home/volume
cleanup() {
  cd /
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

# Room for every pristine tree and the copy a replacement works on.
truncate -s $((3 + 8 * scale))G "$work/volume.img"
mkfs.xfs -q -m reflink=1 "$work/volume.img"
mkdir -p "$mnt"
mount -o loop "$work/volume.img" "$mnt"
cd "$work"

python3 - "$mnt" "$work" "$build/orvane" "$baseline" "$scale" "$runs" "$clone_runs" $mixes <<'PY'
import hashlib, json, os, random, shutil, statistics, subprocess, sys, time

mnt, work, orvane, baseline = sys.argv[1:5]
scale, runs, clone_runs = (int(a) for a in sys.argv[5:8])
mixes = sys.argv[8:]

def home_env(home):
    """Orvane's environment with its home (settings, history, cache) in `home`."""
    os.makedirs(f"{home}/.config/Orvane", exist_ok=True)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                XDG_CACHE_HOME=f"{home}/.cache")

# The home beside the volume for every mix but `home`, whose home is the volume itself.
home = f"{work}/home"

def place(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)

def git_project(folder):
    place(f"{folder}/.git/HEAD", b"ref: refs/heads/main\n")

def make_vendored(root):
    """Projects that vendor the same libraries: 25 files each, drawn from 120 blobs."""
    rng = random.Random(11)
    # Lengths from 40 KB to 2 MB, most of them small, as vendored files are: about 500 MB in all.
    blobs = [rng.randbytes(40_000 + int(1_960_000 * rng.random() ** 2)) for _ in range(120)]
    for p in range(30):
        project = f"{root}/project{p:02d}"
        git_project(project)
        for n, b in enumerate(rng.sample(range(len(blobs)), 25)):
            place(f"{project}/vendor/lib{b % 12}/part{n % 3}/blob{b}.bin", blobs[b])

def make_bigger(root):
    """The vendored projects with bigger blobs: 40 KB, 120 KB, 600 KB and 2 MB in equal parts."""
    rng = random.Random(13)
    sizes = [40_000, 120_000, 600_000, 2_000_000]
    blobs = [rng.randbytes(sizes[i % len(sizes)]) for i in range(120)]
    for p in range(30):
        project = f"{root}/project{p:02d}"
        git_project(project)
        for n, b in enumerate(rng.sample(range(len(blobs)), 25)):
            place(f"{project}/vendor/lib{b % 12}/part{n % 3}/blob{b}.bin", blobs[b])

def make_mixed(root):
    """Git projects that vendor the same libraries and assets: blobs of 40 KB to 6 MB, each in 1 to 4
    places; files that match a blob's length and first 64 KiB but not its tail; unique files of
    scattered lengths; and many small files, which every tool has to list."""
    rng = random.Random(7)
    projects = [f"{root}/project{p:02d}" for p in range(40 * scale)]
    for project in projects:
        git_project(project)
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

def make_home(root):
    """npm projects that vendor the same libraries: 25 files each in vendor/, from 120 blobs whose
    sizes are drawn at random from 40 KB, 120 KB, 600 KB and 2 MB. The draws are those of the
    first tree of ../shared/bench/dedupe-home-mix.sh, so both benchmarks time the same files."""
    rng, contents = random.Random(11), random.Random(17)
    blobs = [contents.randbytes(rng.choice([40_000, 120_000, 600_000, 2_000_000])) for _ in range(120)]
    for p in range(30):
        project = f"{root}/proj{p}"
        place(f"{project}/package.json", b"{}")
        for b in rng.sample(range(len(blobs)), 25):
            place(f"{project}/vendor/lib{b}.bin", blobs[b])

def duplicates(root):
    """Every file of 32 KiB or more that has an identical twin, relative to the tree."""
    groups = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.getsize(path) >= 32768:
                with open(path, "rb") as f:
                    groups.setdefault(hashlib.sha256(f.read()).digest(), []).append(os.path.relpath(path, root))
    return [path for paths in groups.values() if len(paths) > 1 for path in paths]

def wholly_shared(root, paths):
    count = 0
    for path in paths:
        lines = subprocess.run(["filefrag", "-v", f"{root}/{path}"], capture_output=True, text=True).stdout.splitlines()
        extents = [l for l in lines if l.split(":")[0].strip().isdigit()]
        count += bool(extents) and all("shared" in l for l in extents)
    return count

def settings(root, home):
    with open(f"{home}/.config/Orvane/settings.json", "w") as out:
        json.dump({"projectRoots": [root]}, out)

def cold():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as control:
        control.write("3\n")

def timed(argv, extra_env=None):
    """Wall seconds and processor seconds (user + system) of one cold run."""
    cold()
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=null, stderr=null, env=extra_env)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
    # duperemove and jdupes answer 0 or 1 on success; 2 and up, or a signal, is a failure.
    code = os.waitstatus_to_exitcode(status)
    if code < 0 or code > 1:
        raise SystemExit(f"failed ({code}): {' '.join(argv)}")
    return seconds, usage.ru_utime + usage.ru_stime

def used():
    stats = os.statvfs(mnt)
    return (stats.f_blocks - stats.f_bfree) * stats.f_frsize

orvanes = [("orvane", orvane)] + ([("orvane before", baseline)] if baseline else [])

def finders(tree, env):
    tools = [(f"{name} dedupe", [binary, "dedupe", "--json"], env) for name, binary in orvanes]
    return tools + [
        ("jdupes -r", ["jdupes", "-r", tree], None),
        ("jdupes -Q", ["jdupes", "-r", "-Q", tree], None),
        # rmlint moves an existing output file aside before writing, so it gets a file of its own:
        # told to write to /dev/null, it would move the device away.
        ("rmlint", ["rmlint", "-T", "df", "-o", f"fdupes:{work}/rmlint.out", tree], None),
        ("fdupes -r", ["fdupes", "-r", tree], None),
    ]

def replacers(tree, env):
    tools = [(f"{name} clean", [binary, "dedupe", "clean", "--selected", "--yes"], env) for name, binary in orvanes]
    return tools + [
        ("duperemove -dqr", ["duperemove", "-dqr", tree], None),
        ("jdupes -B", ["jdupes", "-r", "-B", tree], None),
    ]

def ratios(samples, base):
    per_round = [a / b for a, b in zip(samples, base)]
    return f"{statistics.median(per_round):5.2f}x [{min(per_round):.2f}–{max(per_round):.2f}]"

def table(title, tools, samples, shared=None):
    """Wall time: median, best and per-round ratio to Orvane's; processor time (user + system), which
    a busy machine disturbs less: median and per-round ratio. For replacements, also the MB freed,
    seconds per MB freed (median, and per-round ratio to Orvane's) and the duplicates left wholly
    shared."""
    header = f"\n{title:22} {'median':>8} {'best':>8} {'vs orvane, per round':>23} {'cpu':>8} {'cpu vs orvane':>23}"
    if shared:
        header += f" {'freed MB':>9} {'ms/MB':>7} {'ms/MB vs orvane':>23} {'wholly shared':>14}"
    print(header)
    base = samples[0]
    for (name, _, _), taken in zip(tools, samples):
        wall, cpu = [t[0] for t in taken], [t[1] for t in taken]
        line = (f"{name:22} {statistics.median(wall):7.3f}s {min(wall):7.3f}s {ratios(wall, [t[0] for t in base]):>23} "
                f"{statistics.median(cpu):7.3f}s {ratios(cpu, [t[1] for t in base]):>23}")
        if shared:
            per_mb = [t[0] / max(t[2], 1e-9) * 1000 for t in taken]
            base_per_mb = [t[0] / max(t[2], 1e-9) * 1000 for t in base]
            line += (f" {statistics.median([t[2] for t in taken]):9.0f} {statistics.median(per_mb):7.3f}"
                     f" {ratios(per_mb, base_per_mb):>23} {shared[name]:>14}")
        print(line)

def in_turn(tools, r):
    """The tools in the order of round r: every other round reversed, so none always goes first."""
    order = list(enumerate(tools))
    return order if r % 2 == 0 else order[::-1]

for mix in mixes:
    pristine, copy = f"{mnt}/{mix}", f"{mnt}/{mix}-work"
    print(f"making the {mix} tree…", file=sys.stderr)
    {"vendored": make_vendored, "bigger": make_bigger, "mixed": make_mixed, "home": make_home}[mix](pristine)
    subprocess.run(["sync"], check=True)
    dups = duplicates(pristine)
    files = sum(len(names) for _, _, names in os.walk(pristine))
    size = sum(os.path.getsize(os.path.join(f, n)) for f, _, names in os.walk(pristine) for n in names)
    load_before = os.getloadavg()

    mix_home = mnt if mix == "home" else home
    env = home_env(mix_home)
    settings(pristine, mix_home)
    tools = finders(pristine, env)
    found = [[] for _ in tools]
    for r in range(runs):
        for t, (_, argv, tool_env) in in_turn(tools, r):
            found[t].append(timed(argv, tool_env))

    settings(copy, mix_home)
    shared_tools = replacers(copy, env)
    replaced = [[] for _ in shared_tools]
    shared = {}
    for r in range(clone_runs):
        for t, (name, argv, tool_env) in in_turn(shared_tools, r):
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["cp", "-a", "--reflink=never", pristine, copy], check=True)
            subprocess.run(["sync"], check=True)
            before = used()
            seconds, cpu = timed(argv, tool_env)
            subprocess.run(["sync"], check=True)
            replaced[t].append((seconds, cpu, (before - used()) / 1e6))
            if r == clone_runs - 1:
                shared[name] = f"{wholly_shared(copy, dups)} of {len(dups)}"
    shutil.rmtree(copy, ignore_errors=True)
    load_after = os.getloadavg()

    print(f"\n{mix}: {files:,} files, {size / 1e6:,.0f} MB, {len(dups)} duplicates of 32 KiB or more; cold, "
          f"{runs} find and {clone_runs} replace rounds; load average {load_before[0]:.1f} before, "
          f"{load_after[0]:.1f} after, on {os.cpu_count()} processors")
    table("duplicate scan", tools, found)
    table("clone replace", shared_tools, replaced, shared)
    sys.stdout.flush()
PY
