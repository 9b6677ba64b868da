#!/usr/bin/env bash
# Photographs every screen of the desktop application in demonstration mode, light and dark,
# into the folder given as the argument: <pane>-light.png, <pane>-dark.png for the seventeen
# screens, onboarding-light.png, onboarding-dark.png for the first-run sheet, and
# settings-<tab>-light.png, settings-<tab>-dark.png for the four tabs of the settings window.
#
#   scripts/screenshots.sh shots/          # uses build/orvane (ORVANE=… to use another)
#
# Each run gets a fresh home folder, so nothing of the user's own settings, caches or Trash shows.
# It needs no display: Qt draws offscreen.
set -euo pipefail

if (($# != 1)); then
  echo "usage: scripts/screenshots.sh FOLDER" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
orvane=${ORVANE:-$repo/build/orvane}
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)

panes=(overview clean lens trash large apps system projects worktrees git simulators toolchains ide docker ai
       dedupe history)
settings_tabs=(general automation updates privacy)

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/orvane-shots-XXXXXX")
trap 'rm -rf "$sandbox"' EXIT

# shoot NAME APPEARANCE VAR=VALUE... writes NAME-APPEARANCE.png.
shoot() {
  local name=$1 appearance=$2 home
  shift 2
  home=$(mktemp -d "$sandbox/home-XXXXXX")
  mkdir -m 700 "$home/run"
  local file="$out/$name-$appearance.png"
  rm -f "$file"
  if ! env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
       QT_QPA_PLATFORM=offscreen ORVANE_DEMO=1 ORVANE_APPEARANCE="$appearance" ORVANE_SNAPSHOT="$file" \
       ORVANE_SNAPSHOT_DELAY="${ORVANE_SNAPSHOT_DELAY:-0.3}" "$@" timeout 30 "$orvane"; then
    echo "screenshots: $name ($appearance) did not finish" >&2
    return 1
  fi
  [[ -s $file ]] || { echo "screenshots: $name ($appearance) wrote no image" >&2; return 1; }
  echo "$file"
}

for appearance in light dark; do
  for pane in "${panes[@]}"; do
    # Darur Adur shows its start screen until something is scanned: the sample tree stands in for
    # whatever folder is named.
    if [[ $pane == lens ]]; then
      shoot "$pane" "$appearance" ORVANE_PANE="$pane" ORVANE_LENS_SCAN=/
    else
      shoot "$pane" "$appearance" ORVANE_PANE="$pane"
    fi
  done
  shoot onboarding "$appearance" ORVANE_ONBOARDING=1
  for tab in "${settings_tabs[@]}"; do
    shoot "settings-$tab" "$appearance" ORVANE_PANE=overview ORVANE_SETTINGS="$tab"
  done
done
