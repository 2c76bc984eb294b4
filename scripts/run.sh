#!/usr/bin/env bash
# Builds what playing needs (kr, the demonstration world and its generator; no tests), lays them
# out as an installation would in build/play (games/kr, share/kr/world), and starts the game in a
# window with enhanced fidelity (a new character enters the world at once). With no game files
# here and no --data-dir, kr plays the demonstration world from a copy in
# ${XDG_DATA_HOME:-~/.local/share}/kr/world with the saves beside it; a rebuild that changes the
# world refreshes that copy, and the files the game has written there stay (kr says what it did).
# Without a display it says so and plays a short headless walk on a scratch copy instead,
# printing the final screen and state. Extra arguments go to kr (for example --dev: Ctrl-Q quits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
cmake --build build --target kr world
cmake --install build --component play --prefix build/play >/dev/null
kr=build/play/games/kr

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

if ! "$kr" --version | grep -q ' sdl=none '; then
  if display_usable; then
    exec "$kr" --enhanced "$@"
  fi
  echo "kr: no display found (DISPLAY and WAYLAND_DISPLAY unset or not answering);" \
       "playing a short walk headless instead" >&2
else
  echo "kr: this build has no window (SDL was not found); playing a short walk headless" >&2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R build/play/share/kr/world "$scratch/world"
"$kr" --headless --cleanroom --enhanced --data-dir "$scratch/world" --save-dir "$scratch/saves" \
  --script scripts/demo-walk.txt --dump-state "$@"
