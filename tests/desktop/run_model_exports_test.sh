#!/usr/bin/env bash
# Tool > "Export IDF" and "Export ECXML" in the real program under Xvfb: a real board is
# imported through File > "Import IDF..." against a part library that holds one of its two
# part numbers (so 85 of its 86 components match and stay active), then each export writes
# its file into the Downloads folder; the IDF ZIP holds the cleaned pair with the active
# components, the ECXML is well-formed XML with one block each, and the log file has each
# export's success line. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 150 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/model-exports
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$work/boards/"
board="$work/boards/StickHub_mm.emn"
downloads="$HOME/Downloads"

seed_library "$data/ostravane.db" "INSERT INTO parts (part_number, description, power, rjc, tj_limit)
  VALUES ('W3.000_L5.000_H1.200_C0.000', 'Seeded capacitor', 0.05, 3.5, 125);"

fail() {
  echo "FAIL  $*"
  [[ -f "$log" ]] && { echo "--- log file"; cat "$log"; }
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -d "$downloads" ]] && { echo "--- downloads"; ls -la "$downloads"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

start_program

# File > "Import IDF..." through the native dialog.
xdotool mousemove --window "$window" 57 16 click 1
sleep 0.5
xdotool type --delay 60 "Import I"
xdotool key Return
dialog=""
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
wait_for 15 dialog_shown || { shot dialog-missing; fail "File > Import IDF... opened no dialog"; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 15 "$board"
sleep 0.3
xdotool key Return
wait_for 30 log_has "Processing complete!" || { shot import-missing; fail "the import did not complete"; }
log_has "Library match: 85/86 matched" || fail "the library did not match 85 of 86 instances"
echo "ok    the board is imported, 85 of 86 components matched"
sleep 1

# Tool > the entry whose name starts with $1.
tool_entry() {
  xdotool mousemove --window "$window" 170 16 click 1
  sleep 0.5
  xdotool type --delay 60 "$1"
  xdotool key Return
}

tool_entry "Export I"
zip="$downloads/StickHub_mm_cleaned_idf.zip"
wait_for 20 test -s "$zip" || { shot idf-missing; fail "Tool > Export IDF wrote no $zip"; }
wait_for 10 log_has "FloTHERM IDF package exported and downloaded (85 components)." || fail "no IDF success line in the log"
entries=$(unzip -Z1 "$zip" | paste -sd ' ')
[[ "$entries" == "StickHub_mm_cleaned.emn StickHub_mm_cleaned.emp" ]] || fail "the IDF ZIP holds: $entries"
placed=$(unzip -p "$zip" StickHub_mm_cleaned.emn | grep -cE ' (TOP|BOTTOM) (PLACED|UNPLACED|MCAD|ECAD)$')
[[ "$placed" == 85 ]] || fail "the cleaned board file has $placed placement records, expected 85"
power=$(unzip -p "$zip" StickHub_mm_cleaned.emp | grep -c '^PROP POWER_OPR 50.000000$')
[[ "$power" == 1 ]] || fail "the cleaned library file has no POWER_OPR 50 mW of the matched part"
sleep 0.5
shot idf-exported
echo "ok    Tool > Export IDF wrote $zip ($entries, $placed placements)"

tool_entry "Export EC"
ecxml="$downloads/StickHub_mm_cleaned.ecxml"
wait_for 20 test -s "$ecxml" || { shot ecxml-missing; fail "Tool > Export ECXML wrote no $ecxml"; }
wait_for 10 log_has "Cleaned ECXML exported and downloaded: StickHub_mm_cleaned.ecxml" || fail "no ECXML success line in the log"
# The file is complete once its closing tag is there.
wait_for 10 grep -q '</neutralXML>' "$ecxml" || fail "the ECXML file is incomplete"
xmllint --noout "$ecxml" || fail "the ECXML file is not well-formed"
blocks=$(grep -c '<solid3dBlock>' "$ecxml")
[[ "$blocks" == 85 ]] || fail "the ECXML file has $blocks component blocks, expected 85"
sleep 0.5
shot ecxml-exported
echo "ok    Tool > Export ECXML wrote $ecxml ($blocks blocks, well-formed)"

stop_program
