#!/usr/bin/env bash
# Makes the Debian packages of a build (cpack -G DEB: kr, kr-tools and their -dbgsym packages),
# runs Debian's own checks on them (lintian: no error and no warning; appstreamcli on the
# metadata; desktop-file-validate on the desktop file), installs them into a scratch root, plays
# the installed kr from there headless as a user with an empty home and no game files, and
# removes them again, which must leave nothing behind:
#   scripts/check-deb.sh [BUILD_DIR]      (default: build)
# As root the packages go in with dpkg --root, so dpkg -L lists them; otherwise they are
# unpacked with dpkg -x and listed with dpkg-deb -c, and nothing is removed.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
pkg=$scratch/pkg
for p in kr kr-tools kr-dbgsym kr-tools-dbgsym; do
  [ -f "$pkg/${p}_${version}_amd64.deb" ] || [ -n "$(ls "$pkg/${p}_"*.deb 2>/dev/null)" ] ||
    fail "cpack made no package $p"
done
echo "check-deb: made $(cd "$pkg" && ls -- *.deb | tr '\n' ' ')"
# A kr on SDL2 needs it installed for its window, whether the link names it or kr opens it when
# a window is first wanted (where dpkg-shlibdeps cannot see it).
if "$build/kr" --version | grep -q ' sdl=sdl2 '; then
  dpkg-deb -f "$(ls "$pkg"/kr_*.deb | head -n 1)" Depends | grep -q 'libsdl2-2\.0-0' ||
    fail "the kr package does not depend on libsdl2-2.0-0"
  echo "check-deb: the kr package depends on libsdl2-2.0-0"
fi

# Debian's checks, as a packager runs them. An override would need a line saying why.
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$pkg"/*.deb >"$scratch/lintian.txt" 2>&1 ||
    { grep -v '^running with root' "$scratch/lintian.txt" >&2; fail "lintian found errors or warnings"; }
  echo "check-deb: lintian: no error, no warning on the four packages"
else
  echo "check-deb: lintian is not installed (scripts/setup-deps.sh test); not checked"
fi

root="$scratch/root"
mkdir -p "$root"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The scratch root has no libraries of its own; the installed kr runs on this machine's.
  dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$pkg"/*.deb \
    >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg --root -i failed"; }
  dpkg --root="$root" -L kr kr-tools kr-dbgsym kr-tools-dbgsym >"$scratch/files.txt"
  listed="dpkg -L"
