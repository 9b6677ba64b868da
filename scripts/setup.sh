#!/usr/bin/env bash
# Installs what building and testing Orvane needs on Debian or Ubuntu, only when something is
# missing, so a second run costs a moment.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev nlohmann-json3-dev libfmt-dev libxxhash-dev
          libplist-dev xfsprogs attr acl git pkg-config
          git-lfs  # git lfs prune runs confined with git's own programs, git-lfs among them
          qt6-base-dev qt6-svg-dev fonts-dejavu-core
          dbus libglib2.0-bin  # a private session bus for the notification test; gio launches desktop entries
          desktop-file-utils appstream xvfb x11-utils  # the installed menu entry and metadata, checked and opened
          dpkg-dev file  # the Debian package: CPack finds its dependencies with dpkg-shlibdeps
          lintian        # and Debian's policy checks read it
          groff-base     # the manual page, laid out as man shows it
          trash-cli             # a peer whose Trash the tests check Orvane agrees with
          bindfs)               # a cache folder that is a FUSE file system, listed like any other

if ! command -v dpkg-query >/dev/null; then
  echo "setup: not a Debian-based system; install these yourself: ${packages[*]}" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
