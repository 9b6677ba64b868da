#!/usr/bin/env bash
# Photographs every screen of the desktop application in demonstration mode, light and dark,
# into the folder given as the argument: <pane>-light.png, <pane>-dark.png for the seventeen
# screens, onboarding-light.png, onboarding-dark.png for the first-run sheet,
# settings-<tab>-light.png, settings-<tab>-dark.png for the tabs of the settings window, and
# tray-light.png, tray-dark.png for the tray panel.
#
# With --fresh it photographs what a new user sees on a fresh Linux home instead, without the
# demonstration data: the welcome sheet with access to the Trash folder and without it
# (onboarding-denied-*.png: as root, the sheet runs as nobody in a home whose Trash folder root
# made; otherwise the user's own Trash folder is shut), the settings tabs, the tray panel,
# and the Trash, Docker and Uninstaller screens as they come up empty.
#
# With --docs it takes again the repository's images that the README and the AppStream metadata
# show: docs/overview.png and docs/darur-adur.png, light, in demonstration mode.
#
#   scripts/screenshots.sh shots/          # uses build/orvane (ORVANE=… to use another)
#   scripts/screenshots.sh --fresh fresh/
#   scripts/screenshots.sh --docs
#
# Each run gets a fresh home folder, so nothing of the user's own settings, caches or Trash shows.
# It needs no display: Qt draws offscreen.
set -euo pipefail

fresh=0 docs=0
if [[ ${1:-} == --fresh ]]; then
  fresh=1
  shift
elif [[ ${1:-} == --docs && $# == 1 ]]; then
  docs=1
  shift
fi
if ((!docs && $# != 1)); then
  echo "usage: scripts/screenshots.sh [--fresh] FOLDER | --docs" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
orvane=${ORVANE:-$repo/build/orvane}

panes=(overview clean lens trash large apps system projects worktrees git simulators toolchains ide docker ai
       dedupe history)
# The Updates tab is there only in a build that names a version feed (ORVANE_UPDATE_FEED_URL).
settings_tabs=(general automation privacy)

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/orvane-shots-XXXXXX")
chmod 755 "$sandbox"
trap 'chmod -R u+rwx "$sandbox"; rm -rf "$sandbox"' EXIT

if ((docs)); then
  out=$sandbox/docs
else
  out=$1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A fresh home folder: the XDG folders inside it, nothing else.
new_home() {
  local home
  home=$(mktemp -d "$sandbox/home-XXXXXX")
  mkdir -m 700 "$home/run"
  echo "$home"
}

# shoot NAME APPEARANCE [HOME [USER]] VAR=VALUE... writes NAME-APPEARANCE.png, in a new home folder
# unless one is given, as USER when one is given (running as root).
shoot() {
  local name=$1 appearance=$2 home="" as=()
  shift 2
  if [[ ${1:-} == /* ]]; then home=$1; shift; fi
  if [[ ${1:-} == as=* ]]; then as=(setpriv --reuid="${1#as=}" --regid="${1#as=}" --clear-groups); shift; fi
  [[ -n $home ]] || home=$(new_home)
  local file="$out/$name-$appearance.png" taken="$home/run/shot.png"
  local demo=(ORVANE_DEMO=1)
  ((fresh)) && demo=()
  rm -f "$file"
  if ! env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
       QT_QPA_PLATFORM=offscreen "${demo[@]}" ORVANE_APPEARANCE="$appearance" ORVANE_SNAPSHOT="$taken" \
       ORVANE_SNAPSHOT_DELAY="${ORVANE_SNAPSHOT_DELAY:-0.3}" "$@" "${as[@]}" timeout 60 "$orvane"; then
    echo "screenshots: $name ($appearance) did not finish" >&2
    return 1
  fi
  [[ -s $taken ]] || { echo "screenshots: $name ($appearance) wrote no image" >&2; return 1; }
  cp "$taken" "$file"
  echo "$file"
}

# A home whose Trash folder Orvane can't list: made by root for a sheet shown as nobody, else the
# user's own folder, shut.
denied_home() {
  local home
  home=$(new_home)
  mkdir -p "$home/.local/share/Trash"
  if ((EUID == 0)); then
    chown -R 65534:65534 "$home"
    chown root: "$home/.local/share/Trash"
  fi
  chmod 700 "$home"
  chmod 000 "$home/.local/share/Trash"
  echo "$home"
}

if ((docs)); then
  shoot overview light ORVANE_PANE=overview >/dev/null
  shoot lens light ORVANE_PANE=lens ORVANE_LENS_SCAN=/ >/dev/null
  cp "$out/overview-light.png" "$repo/docs/overview.png"
  cp "$out/lens-light.png" "$repo/docs/darur-adur.png"
  echo "$repo/docs/overview.png"
  echo "$repo/docs/darur-adur.png"
  exit 0
fi

if ((fresh)); then
  for appearance in light dark; do
    shoot onboarding "$appearance" ORVANE_ONBOARDING=1
    if ((EUID == 0)); then
      shoot onboarding-denied "$appearance" "$(denied_home)" as=65534 ORVANE_ONBOARDING=1
    else
      shoot onboarding-denied "$appearance" "$(denied_home)" ORVANE_ONBOARDING=1
    fi
    for tab in "${settings_tabs[@]}"; do
      shoot "settings-$tab" "$appearance" ORVANE_PANE=overview ORVANE_SETTINGS="$tab"
    done
    shoot tray "$appearance" ORVANE_PANE=overview ORVANE_TRAY_PANEL=1
    for pane in trash docker apps; do
      shoot "$pane" "$appearance" ORVANE_PANE="$pane"
    done
  done
  exit 0
fi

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
  shoot tray "$appearance" ORVANE_PANE=overview ORVANE_TRAY_PANEL=1
done