else
  for d in "$pkg"/*.deb; do
    dpkg -x "$d" "$root"
    dpkg-deb -c "$d" | awk '{print substr($NF, 2)}' >>"$scratch/files.txt"
  done
  listed="dpkg-deb -c"
fi
id=org.kr_engine.kr
for f in /usr/games/kr /usr/bin/kr-tilesheet /usr/bin/kr-worldgen /usr/bin/kr-verify \
         /usr/share/man/man6/kr.6.gz /usr/share/man/man1/kr-verify.1.gz \
         /usr/share/man/man1/kr-worldgen.1.gz /usr/share/man/man1/kr-tilesheet.1.gz \
         /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/doc/kr/copyright /usr/share/doc/kr/changelog.gz \
         /usr/share/doc/kr-tools/copyright /usr/share/kr/world/MANIFEST.txt \
         /usr/share/kr/world/mapx30; do
  grep -qx "$f" "$scratch/files.txt" || fail "$listed does not list $f"
done
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x$size/apps/kr.png
  grep -qx "$icon" "$scratch/files.txt" || fail "$listed does not list $icon"
  # The PNG's own width and height (IHDR, bytes 16 to 23).
  [ "$(od -An -tu1 -j16 -N8 "$root$icon" | tr -s ' ' | sed 's/^ //')" = \
    "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] ||
    fail "$icon is not $size by $size pixels"
done
grep -q '^/usr/lib/debug/.build-id/.*\.debug$' "$scratch/files.txt" || fail "no debugging symbols packaged"
echo "check-deb: $listed lists the game in /usr/games, the tools, their manual pages, the desktop"
echo "check-deb: file, the metadata, six icons, the copyright files, the debugging symbols and the world"

# The metadata and the desktop file, as software centres and desktops read them.
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$scratch/as.txt" 2>&1 ||
    { cat "$scratch/as.txt" >&2; fail "appstreamcli validate failed"; }
  echo "check-deb: appstreamcli validate passes"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/usr/share/applications/$id.desktop" >"$scratch/desktop.txt" 2>&1 ||
    { cat "$scratch/desktop.txt" >&2; fail "desktop-file-validate failed"; }
  [ ! -s "$scratch/desktop.txt" ] || { cat "$scratch/desktop.txt" >&2; fail "desktop-file-validate warned"; }
  echo "check-deb: desktop-file-validate passes"
fi
# The changelog's newest entry is the packaged version.
zcat "$root/usr/share/doc/kr/changelog.gz" | head -n 1 | grep -q "^kr ($version) " ||
  fail "the changelog's newest entry is not version $version"
"$root/usr/bin/kr-verify" --help | grep -q '^usage:' || fail "the installed kr-verify prints no usage"

kr="$root/usr/games/kr"
"$kr" --version | grep -q '^kr engine v' || fail "the installed kr --version printed no build line"
echo "check-deb: $("$kr" --version)"

# A new user: an empty home, no game files in the current folder.
home="$scratch/home"
mkdir -p "$home" "$scratch/here"
out=$(cd "$scratch/here" && env -u XDG_DATA_HOME HOME="$home" "$kr" --headless --enhanced \
        --script "$src/scripts/demo-walk.txt" --dump-state 2>"$scratch/err.txt") ||
  { cat "$scratch/err.txt" >&2; fail "the headless walk on the installed world failed"; }
grep -q "playing the demonstration world in $home/.local/share/kr/world" "$scratch/err.txt" ||
  { cat "$scratch/err.txt" >&2; fail "the installed kr did not play its own world"; }
[ -s "$home/.local/share/kr/saves/PLAYER" ] || fail "the walk saved no PLAYER in the user's data folder"
grep -q '"mode":"headless"' <<<"$out" || fail "no state JSON from the walk"
echo "check-deb: the installed kr played the headless walk on its world; saves in ~/.local/share/kr/saves"

# The installed kr-verify finds the installed game by itself (root's PATH has no /usr/games):
# a walk on the installed world recorded as a bundle checks PASS.
w=$scratch/verify
mkdir -p "$w/saves"
PATH=/usr/bin:/bin "$root/usr/bin/kr-verify" record "$w/walk.krv" -- --headless --enhanced \
  --data-dir "$root/usr/share/kr/world" --save-dir "$w/saves" --script "$src/scripts/demo-walk.txt" \
  >"$w/out.txt" 2>&1 || { cat "$w/out.txt" >&2; fail "the installed kr-verify could not record a walk"; }
(cd "$w" && PATH=/usr/bin:/bin "$root/usr/bin/kr-verify" check walk.krv \
  --data-dir "$root/usr/share/kr/world" --save-dir saves >check.txt 2>&1) ||
  { cat "$w/check.txt" >&2; fail "the installed kr-verify's check of the walk failed"; }
grep -q PASS "$w/check.txt" || { cat "$w/check.txt" >&2; fail "the check did not say PASS"; }
echo "check-deb: the installed kr-verify found /usr/games/kr, recorded the walk and checked it: PASS"

# Removing the packages (purged) leaves nothing of them behind.
if [ "$(id -u)" -eq 0 ]; then
  dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null \
    --purge kr-tools-dbgsym kr-dbgsym kr-tools kr >"$scratch/purge.log" 2>&1 ||
    { cat "$scratch/purge.log" >&2; fail "dpkg --purge failed"; }
  # Outside dpkg's own records nothing may be left, not even an empty folder of the packages'.
  left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print | head -n 5)
  [ -z "$left" ] || fail "removing the packages left behind: $(echo $left)"
  echo "check-deb: purging the four packages left nothing behind"
fi
