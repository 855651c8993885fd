#!/usr/bin/env bash
# The library pages in the real program under Xvfb. Library > "Components Library": the library
# exported through the native save dialog and imported again through the page's file chooser
# comes back unchanged. Library > "Material Library": a material added, edited and deleted in
# the page's dialog lands in the database each time. Clicks go to the page's layout at the
# window's 1366 x 768; screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 170 "$0" "$@"
program=$1 closer=$2 artifacts=$3/library-pages
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/out" && chmod 700 "$XDG_RUNTIME_DIR"
db="$data/ostravane.db"
workbook="$work/out/Round Trip.xlsx"

fail() {
  echo "FAIL  $*"
  shot failure
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

sql() { sqlite3 -cmd ".timeout 5000" "$db" "$1"; }

# The parts as stored, every column but the update time, which an import sets anew.
parts_dump() {
  sql "SELECT id, part_number, vendor_code, description, quote(power), quote(rjb), quote(rjc), quote(tj_limit),
              quote(tc_limit), package_type, footprint, quote(height), thermal_model_path, material_name, created_at
       FROM parts ORDER BY part_number"
}

# A region left of the dialogs' place, over the page's table: a modal dialog dims it.
behind_dialogs="200x100+0+550"

# A native dialog by its title: waits for it, then types the path into its location field.
answer_dialog() {
  local title=$1 path=$2 dialog=""
  found() { dialog=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
  wait_for 15 found || fail "no dialog \"$title\""
  answer_file_dialog "$dialog" "$path"
}

# A menu-bar entry that opens a page: waits until the page's heading replaces what was there.
open_page() {
  remember_region "120x30+1230+47" heading # the page's primary button, clear of the menu
  open_menu_entry 111 "$1"
  wait_for 15 region_changed 40 heading || fail "Library > $1 did not open its page"
  remember_region "1334x300+16+160" table
  wait_for 15 region_settled table || fail "the page's table kept changing"
}

start_program
# The status bar's library count opens the database and creates its tables.
wait_for 20 test -s "$db" || fail "the database $db was not created"
wait_for 10 sql "SELECT 1 FROM parts LIMIT 1" >/dev/null || fail "the database has no parts table"

sql "INSERT INTO parts (part_number, vendor_code, description, power, rjb, rjc, tj_limit, tc_limit, package_type,
                        footprint, height, thermal_model_path, material_name)
     VALUES ('0402-10K', 'YAG', 'Resistor 10k, 1%', 0.0625, 0, NULL, 125, NULL, '0402', NULL, 0.35, NULL, 'FR4'),
            ('U1', NULL, 'MCU', 1.2345678901234, 12.5, 4, 125, 105, 'QFN', 'QFN-48', 0.9, '/models/u1.step', NULL),
            ('00789', 'V', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
     UPDATE parts SET updated_at = '2000-01-01 00:00:00'" ||
  fail "cannot seed the parts"
before=$(parts_dump)

# --- part library: export, then import the same workbook ---------------------------
open_page "Components"
shot part-library
xdotool mousemove --window "$window" 1035 62 click 1 # "Export Library"
answer_dialog '^Save Part Library$' "$workbook"
wait_for 15 test -s "$workbook" || fail "the export wrote no $workbook"
echo "ok    Export Library writes the workbook through the native save dialog"
sleep 1
shot exported

remember_region "$behind_dialogs" dim
xdotool mousemove --window "$window" 896 62 click 1 # "Import from Excel"
chooser=""
wait_for 15 chooser_shown || fail "Import from Excel opened no file chooser"
title=$(xdotool getwindowname "$chooser")
answer_dialog "^$title\$" "$workbook"
chooser_closed() { ! xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
wait_for 15 chooser_closed || fail "the file chooser stayed open"
wait_for 30 region_mostly_changed dim || fail "the import showed no message box"
shot imported
xdotool key Return # the message box's OK
imported_parts() { [[ "$(sql "SELECT count(*) FROM parts WHERE updated_at > '2000-01-01 00:00:00'")" == 3 ]]; }
wait_for 10 imported_parts || fail "the import did not write the three parts"
after=$(parts_dump)
[[ "$before" == "$after" ]] || fail "the library changed in the round trip:
--- before
$before
--- after
$after"
echo "ok    importing the exported workbook leaves the library unchanged ($(echo "$after" | wc -l) parts)"
dialog_closed() { ! region_changed 40 dim; }
wait_for 15 dialog_closed || fail "the message box stayed open after its OK"

# --- material library: add, edit, delete --------------------------------------------
# Inside the page, focus moves by keys: they reach the page in the order they are sent,
# which a click between them would not keep.
open_page "Material"
shot material-library
remember_region "$behind_dialogs" dim
xdotool mousemove --window "$window" 1296 61 click 1 # "Add Material"
wait_for 15 region_mostly_changed dim || fail "Add Material opened no dialog"
# The name field has the focus; three Tabs pass the two conductivity tabs to "k Isotropic".
xdotool type --delay 20 "Desk Laminate"
xdotool key Tab Tab Tab
type_then_wait "280x26+392+354" "3"
shot material-dialog
xdotool key Return # submits the form, as "Save" does
added() {
  [[ "$(sql "SELECT quote(thermal_conductivity) || '/' || quote(thermal_conductivity_vertical)
             FROM materials WHERE name = 'Desk Laminate'")" == "3.0/3.0" ]]
}
wait_for 10 added || fail "the added material is not stored with k 3"
echo "ok    Add Material stores an isotropic material"
wait_for 15 dialog_closed || fail "the material dialog stayed open after saving"

# The search leaves only the new material; from the search field, Tab reaches its "Edit".
# The click has landed once the field shows its focus.
click_then_wait 240 126 "464x44+8+105" "the click on the search field"
xdotool type --delay 20 "Desk Laminate"
xdotool key Tab Return
wait_for 15 region_mostly_changed dim || fail "Edit opened no dialog"
# From the name field, four Tabs reach "Density (kg/m3)".
xdotool key Tab Tab Tab Tab ctrl+a
xdotool type --delay 20 "1850"
xdotool key Return
edited() { [[ "$(sql "SELECT quote(density) FROM materials WHERE name = 'Desk Laminate'")" == "1850.0" ]]; }
wait_for 10 edited || fail "the edited density is not stored"
echo "ok    Edit Material updates the material"

wait_for 15 dialog_closed || fail "the material dialog stayed open after saving"
shot material-edited
# The row is still shown under the search: from the search field, Tab, Tab reaches "Delete".
click_then_wait 240 126 "464x44+8+105" "the click on the search field"
xdotool key Tab Tab Return
wait_for 15 region_mostly_changed dim || fail "Delete asked no question"
shot material-delete-question
xdotool key Return # the question's OK
deleted() { [[ "$(sql "SELECT count(*) FROM materials WHERE name = 'Desk Laminate'")" == 0 ]]; }
wait_for 10 deleted || fail "the material was not deleted"
echo "ok    Delete removes the material after its question"

stop_program
echo "ok    the program ends with exit code 0"
