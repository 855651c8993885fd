#!/usr/bin/env bash
# The library pages in the real program under Xvfb. Library > "Components Library": the library
# exported through the native save dialog and imported again through the page's file chooser
# comes back unchanged. Library > "Material Library": a material added, edited and deleted in
# the page's dialog lands in the database each time. Clicks go to the page's layout at the
# window's 1366 x 768; screenshots go to the test artefacts.
set -uo pipefail
if [[ -z "${OV_IN_XVFB:-}" ]]; then
  export OV_IN_XVFB=1
  exec timeout 170 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x900x24 -nolisten tcp" bash "$0" "$@"
fi
program=$1 closer=$2 artifacts=$3/library-pages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" GTK_USE_PORTAL=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/out" && chmod 700 "$XDG_RUNTIME_DIR"
data="$HOME/.ostravane"
db="$data/ostravane.db"
workbook="$work/out/Round Trip.xlsx"
pid=""

fail() {
  echo "FAIL  $*"
  shot failure
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    "$@" && return 0
    [[ -n "$pid" ]] && ! kill -0 "$pid" 2>/dev/null && fail "the program ended early"
    sleep 0.2
  done
  return 1
}

shot() { import -window root -crop 1366x768+0+0 "$artifacts/$1.png" 2>/dev/null; }

painted() {
  import -window root -crop 1366x40+0+0 "$work/top.png" 2>/dev/null || return 1
  local dark
  dark=$(convert "$work/top.png" -threshold 50% -format '%[fx:1-mean]' info: 2>/dev/null || echo 0)
  awk -v d="$dark" 'BEGIN { exit !(d > 0.002) }'
}

sql() { sqlite3 -cmd ".timeout 5000" "$db" "$1"; }

# The parts as stored, every column but the update time, which an import sets anew.
parts_dump() {
  sql "SELECT id, part_number, vendor_code, description, quote(power), quote(rjb), quote(rjc), quote(tj_limit),
              quote(tc_limit), package_type, footprint, quote(height), thermal_model_path, material_name, created_at
       FROM parts ORDER BY part_number"
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }

# The web process takes keys after xdotool returns; wait before the next click.
type_text() { xdotool type --delay 20 "$1"; sleep 1; }

# Menu bar: open a menu with a click, pick the entry by typing its first letters.
menu() {
  click "$1" 16
  xdotool type --delay 60 "$2"
  xdotool key Return
  sleep 1.5
}

# A native dialog by its title: focus it, type the path into its location field, accept.
answer_dialog() {
  local title=$1 path=$2 dialog=""
  found() { dialog=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
  wait_for 15 found || fail "no dialog \"$title\""
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+l ctrl+a
  sleep 0.3
  xdotool type --delay 15 "$path"
  sleep 0.3
  xdotool key Return
}

"$program" >"$work/stdout" 2>"$work/err" &
pid=$!
window=""
for id in $(timeout 20 xdotool search --sync --onlyvisible --name '^Ostravane$' 2>/dev/null); do
  if xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '"main"'; then window=$id; break; fi
done
[[ -n "$window" ]] || fail "no visible window \"main\""
wait_for 30 painted || fail "the interface was not drawn within 30 s"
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
menu 111 "Components"
shot part-library
click 1035 62 # "Export Library"
answer_dialog '^Save Excel Template$' "$workbook"
wait_for 15 test -s "$workbook" || fail "the export wrote no $workbook"
echo "ok    Export Library writes the workbook through the native save dialog"
sleep 1
shot exported

click 896 62 # "Import from Excel"
chooser=""
chooser_shown() {
  chooser=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
    [[ "$id" == "$window" ]] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && echo "$id"
  done | head -1)
  [[ -n "$chooser" ]]
}
wait_for 15 chooser_shown || fail "Import from Excel opened no file chooser"
title=$(xdotool getwindowname "$chooser")
answer_dialog "^$title\$" "$workbook"
sleep 2
shot imported
xdotool key Return # the message box's OK
sleep 0.5
[[ "$(sql "SELECT count(*) FROM parts WHERE updated_at > '2000-01-01 00:00:00'")" == 3 ]] ||
  fail "the import did not write the three parts"
after=$(parts_dump)
[[ "$before" == "$after" ]] || fail "the library changed in the round trip:
--- before
$before
--- after
$after"
echo "ok    importing the exported workbook leaves the library unchanged ($(echo "$after" | wc -l) parts)"

# --- material library: add, edit, delete --------------------------------------------
menu 111 "Material"
shot material-library
click 1296 61 # "Add Material"
sleep 0.5
type_text "Desk Laminate" # the name field has the focus
click 531 366                           # "k Isotropic"
type_text "3"
shot material-dialog
click 949 606 # "Save"
wait_for 10 test "$(sql "SELECT quote(thermal_conductivity) || '/' || quote(thermal_conductivity_vertical) FROM materials WHERE name = 'Desk Laminate'")" = "3.0/3.0" ||
  fail "the added material is not stored with k 3"
echo "ok    Add Material stores an isotropic material"

# The search leaves only the new material; from the search field, Tab reaches its "Edit".
click 240 126
type_text "Desk Laminate"
xdotool key Tab Return
sleep 0.8
click 833 432 # "Density (kg/m3)"
xdotool key ctrl+a
type_text "1850"
click 949 606 # "Save"
wait_for 10 test "$(sql "SELECT quote(density) FROM materials WHERE name = 'Desk Laminate'")" = "1850.0" ||
  fail "the edited density is not stored"
echo "ok    Edit Material updates the material"

sleep 0.5
shot material-edited
click 240 126 # the row is still shown under the search: Tab, Tab reaches its "Delete"
xdotool key Tab Tab Return
sleep 0.8
shot material-delete-question
xdotool key Return # the question's OK
wait_for 10 test "$(sql "SELECT count(*) FROM materials WHERE name = 'Desk Laminate'")" = "0" ||
  fail "the material was not deleted"
echo "ok    Delete removes the material after its question"

"$closer" "$window" || fail "cannot send the close request"
wait "$pid"
code=$?
pid=""
[[ $code -eq 0 ]] || fail "exit code $code after closing"
echo "ok    the program ends with exit code 0"
