#!/usr/bin/env bash
# Installs build/ into a temporary DESTDIR as the README's install line does and runs what was
# installed: `orvane status`, and the desktop application photographing its main window in
# demonstration mode. Both run in a private mount namespace where the build folder is an empty
# folder, so the face can only come from the installed tree. Needs root (as CI runs) for that.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >/dev/null
prefix=$work/root/usr/local
mkdir -p "$work/home" "$work/shots"
mkdir -m 700 "$work/run"

# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount bash -euo pipefail -c '
  mount -t tmpfs -o ro build-hidden "$1"
  [[ ! -e $1/orvane-desktop.so ]]
  env -i PATH="$2/bin:/usr/bin:/bin" HOME="$3/home" XDG_RUNTIME_DIR="$3/run" LANG=C.UTF-8 orvane status
  env -i PATH="$2/bin:/usr/bin:/bin" HOME="$3/home" XDG_RUNTIME_DIR="$3/run" LANG=C.UTF-8 \
      QT_QPA_PLATFORM=offscreen ORVANE_DEMO=1 ORVANE_PANE=overview ORVANE_SNAPSHOT_DELAY=0.3 \
      ORVANE_SNAPSHOT="$3/shots/overview-light.png" timeout 60 orvane
' check-install "$build" "$prefix" "$work"

QT_QPA_PLATFORM=offscreen "$build/orvane_image_check" "$work/shots" overview-light
echo "check-install: the installed orvane ran its command line and its desktop face from $prefix"
