#!/usr/bin/env bash
# Builds kr and shows its self-test screen: in a window when a display is reachable (press keys,
# Q quits), otherwise headless from a small key script, printing the final screen and state JSON.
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

if ! build/kr --version | grep -q ' sdl=none '; then
  if display_usable; then exec build/kr --selftest "$@"; fi
  echo "kr: no display found (DISPLAY and WAYLAND_DISPLAY unset or not answering);" \
       "running the self-test headless instead" >&2
else
  echo "kr: this build has no window (SDL was not found); running the self-test headless" >&2
fi
exec build/kr --headless --selftest --script scripts/selftest-keys.txt --dump-state "$@"
