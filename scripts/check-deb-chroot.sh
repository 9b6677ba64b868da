#!/usr/bin/env bash
# Proves the Debian package on a fresh Debian 12: debootstraps a minimal system, installs the
# package there with apt (which fetches its dependencies), and as an ordinary user runs
# `orvane status` and the menu entry's Exec line (the application, offscreen, in demonstration
# mode, photographing its window). Then removes the package and compares the file system with how
# it was before: only the user's home folder may differ.
#
#   scripts/check-deb-chroot.sh [PACKAGE.deb]    # default: the one build/ holds
#
# Needs root, debootstrap and access to deb.debian.org (DEBIAN_MIRROR to use another). The base
# system and the downloaded packages are kept in build-debian12/, so later runs are quicker.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if (($# > 0)); then
  deb=$(realpath "$1")
else
  debs=("$repo"/build/orvane_*_"$(dpkg --print-architecture)".deb)
  deb=${debs[0]}
fi
[[ -f $deb ]] || { echo "check-deb-chroot: no package; run scripts/check-package.sh first" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "check-deb-chroot: needs debootstrap (apt install debootstrap)" >&2; exit 2; }
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=$repo/build-debian12
mkdir -p "$cache/archives"

if [[ ! -f $cache/base.tgz ]]; then
  rm -rf --one-file-system "$cache/make"
  debootstrap --variant=minbase --make-tarball="$cache/base.tgz.part" bookworm "$cache/make" "$mirror" >/dev/null
  mv "$cache/base.tgz.part" "$cache/base.tgz"
  rm -rf --one-file-system "$cache/make"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-debian12-XXXXXX")
# The chroot's mounts live in the namespace below and are gone when it ends; the removal never
# crosses into a mount all the same.
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root
debootstrap --variant=minbase --unpack-tarball="$cache/base.tgz" bookworm "$root" "$mirror" >/dev/null
cp "$deb" "$root/tmp/orvane.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount bash -euo pipefail -c '
  root=$1 archives=$2
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
  # apt and the maintainer scripts of the dependencies talk a lot; their words go to a log that
  # is shown when a step fails.
  quietly() { "$@" >>"$root/../apt.log" 2>&1 || { cat "$root/../apt.log" >&2; return 1; }; }
  as_user() {
    chroot --userspec=tester:tester "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 \
        XDG_RUNTIME_DIR=/home/tester/run "$@"
  }
  # What the file system holds, but for the records and caches of apt and dpkg.
  listing() {
    in_root find / -xdev \( -path /tmp -o -path /var/cache -o -path /var/log -o -path /var/lib/apt \
        -o -path /var/lib/dpkg -o -path /home/tester \) -prune -o -printf "%p %y %m\n" | sort
  }

  quietly in_root apt-get update
  in_root useradd --create-home tester
  install -d -m 700 -o "$(stat -c %u "$root/home/tester")" "$root/home/tester/run"
  # The dependencies stay when the package goes, so they are installed before the "before".
  quietly in_root apt-get install -y /tmp/orvane.deb
  quietly in_root apt-get remove -y orvane
  listing >"$root/../before"

  quietly in_root apt-get install -y /tmp/orvane.deb
  in_root dpkg -L orvane >"$root/../files"
  grep -qx /usr/lib/orvane/orvane-desktop.so "$root/../files"
  entry=$(grep -x "/usr/share/applications/.*\.desktop" "$root/../files")
  icon=$(sed -n "s/^Icon=//p" "$root$entry")
  [[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]]
  as_user orvane status
  exec_line=$(sed -n "s/^Exec=//p" "$root$entry")
  as_user QT_QPA_PLATFORM=offscreen ORVANE_DEMO=1 ORVANE_PANE=overview ORVANE_SNAPSHOT_DELAY=0.3 \
      ORVANE_SNAPSHOT=/home/tester/overview.png sh -c "exec $exec_line"
  [[ -s $root/home/tester/overview.png ]]
  echo "check-deb-chroot: the menu entry ($exec_line) opened the application"

  quietly in_root apt-get remove -y orvane
  listing >"$root/../after"
  diff -u "$root/../before" "$root/../after"
  ! in_root dpkg-query --status orvane >/dev/null 2>&1
' check-deb-chroot "$root" "$cache/archives"
echo "check-deb-chroot: installed with apt on Debian 12, ran, removed; nothing of it is left"
