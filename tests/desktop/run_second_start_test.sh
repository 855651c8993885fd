#!/usr/bin/env bash
# Two starts under one home: the second brings the running window forward and ends with
# exit code 0; the first program and its one window stay.
set -uo pipefail
if [[ -z "${OV_IN_XVFB:-}" ]]; then
  export OV_IN_XVFB=1
  exec bash "${BASH_SOURCE[0]%/*}/own_display.sh" 80 bash "$0" "$@"
fi
program=$1 closer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL  $*"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null; exit 1; }

main_windows() {
  for id in $(xdotool search --onlyvisible --name '^Ostravane$' 2>/dev/null); do
    xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '"main"' && echo "$id"
  done
}

"$program" >"$work/out" 2>"$work/err" &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Ostravane$' >/dev/null 2>&1 || fail "the first start shows no window"
window=$(main_windows | head -n1)
[[ -n "$window" ]] || fail "no window \"main\""
echo "ok    the first start shows its window"

# Twenty connections to the program's socket that never send anything, held open for the
# rest of the test. More than the socket's backlog, so the last connect only succeeds once
# the program has taken the earlier ones: all must be taken within 5 s (read one by one to
# a time-out, they would hold the window some 12 s), and the window is not held by them.
python3 - "$HOME/.ostravane/instance.sock" >"$work/idle" 2>&1 <<'IDLE' &
import socket, sys, time
held = []
for _ in range(20):
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    held.append(s)
print("ready", flush=True)
time.sleep(60)
IDLE
idle_pid=$!
trap 'kill "$idle_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 25); do grep -q ready "$work/idle" && break; sleep 0.2; done
grep -q ready "$work/idle" || fail "the idle connections were not all taken: $(cat "$work/idle")"
echo "ok    twenty idle connections to the socket are taken"

# The first window is put out of sight, so the second start has something to bring back.
# The loader writes down every library the second start loads.
xdotool windowminimize "$window" 2>/dev/null || xdotool windowunmap "$window"
started=$(date +%s%3N)
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/second-start-libraries" timeout 20 "$program" >"$work/out2" 2>"$work/err2"
code=$?
took=$(($(date +%s%3N) - started))
[[ $code -eq 0 ]] || fail "the second start ended with $code, expected 0: $(cat "$work/err2")"
echo "ok    the second start ends with exit code 0 (after $took ms; bench/desktop/startup.sh times it)"

# It hands over before any library of the window or the solid kernel is loaded.
loaded=$(cat "$work"/second-start-libraries.* 2>/dev/null | sed -nE 's/.*file=([^ ]+).*/\1/p' | sort -u)
[[ -n "$loaded" ]] || fail "the loader wrote down no library of the second start"
window_libraries=$(grep -E 'gtk|gdk|webkit|javascriptcore|libTK|ostravane-program' <<<"$loaded")
[[ -z "$window_libraries" ]] || fail "the second start loaded $(paste -sd' ' <<<"$window_libraries")"
echo "ok    the second start loads no window library: only $(wc -l <<<"$loaded") libraries ($(paste -sd' ' <<<"$loaded"))"

kill -0 "$pid" 2>/dev/null || fail "the first program ended: $(cat "$work/err")"
deadline=$((SECONDS + 10))
shown=""
while ((SECONDS < deadline)); do
  shown=$(main_windows)
  [[ -n "$shown" ]] && break
  sleep 0.2
done
[[ "$shown" == "$window" ]] || fail "expected the first window $window shown again, found: ${shown:-none}"
echo "ok    the first window is brought forward and is the only one"

"$closer" "$window" || fail "cannot send the close request"
( sleep 15; kill "$pid" 2>/dev/null ) &
watchdog=$!
wait "$pid"
code=$?
kill "$watchdog" 2>/dev/null
[[ $code -eq 0 ]] || fail "exit code $code after closing, expected 0"
echo "ok    the first program still closes with exit code 0"
