#!/usr/bin/env bash
# Makes the Debian package of a build (cpack -G DEB), installs it into a scratch root, and plays
# the installed kr from there headless, as a user with an empty home and no game files:
#   scripts/check-deb.sh [BUILD_DIR]      (default: build)
# As root the package goes in with dpkg --root, so dpkg -L lists it; otherwise it is unpacked
# with dpkg -x and listed with dpkg-deb -c.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$scratch"/pkg/*.deb)
echo "check-deb: made $(basename "$deb")"

root="$scratch/root"
mkdir -p "$root"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The scratch root has no libraries of its own; the installed kr runs on this machine's.
  dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg --root -i failed"; }
  dpkg --root="$root" -L kr >"$scratch/files.txt"
  listed="dpkg -L"
else
  dpkg -x "$deb" "$root"
  dpkg-deb -c "$deb" | awk '{print substr($NF, 2)}' >"$scratch/files.txt"
  listed="dpkg-deb -c"
fi
for f in /usr/bin/kr /usr/bin/kr-tilesheet /usr/bin/kr-worldgen /usr/share/man/man6/kr.6 \
         /usr/share/applications/kr.desktop /usr/share/icons/hicolor/64x64/apps/kr.png \
         /usr/share/kr/world/MANIFEST.txt /usr/share/kr/world/mapx30; do
  grep -qx "$f" "$scratch/files.txt" || fail "$listed does not list $f"
done
echo "check-deb: $listed lists the programs, the manual page, the desktop file, the icon and the world"

kr="$root/usr/bin/kr"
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
