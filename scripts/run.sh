#!/usr/bin/env bash
# Builds kr and starts the game in a window on the engine's own demonstration world, with the
# engine's own tiles and enhanced fidelity (a new character enters the world at once). The world
# and the saves live in ${XDG_DATA_HOME:-~/.local/share}/kr; the world is copied there from the
# build, and copied again when a rebuild changed it (the saves stay). Without a display it says so
# and plays a short headless walk on a scratch copy instead, printing the final screen and state.
# Extra arguments go to kr (for example --dev, so that Ctrl-Q quits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build >/dev/null

# True when $WAYLAND_DISPLAY or $DISPLAY names a display that answers.
display_usable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local sock=$WAYLAND_DISPLAY
    case $sock in /*) ;; *) sock="${XDG_RUNTIME_DIR:-/nonexistent}/$sock" ;; esac
    [ -S "$sock" ] && return 0
  fi
  if [ -n "${DISPLAY:-}" ]; then
    if command -v xdpyinfo >/dev/null 2>&1; then
      xdpyinfo >/dev/null 2>&1 && return 0
    else
      case $DISPLAY in
        :*) local n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] && return 0 ;;
        *) return 0 ;; # a remote display: let SDL find out
      esac
    fi
  fi
  return 1
}

home="${XDG_DATA_HOME:-$HOME/.local/share}/kr"

# A fresh copy of the demonstration world in $1 (the game writes its sector files back).
copy_world() {
  rm -rf "$1.new"
  cp -R build/world "$1.new"
  rm -rf "$1"
  mv "$1.new" "$1"
}

if ! build/kr --version | grep -q ' sdl=none '; then
  if display_usable; then
    mkdir -p "$home/saves"
    if ! cmp -s build/world/MANIFEST.txt "$home/world/MANIFEST.txt"; then
      [ -d "$home/world" ] && echo "kr: the demonstration world changed; refreshing $home/world" >&2
      copy_world "$home/world"
    fi
    exec build/kr --cleanroom --enhanced --data-dir "$home/world" --save-dir "$home/saves" "$@"
  fi
  echo "kr: no display found (DISPLAY and WAYLAND_DISPLAY unset or not answering);" \
       "playing a short walk headless instead" >&2
else
  echo "kr: this build has no window (SDL was not found); playing a short walk headless" >&2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy_world "$scratch/world"
build/kr --headless --cleanroom --enhanced --data-dir "$scratch/world" --save-dir "$scratch/saves" \
  --script scripts/demo-walk.txt --dump-state "$@"
