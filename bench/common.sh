# Shared by the benchmark scripts: installing the tools they compare against, and building Orvane.

# install_missing PACKAGE:COMMAND... installs each package whose command is not on the path.
install_missing() {
  local missing=() pair
  for pair in "$@"; do
    command -v "${pair#*:}" >/dev/null || missing+=("${pair%%:*}")
  done
  ((${#missing[@]})) || return 0
  echo "installing ${missing[*]}…" >&2
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build_release BUILD_FOLDER JOBS TARGET... builds the targets in Release, showing errors only.
build_release() {
  local build=$1 jobs=$2 log
  shift 2
  echo "building Orvane (Release) in $build…" >&2
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
  if ! log=$(ninja -C "$build" -j"$jobs" "$@" 2>&1); then
    echo "$log" >&2
    exit 1
  fi
}

# prioritised COMMAND... runs the command; with PRIORITY=1 (root) in a session of its own, whose
# scheduling group (autogroup) gets the highest weight, shared by the tools the command runs. On a
# machine shared with other builds the tools are then timed closer to how they run on an idle one.
# The command finds how it runs in $BENCH_MODE, to print beside its figures.
prioritised() {
  if [[ ${PRIORITY:-0} != 1 ]]; then
    BENCH_MODE="normal priority" "$@"
    return
  fi
  setsid --wait bash -c '
    if echo -20 2>/dev/null >/proc/self/autogroup; then
      export BENCH_MODE="highest priority (own scheduling group at nice -20)"
    else
      echo "PRIORITY=1 ignored: the scheduling group could not be changed" >&2
      export BENCH_MODE="normal priority"
    fi
    exec "$@"' bash "$@"
}
