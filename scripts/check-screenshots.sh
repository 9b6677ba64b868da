#!/usr/bin/env bash
# Renders every screen with scripts/screenshots.sh into a temporary folder and fails when an
# image is missing, of the wrong size or blank. Needs build/orvane and build/orvane_image_check.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
shots=$(mktemp -d "${TMPDIR:-/tmp}/orvane-screenshots-XXXXXX")
trap 'rm -rf "$shots"' EXIT

"$repo/scripts/screenshots.sh" "$shots" >/dev/null
names=()
for appearance in light dark; do
  for screen in overview clean lens trash large apps system projects worktrees git simulators toolchains ide \
                docker ai dedupe history; do
    names+=("$screen-$appearance")
  done
  # The welcome sheet is photographed alone, at its own size.
  names+=("onboarding-$appearance@560x365")
  for tab in general automation privacy; do
    names+=("settings-$tab-$appearance@520x420")
  done
done
QT_QPA_PLATFORM=offscreen "$repo/build/orvane_image_check" "$shots" "${names[@]}"
