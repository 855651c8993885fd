#!/usr/bin/env bash
# Help > "检查更新" in the real program under Xvfb, with a build pointed at a loopback
# HTTPS host that has a test authority and serves a manifest signed with the test key.
# The start-up notice and the dialog show the newer signed release, and its "前往下载"
# hands the manifest's download address to the desktop's https handler (a stand-in that
# writes the address down); served tampered, the same manifest is refused: the dialog
# offers no download. Screenshots go to the test artefacts.
set -uo pipefail
if [[ -z "${OV_IN_XVFB:-}" ]]; then
  export OV_IN_XVFB=1
  exec bash "${BASH_SOURCE[0]%/*}/own_display.sh" 150 bash "$0" "$@"
fi
program=$1 server=$2 closer=$3 port=$4 ca_file=$5 artifacts=$6/update-check
work=$(mktemp -d)
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" GTK_USE_PORTAL=0
rm -f "$artifacts"/*.png 2>/dev/null
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$(dirname "$ca_file")"
chmod 700 "$XDG_RUNTIME_DIR"
mode="$work/mode" requests="$work/requests" opened="$work/opened"
pid="" server_pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL  $*"
  [[ -f "$requests" ]] && { echo "--- requests"; cat "$requests"; }
  [[ -f "$work/server.err" ]] && { echo "--- server"; tail -5 "$work/server.err"; }
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  exit 1
}

# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"

request_count() { [[ -f "$requests" ]] && wc -l <"$requests" || echo 0; }
requests_reach() { (($(request_count) >= $1)); }

# The dialog's primary (green #008138) button: "前往下载" is the only one. Prints its
# centre as "x y" in screen coordinates, or nothing. Looks only at the window's middle,
# where the dialog is, not at the notices in the corner.
download_button() {
  import -window root -crop 600x500+383+134 "$work/dialog.png" 2>/dev/null || return 1
  convert "$work/dialog.png" -fill black -fuzz 6% +opaque "#008138" -fill white -opaque "#008138" \
    -format '%@' info: 2>/dev/null | awk -F'[x+]' '$1 > 20 && $2 > 10 { printf "%d %d\n", 383 + $3 + $1 / 2, 134 + $4 + $2 / 2 }'
}

# Help > "检查更新": open the Help menu with a click and pick its second entry, until the
# check's request number $1 reaches the host (a busy machine may miss the first try).
open_update_dialog() {
  local attempt
  for attempt in 1 2 3; do
    xdotool mousemove --window "$window" "$help_x" 16
    remember_region "200x80+$((help_x - 40))+34" menu
    xdotool click 1
    # The keys are for the open menu: they would overtake a click still on its way.
    if wait_for 10 region_changed 40 menu; then
      xdotool key --delay 250 Down Down Return
      wait_for 10 requests_reach "$1" && return 0
    fi
    xdotool key Escape
    sleep 0.5
  done
  return 1
}

# The desktop's browser is a stand-in that writes the addresses down.
catch_browser_urls https "$opened"

echo signed >"$mode"
"$server" "$port" "$ca_file" "$mode" "$requests" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
wait_for 10 grep -q "serving on" "$work/server.out" || fail "the test host did not start on 127.0.0.1:$port"

start_program
echo "ok    the program shows its window"
help_x=215

# --- the start-up notice: 8 s after the page opens ---------------------------------------
wait_for 20 requests_reach 1 || fail "no update check reached the test host after start"
grep -qE '^/ostravane/latest\.json\?t=[0-9]+$' "$requests" || fail "the request was not /ostravane/latest.json?t=<ms>"
sleep 1.5
shot notice
echo "ok    the start-up notice asked the test host: $(head -1 "$requests")"

# --- the signed manifest ------------------------------------------------------------------
open_update_dialog 2 || { shot dialog-missing; fail "Help > 检查更新 made no request"; }
button=""
found_button() { button=$(download_button); [[ -n "$button" ]]; }
wait_for 10 found_button || { shot signed-missing; fail "the dialog offers no 前往下载 for the signed newer release"; }
shot signed
echo "ok    Help > 检查更新 shows the signed release 0.2.0 with 前往下载 (screenshot: $artifacts/signed.png)"
read -r bx by <<<"$button"
xdotool mousemove "$bx" "$by" click 1
wait_for 15 test -s "$opened" || { shot download-missing; fail "前往下载 opened no address"; }
[[ "$(cat "$opened")" == "https://www.dravonk.cn/download/ostravane-0.2.0-setup.exe" ]] ||
  fail "前往下载 opened $(cat "$opened"), not the manifest's download address"
echo "ok    前往下载 hands the manifest's https address to the system's handler"

# --- the same manifest, changed after signing ----------------------------------------------
xdotool key Escape
no_button() { [[ -z "$(download_button)" ]]; }
wait_for 10 no_button || fail "Escape did not close the update dialog"
echo tampered >"$mode"
open_update_dialog 3 || { shot tampered-missing; fail "the second Help > 检查更新 made no request"; }
sleep 2
shot tampered
[[ -z "$(download_button)" ]] || fail "the tampered manifest was offered for download"
[[ "$(wc -l <"$opened")" -eq 1 ]] || fail "an address was opened for the tampered manifest"
echo "ok    the tampered manifest is refused: no 前往下载 (screenshot: $artifacts/tampered.png)"

stop_program
echo "ok    the program ends with 0 after closing"

# --- closing while the host holds a check unanswered ---------------------------------------
# The start-up check of a new start is held by the host; the window is closed meanwhile.
echo stall >"$mode"
start_program
wait_for 20 requests_reach 4 || fail "no start-up check reached the test host"
sleep 1
"$closer" "$window" || fail "cannot send the close request"
closed_at=$SECONDS
ended() { ! kill -0 "$pid" 2>/dev/null; }
held_pid=$pid pid=""
wait_for 10 ended || { kill "$held_pid"; fail "the program still ran 10 s after closing during a held check"; }
wait "$held_pid"
code=$?
((code == 0)) || fail "exit code $code after closing during a held check"
[[ "$(cat "$mode")" == stall ]] || fail "the held request was let go before the program ended"
echo "ok    closing during a held check ends the program in $((SECONDS - closed_at)) s with 0, the check cancelled"
# The lock and the socket are gone with it: a start right away opens its own window.
start_program
echo "ok    a start right after that opens its window"
echo signed >"$mode"
stop_program
