#!/usr/bin/env bash
# The board follows the part library across pages, in the real program under Xvfb: a board is
# imported, a part of its part number is added on Library > "Components Library" (Add New
# Part, with a default power), and back on File > "Home" the board is matched against it at
# once: its instances take the part's power and the project is not read from its file again.
# Then the library's power changes and Library > "Refresh From Library" gives the instances
# the new power. What the editor holds is read from its autosaved project file.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 170 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/library-sync
scratch_home
boards="$work/板卡数据 测试"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$boards/"
db="$data/ostravane.db"
project="$data/StickHub_mm.ovproj"
# 85 of the board's 86 placements use this part number.
part="W3.000_L5.000_H1.200_C0.000"

fail() {
  echo "FAIL  $*"
  shot failure
  [[ -f "$log" ]] && { echo "--- log file"; tail -30 "$log"; }
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

sql() { sqlite3 -cmd ".timeout 5000" "$db" "$1"; }

# The saved project's instances of $part: "<count> <match status> <powers>", e.g. "85 matched 0.05".
saved_part() {
  python3 - "$project" "$part" <<'PY'
import json, sys
project = json.load(open(sys.argv[1], encoding="utf-8"))["project"]
parts = project["parts"]
mine = [i for i in project["instances"].values() if parts[i["partId"]]["partNumber"] == sys.argv[2]]
statuses = sorted({(parts[i["partId"]].get("match") or {}).get("status", "none") for i in mine})
powers = sorted({str(i.get("powerDissipationW", "none")) for i in mine})
print(len(mine), ",".join(statuses), ",".join(powers))
PY
}
saved_part_is() { [[ -s "$project" && "$(saved_part 2>/dev/null)" == "$1" ]]; }
synced_lines() { grep -cF "[Library] Synced" "$log" 2>/dev/null || echo 0; }

start_program
wait_for 20 test -s "$db" || fail "the database $db was not created"

import_idf_board "$boards/StickHub_mm.emn"
wait_for 15 saved_part_is "85 unmatched none" || fail "the imported board was not saved unmatched: $(saved_part)"
echo "ok    the board is imported; its 85 instances of $part are unmatched and have no power"

# Library > "Components Library", then Add New Part: the part number, three fields on to
# "Default Power (W)", and Return saves the form.
remember_region "120x30+1230+47" heading
open_menu_entry 111 "Components"
wait_for 15 region_changed 40 heading || fail "Library > Components Library did not open its page"
sleep 1
remember_region "200x100+0+550" dim
xdotool mousemove --window "$window" 1291 62 click 1
wait_for 15 region_mostly_changed dim || fail "Add New Part opened no dialog"
xdotool type --delay 20 "$part"
xdotool key Tab Tab Tab
xdotool type --delay 20 "0.05"
shot add-part
xdotool key Return
stored() { [[ "$(sql "SELECT quote(power) FROM parts WHERE part_number = '$part'")" == "0.05" ]]; }
wait_for 10 stored || fail "Add New Part did not store $part with power 0.05"
echo "ok    Add New Part stores $part with a default power of 0.05 W"
synced_before=$(synced_lines)

# File > "Home": the editor again, which matches the board against the library.
open_menu_entry 57 "Home"
wait_for 15 saved_part_is "85 matched 0.05" || fail "back on the editor the board did not follow the library: $(saved_part)"
(($(synced_lines) > synced_before)) || fail "no library sync was logged after coming back"
log_has "Project opened:" && fail "the editor read the project from its file again: $(grep -F 'Project opened:' "$log")"
shot back-on-editor
echo "ok    back on the editor the 85 instances are matched and take 0.05 W, without reading the file again"

# The library's power changes; Library > "Refresh From Library" gives it to the instances.
sql "UPDATE parts SET power = 0.07 WHERE part_number = '$part'" || fail "cannot change the part's power"
open_menu_entry 111 "Refresh"
wait_for 15 saved_part_is "85 matched 0.07" || fail "Refresh From Library left the library's old power: $(saved_part)"
echo "ok    Refresh From Library gives the instances the library's new power, 0.07 W"

stop_program
