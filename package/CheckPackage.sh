#!/usr/bin/env bash
# Checks the Debian package that cpack made (scripts/package): it holds exactly the files below
# with these modes, depends on what the program needs at run time, and once unpacked its desktop
# entry and AppStream description validate and point at files that the package holds, and its
# kvsha1sum runs and agrees with sha256sum.
#
#   CheckPackage.sh PACKAGE.deb SCRATCH-FOLDER APP-ID
#
# Exits with 77 (a skip for CTest) when the package or the tools to read it are missing.
set -euo pipefail
deb=$1 scratch=$2 id=$3

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
[ -f "$deb" ] || skip "$deb is not built (scripts/package builds it)"
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# Mode and path of every entry. Directories are listed too: a stray folder (/usr/lib, a build
# path) is as wrong as a stray file.
expected="drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/kvsha1
-rwxr-xr-x ./usr/bin/kvsha1sum
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/applications/
-rw-r--r-- ./usr/share/applications/$id.desktop
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/kvsha1/
-rw-r--r-- ./usr/share/doc/kvsha1/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/kvsha1/copyright
drwxr-xr-x ./usr/share/icons/
drwxr-xr-x ./usr/share/icons/hicolor/"
for size in 16 24 32 48 64 96 128 256; do
  expected+="
drwxr-xr-x ./usr/share/icons/hicolor/${size}x$size/
drwxr-xr-x ./usr/share/icons/hicolor/${size}x$size/apps/
-rw-r--r-- ./usr/share/icons/hicolor/${size}x$size/apps/kvsha1.png"
done
expected+="
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/kvsha1.1.gz
-rw-r--r-- ./usr/share/man/man1/kvsha1sum.1.gz
drwxr-xr-x ./usr/share/metainfo/
-rw-r--r-- ./usr/share/metainfo/$id.metainfo.xml"

listing=$(dpkg-deb -c "$deb")
actual=$(awk '{ print $1, $6 }' <<<"$listing" | sort)
if [ "$actual" != "$(sort <<<"$expected")" ]; then
  diff <(sort <<<"$expected") <(echo "$actual") >&2 || true
  fail "the package does not hold the expected files (< expected, > found)"
fi
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
[ "$owners" = "root/root" ] || fail "files not owned by root: $owners"

# The libraries come from dpkg-shlibdeps; the rest is what no linker sees.
depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libqt6widgets6 libqt6gui6 libqt6dbus6 qt6-translations-l10n fonts-dejavu-core \
  qt6-wayland gpgv; do
  grep -Eq "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

rm -rf "$scratch"
mkdir -p "$scratch"
dpkg -x "$deb" "$scratch"
share=$scratch/usr/share
entry=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml

# desktop-file-validate passes a file with warnings: any word from it counts as a failure.
# appstreamcli --strict fails on warnings and notes, and lets only pedantic hints through.
output=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $output"
[ -z "$output" ] || fail "desktop-file-validate: $output"
output=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "appstreamcli: $output"
# The tree as installed: the metainfo's launchable must name a desktop entry that is there.
output=$(appstreamcli validate-tree --no-net --strict "$scratch" 2>&1) ||
  fail "appstreamcli validate-tree: $output"

# What the two files name must be in the package: the program and the icon.
grep -qx 'Exec=kvsha1 %f' "$entry" || fail "$entry does not start kvsha1"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 24 32 48 64 96 128 256; do
  [ -f "$share/icons/hicolor/${size}x$size/apps/$icon.png" ] ||
    fail "the icon $icon of the desktop entry is missing at ${size}x$size"
done
grep -q '<binary>kvsha1</binary>' "$metainfo" || fail "$metainfo does not provide kvsha1"
# The command line as packaged: it starts without a display, names its version, and prints and
# checks what sha256sum prints for the same file.
cli=$scratch/usr/bin/kvsha1sum
version=$("$cli" --version) || fail "kvsha1sum --version failed"
[[ $version == "kvsha1sum (KV-SHA1) "* ]] || fail "kvsha1sum --version printed: $version"
sample=$share/doc/kvsha1/copyright
[ "$("$cli" -a sha256 "$sample")" = "$(sha256sum "$sample")" ] ||
  fail "kvsha1sum -a sha256 disagrees with sha256sum"
sha256sum "$sample" | "$cli" -c --status || fail "kvsha1sum -c rejects sha256sum's line"
echo "the package holds the expected files, its desktop entry and metainfo validate, and" \
  "kvsha1sum runs"
