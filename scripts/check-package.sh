#!/usr/bin/env bash
# Builds the Debian package from build/ with CPack and checks it: it holds exactly what
# `cmake --install` puts under /usr and the files only the package holds (its changelog and lintian
# overrides), has no maintainer scripts, and depends on the package of every library the executable
# and the desktop face link or open. lintian finds no error or warning in it but the tags
# data/lintian-overrides gives a reason for, nor any hardening tag (-I --pedantic), and
# desktop-file-validate and appstreamcli pass its menu entry and metadata. Then installs it into a
# scratch root with `dpkg --root`, runs the installed `orvane status` and the desktop face from
# there, removes it and checks that nothing of it is left. Nothing in the package names a
# placeholder address. Prints the package's path last.
#
# The package names who answers for it: the build's ORVANE_MAINTAINER, else DEBFULLNAME and
# DEBEMAIL, else whoever runs cpack, as dch names them. First the README's install line as a new
# user runs it, none of these given: cpack makes the package naming the user, and says so. For the
# checks after it, given neither the build's nor the environment's, the check names itself, at an
# address that can't exist (.invalid), so that what it builds is never taken for a package someone
# answers for.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

# As dch names the user: the user database's full name (else the login), and login@host, the host
# from /etc/mailname or the machine's full name.
login=$(id -un)
name=$(getent passwd "$login" | cut -d: -f5 | cut -d, -f1)
[[ -n $name ]] || name=$login
host=$(head -n 1 /etc/mailname 2>/dev/null || true)
[[ -n $host ]] || host=$(hostname --fqdn 2>/dev/null || true)
[[ -n $host ]] || host=$(hostname)
rm -f "$build"/orvane_*.deb
said=$( (cd "$build" && env -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL cpack -D CPACK_ORVANE_MAINTAINER= 2>&1) ) ||
  { printf '%s\n' "$said" >&2; fail "cpack made no package where no maintainer is named"; }
