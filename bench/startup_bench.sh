#!/usr/bin/env bash
# Times the start-up of the command line as a whole process: `orvane --help` and `orvane status`
# against `/bin/true`, and `orvane status` with the desktop face linked eagerly.
#
#   bench/startup_bench.sh                 # 7 rounds of 200 runs each, after 20 warm-ups
#   ROUNDS=11 RUNS=500 bench/startup_bench.sh
#   CCACHE=1 bench/startup_bench.sh        # compile through ccache
#   PRIORITY=1 bench/startup_bench.sh      # at the highest scheduling weight (see common.sh)
#   BASE=/tmp/old/orvane bench/startup_bench.sh  # another build's `orvane --help` in the same rounds
#
# Builds Orvane (Release) in $BUILD (default build-bench) twice: as shipped, where the desktop face
# is a library opened only on the application road, and with ORVANE_EAGER_FACE=ON, where the
# executable links Qt directly. Installs hyperfine when missing, lists the shared libraries the
# executable loads before main, and runs the commands in turn, round after round, with no display
# and a fresh home, so a busy moment of the machine falls on all of them alike. It prints each
# command's median per round, and the median (with the range) of each round's difference to
# `/bin/true`, which is the price of Orvane's start-up itself.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD:-$repo/build-bench}
rounds=${ROUNDS:-7}
runs=${RUNS:-200}
jobs=${JOBS:-3}

source "$here/common.sh"
install_missing hyperfine:hyperfine

# build_variant FOLDER EAGER builds the executable (and the face library) with the face linked
# eagerly or not.
build_variant() {
  local folder=$1 eager=$2 log
  echo "building Orvane (Release, eager face $eager) in $folder…" >&2
  cmake -S "$repo" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
        -DORVANE_EAGER_FACE="$eager" ${CCACHE:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} >/dev/null
  if ! log=$(ninja -C "$folder" -j"$jobs" orvane 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}

build_variant "$build" OFF
build_variant "$build-eager" ON

echo "shared libraries the command line loads before main ($(ldd "$build/orvane" | wc -l)):"
ldd "$build/orvane" | awk '{print "  " $1}'

home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-startup-XXXXXX")
results=$(mktemp -d "${TMPDIR:-/tmp}/orvane-startup-results-XXXXXX")
trap 'rm -rf "$home" "$results"' EXIT

# No display and a fresh home: the command line must start the same with or without one.
prioritised python3 - "$rounds" "$runs" "$results" "$build/orvane" "$build-eager/orvane" "$home" \
  "${BASE:-}" <<'PY'
import json, os, statistics, subprocess, sys
rounds, runs, results, lazy, eager, home, other = int(sys.argv[1]), int(sys.argv[2]), *sys.argv[3:]
commands = [("/bin/true", "/bin/true"), ("orvane --help", f"{lazy} --help"), ("orvane status", f"{lazy} status"),
            ("orvane status, Qt linked eagerly", f"{eager} status")]
if other:
    commands.insert(2, ("orvane --help, BASE", f"{other} --help"))
environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
environment.update(HOME=home, XDG_CONFIG_HOME=f"{home}/.config")

mode = os.environ.get("BENCH_MODE", "normal priority")

medians = {name: [] for name, _ in commands}
for round in range(rounds):
    exported = f"{results}/round{round}.json"
    argv = ["hyperfine", "--shell=none", "--warmup", "20", "--runs", str(runs), "--export-json", exported]
    for name, command in commands:
        argv += ["--command-name", name, command]
    done = subprocess.run(argv, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise SystemExit(done.stderr)
    with open(exported) as file:
        for result in json.load(file)["results"]:
            medians[result["command"]].append(result["median"] * 1000)

print(f"\n{rounds} rounds of {runs} runs, {mode}, load {os.getloadavg()[0]:.1f} after on {os.cpu_count()} processors")
print(f"{'command':34} {'median of round medians':>24} {'minus /bin/true, per round':>30}")
base = medians["/bin/true"]
for name, taken in medians.items():
    differences = [a - b for a, b in zip(taken, base)]
    print(f"{name:34} {statistics.median(taken):21.2f} ms "
          f"{statistics.median(differences):+14.2f} ms [{min(differences):+.2f} … {max(differences):+.2f}]")
PY
