#!/usr/bin/env bash
# The real program under Xvfb: the window "main" at 1366 x 768 without decorations shows
# the interface; a screenshot goes to the test artefacts; the system's close request
# ends the program with exit code 0.
set -uo pipefail
if [[ -z "${OV_IN_XVFB:-}" ]]; then
  export OV_IN_XVFB=1
  exec bash "${BASH_SOURCE[0]%/*}/own_display.sh" 80 bash "$0" "$@"
fi
program=$1 closer=$2 artifacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$artifacts" && chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL  $*"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null; exit 1; }
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"

"$program" >"$work/out" 2>"$work/err" &
pid=$!

# The window with role "main" (the label), once it is mapped.
window=""
wait_for 45 main_window_shown || fail "no visible window \"main\" titled Ostravane"
echo "ok    window \"main\" titled Ostravane is shown"

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == "1366x768" ]] || fail "window size is $geometry, expected 1366x768"
echo "ok    window size 1366x768"

hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
# flags, functions, decorations, ...: bit 2 of flags set and decorations 0 mean no frame.
[[ "$hints" =~ =\ 0x[0-9a-f]*[2367abef],\ 0x[0-9a-f]+,\ 0x0 ]] || fail "window asks for decorations: $hints"
echo "ok    window has no decorations ($hints)"

# The interface is drawn once the page has painted its dark menu-bar border; poll the
# screen rather than sleeping a fixed time.
shot="$artifacts/main-window.png"
deadline=$((SECONDS + 30))
painted=""
while ((SECONDS < deadline)); do
  import -window root -crop 1366x768+0+0 "$work/shot.png" 2>/dev/null
  dark=$(convert "$work/shot.png" -crop 1366x40+0+0 -threshold 50% -format '%[fx:1-mean]' info: 2>/dev/null || echo 0)
  if awk -v d="$dark" 'BEGIN { exit !(d > 0.002) }'; then painted=yes; break; fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
  sleep 0.2
done
cp "$work/shot.png" "$shot"
[[ -n "$painted" ]] || fail "the interface was not drawn within 30 s (screenshot: $shot)"
echo "ok    the interface is drawn (screenshot: $shot)"

"$closer" "$window" || fail "cannot send the close request"
# Wait for the exit itself; a watchdog ends a program that ignores the request.
( sleep 15; kill "$pid" 2>/dev/null ) &
watchdog=$!
wait "$pid"
code=$?
kill "$watchdog" 2>/dev/null
[[ $code -eq 0 ]] || fail "exit code $code after closing, expected 0: $(cat "$work/err")"
echo "ok    closing the window ends the program with exit code 0"
