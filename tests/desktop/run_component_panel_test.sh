#!/usr/bin/env bash
# The component panel in the real program under Xvfb: a real board imported against a part
# library that holds one of its two part numbers. The status bar shows the mapped and
# unmapped counts, the list groups the parts, a click shows a component in the property
# editor, and "Update Part Library" writes an edited description back to the library while
# the record's Rja, which the editor does not show, stays. Screenshots go to the test
# artefacts. The board is tests/fixtures/idf/StickHub_mm (a KiCad export: 86 placements of
# two parts, 85 of "W3.000_L5.000_H1.200_C0.000" and one of "W7.500_L12.000_H3.000_C1.000").
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 170 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/component-panel
scratch_home
mkdir -p "$data" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$work/boards/"
board="$work/boards/StickHub_mm.emn"
db="$data/ostravane.db"
part="W3.000_L5.000_H1.200_C0.000"

# The library before the first start: the program's own table with one record.
seed_library "$db" "INSERT INTO parts (part_number, description, power, rja, rjb, rjc, tj_limit)
  VALUES ('$part', 'Seeded capacitor', 0.05, 42.5, 11, 3.5, 125);"

crop() { convert "$artifacts/$1.png" -crop "$3" "$artifacts/$2.png" 2>/dev/null; }

library() { sqlite3 -cmd ".timeout 5000" "$db" "SELECT $1 FROM parts WHERE part_number = '$part'"; }

start_program
echo "ok    the program shows its window"

# File > "Import IDF..." through the native dialog.
import_idf_board "$board"
log_has "Library match: 85/86 matched" || fail "the library did not match 85 of 86 instances"
echo "ok    the board imported against the seeded library: $(grep -oE 'Library match: [^"]*' "$log" | head -1)"
sleep 1.5
shot imported
crop imported imported-status-bar 1366x32+0+736
crop imported imported-list 410x700+0+36
echo "ok    screenshots of the list and the status bar: $artifacts/imported.png"

# A click on the first group selects and expands it; a click on its first row selects that
# component alone and the property editor shows it.
# Clicks land on the power column: the name cells carry tooltips, whose windows would take
# the next click.
# Each click waits for its own effect: the group's first row drawn below it, the property
# editor's heading naming the component, the part tab's fields, the description field's focus.
click_then_wait 300 123 "380x30+10+141" "the click on the first group"
shot group-selected
click_then_wait 300 155 "300x30+6+517" "the click on the group's first row"
shot component-selected
click_then_wait 205 574 "390x110+10+600" "the click on the part tab"
shot part-tab
click_then_wait 160 705 "396x38+6+685" "the click on the description field"
xdotool key ctrl+a
xdotool type --delay 20 "Edited in the desktop test"
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool key Tab; sleep 0.05; done
sleep 0.5
shot write-back-focused
xdotool key space
written() { [[ "$(library description)" == "Edited in the desktop test" ]]; }
wait_for 10 written || { shot write-back-missing; fail "the library holds description \"$(library description)\" after Update Part Library"; }
[[ "$(library rja)" == "42.5" ]] || fail "the write-back changed the record's Rja to \"$(library rja)\""
[[ "$(library 'power || "/" || rjb || "/" || rjc || "/" || tj_limit')" == "0.05/11.0/3.5/125.0" ]] ||
  fail "the write-back changed the record's values: $(library 'power, rjb, rjc, tj_limit')"
echo "ok    Update Part Library wrote the description back and kept the record's Rja ($(library rja))"
sleep 1
shot written
crop written written-properties 410x230+0+510
echo "ok    screenshot after the write-back: $artifacts/written.png"

project="$data/StickHub_mm.ovproj"
manual() {
  [[ -s "$project" ]] && [[ "$(sqlite3 :memory: "SELECT count(*) FROM json_each(readfile('$project'), '\$.project.parts')
    WHERE json_extract(value, '\$.match.status') = 'manual'
      AND json_extract(value, '\$.description') = 'Edited in the desktop test'")" == 1 ]]
}
wait_for 15 manual || fail "the autosaved project has no part marked manual with the edited description"
echo "ok    the autosaved project marks the written part as matched by hand"
stop_program