debs=("$build"/orvane_*_"$(dpkg --print-architecture)".deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack wrote no single package where no maintainer is named"
named=$(dpkg-deb --field "${debs[0]}" Maintainer)
[[ $named == "$name <$login@$host>" ]] || fail "the package names $named where dch would name $name <$login@$host>"
[[ $said == *"names $named as who answers for it"* ]] || { printf '%s\n' "$said" >&2; fail "cpack didn't say whom it named"; }
echo "check-package: with no maintainer named, cpack names $named, as dch would, and says so"

configured=$(sed -n 's/^ORVANE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
if [[ -z $configured && -z ${DEBEMAIL:-} ]]; then
  export DEBFULLNAME="Orvane package check" DEBEMAIL="package-check@orvane.invalid"
  echo "check-package: no maintainer named (ORVANE_MAINTAINER, DEBFULLNAME and DEBEMAIL); the package names $DEBFULLNAME <$DEBEMAIL>"
fi
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack >/dev/null)
debs=("$build"/orvane_*_"$(dpkg --print-architecture)".deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack wrote no single orvane_<version>_<arch>.deb"
deb=${debs[0]}

# The package's files are the install tree's under /usr and the Debian component's, which
# `cmake --install` leaves out unless asked for.
DESTDIR=$work/tree cmake --install "$build" --prefix /usr >/dev/null
DESTDIR=$work/tree cmake --install "$build" --prefix /usr --component debian >/dev/null
(cd "$work/tree" && find . -not -type d | sort) >"$work/installed"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/packaged"
diff -u "$work/installed" "$work/packaged" || fail "the package's files differ from the install tree's"
grep -qv '^\./usr/' "$work/packaged" && fail "a file outside /usr"

members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '^\./$' | sort | tr '\n' ' ')
[[ $members == "./control ./md5sums " ]] || fail "control members are $members; expected no maintainer scripts"

# Debian's policy checks: copyright and changelog, the manual page, owners and modes, the control
# fields. An error or a warning fails, and is shown.
for tool in lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "needs $tool (scripts/setup.sh installs it)"
done
lintian --allow-root --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
echo "check-package: $(lintian --version) reports no error or warning in $(basename "$deb")"
# The binaries are built with Debian's hardening flags: lintian's hardening tags (informational,
# shown with -I) fail the check too.
lintian --allow-root -I --pedantic "$deb" >"$work/lintian" 2>&1 || true
if grep -E '^[EWIPX]: orvane[^:]*: hardening-' "$work/lintian" >"$work/hardening"; then
  cat "$work/hardening" >&2
  fail "lintian reports hardening tags: build/ must be an optimised build with ORVANE_HARDENING on"
fi
echo "check-package: lintian -I --pedantic reports no hardening tag"

# The menu entry and the metadata as the package ships them, as the desktops' tools read them.
dpkg-deb --extract "$deb" "$work/unpacked"
# A build names the addresses it is given and leaves out the rest: no stand-in in any file or field.
placeholders=$(find "$work/unpacked" -type f -exec sh -c 'case $1 in *.gz) gzip -dc "$1";; *) cat "$1";; esac' _ {} \; |
               { grep -caF orvane.example || true; })
if [[ $placeholders != 0 ]] || dpkg-deb --field "$deb" | grep -F orvane.example; then
  fail "the package names a placeholder address (orvane.example)"
fi
for entry in "$work"/unpacked/usr/share/applications/*.desktop; do
  problems=$(desktop-file-validate "$entry" 2>&1) && [[ -z $problems ]] ||
    fail "desktop-file-validate: $(basename "$entry"): $problems"
  echo "check-package: desktop-file-validate passes $(basename "$entry")"
done
for metadata in "$work"/unpacked/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metadata" >"$work/appstream" 2>&1 || { cat "$work/appstream" >&2; fail "appstreamcli validate: $(basename "$metadata")"; }
  echo "check-package: appstreamcli validate --no-net passes $(basename "$metadata")"
done

# Every library linked directly by the two binaries, and every one they name to open at run time
# (a shared-object name among their strings, as libplist's), comes from a package named in Depends.
depends=$(dpkg-deb --field "$deb" Depends)
[[ -n $depends ]] || fail "no Depends"
for binary in "$work/unpacked/usr/bin/orvane" "$work/unpacked/usr/lib/orvane/orvane-desktop.so"; do
  opened=$(strings -n 6 "$binary" | { grep -Ex 'lib[A-Za-z0-9_+.-]+\.so\.[0-9]+' || true; } | sort -u)
  for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}') $opened; do
    # "name => path (address)", or "path (address)" for the program loader; the loader's cache for
    # a library opened at run time.
    path=$(ldd "$binary" | awk -v name="$library" '$1 == name {print $3} $1 ~ "/" name "$" {print $1}')
    # awk reads the whole list: leaving early would end ldconfig with SIGPIPE, which pipefail fails.
    [[ -n $path ]] || path=$(ldconfig -p | awk -v name="$library" '$1 == name && path == "" {path = $NF} END {print path}')
    [[ -n $path ]] || fail "$library of $binary is not found"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
            dpkg -S "/usr$path" 2>/dev/null) || fail "no package owns $path"
    owner=${owner%%:*}
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      fail "$binary links $library from $owner, which Depends ($depends) does not name"
  done
done

# Installed into a scratch root and removed again. The root has no libraries of its own, so the
# dependencies are not checked and the programs use this machine's.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --install "$deb" >/dev/null 2>&1 || fail "dpkg --root --install failed"
dpkg --root="$root" --listfiles orvane | grep -x /usr/lib/orvane/orvane-desktop.so >/dev/null || fail "dpkg -L lacks the face"
mkdir -p "$work/home"
mkdir -m 700 "$work/run"
user=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8)
"${user[@]}" "$root/usr/bin/orvane" status >/dev/null
"${user[@]}" QT_QPA_PLATFORM=offscreen ORVANE_DEMO=1 \
    ORVANE_PANE=overview ORVANE_SNAPSHOT_DELAY=0.3 ORVANE_SNAPSHOT="$work/overview.png" timeout 60 "$root/usr/bin/orvane"
[[ -s $work/overview.png ]] || fail "the packaged desktop face took no photograph"
dpkg --root="$root" --remove orvane >/dev/null
left=$(cd "$root" && find . -mindepth 1 -not -path ./var -not -path ./var/lib -not -path './var/lib/dpkg*')
[[ -z $left ]] || fail "left behind after removal: $left"
compgen -G "$root/var/lib/dpkg/info/orvane.*" >/dev/null && fail "dpkg keeps $(ls "$root"/var/lib/dpkg/info/orvane.*)"
dpkg-query --root="$root" --status orvane >/dev/null 2>&1 && fail "dpkg still knows the package after removal"

echo "check-package: $deb"
echo "  Depends: $depends"
