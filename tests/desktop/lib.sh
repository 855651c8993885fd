# shellcheck shell=bash disable=SC2154 # $artifacts, $program, $closer: set by the script
# Helpers shared by the desktop test scripts, sourced first. A script runs itself in its own
# display (in_xvfb), makes its scratch home (scratch_home, which sets $work, $data and $log)
# and may define its own fail() after sourcing. $pid names the program under test once it
# runs, $window its main window.
#
# The web process takes keys and mouse events from two separate queues, so a click sent
# after typed keys can be handled before them, and keys sent after a click can reach the
# element that had the focus before it. A step that depends on the page therefore waits
# until the page shows it has reacted, never for a fixed pause.

# Runs the calling script ("$0" "$@" after the limit) again inside a display of its own
# (own_display.sh), once, for at most $1 seconds.
in_xvfb() {
  [[ -n "${OV_IN_XVFB:-}" ]] && return 0
  local limit=$1
  shift
  export OV_IN_XVFB=1
  exec bash "${BASH_SOURCE[0]%/*}/own_display.sh" "$limit" bash "$@"
}

# A home, data, cache, config and runtime folder of the test's own under $work, removed when
# the script ends; the program keeps its data in $data and its log in $log.
scratch_home() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  export XDG_RUNTIME_DIR="$work/runtime" GTK_USE_PORTAL=0
  data="$HOME/.ostravane"
  log="$data/ostravane.log"
  pid=""
}

# Says what failed with the program's log and standard error, stops the program and ends the test.
fail() {
  echo "FAIL  $*"
  [[ -n "${log:-}" && -f "$log" ]] && { echo "--- log file"; cat "$log"; }
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# Writes the part library $1 (a database file) as the program keeps it, with the records
# that the SQL in $2 inserts, before the program first opens it.
seed_library() {
  mkdir -p "${1%/*}"
  sqlite3 "$1" <<SQL || { echo "FAIL  cannot seed the library"; exit 1; }
CREATE TABLE parts (id INTEGER PRIMARY KEY AUTOINCREMENT, part_number TEXT NOT NULL UNIQUE, vendor_code TEXT,
  description TEXT, power REAL, rja REAL, rjb REAL, rjc REAL, tj_limit REAL, tc_limit REAL, package_type TEXT,
  footprint TEXT, height REAL, thermal_model_path TEXT, material_name TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT (datetime('now')));
$2
SQL
}

# A stand-in for the desktop's browser: addresses of the scheme $1 that the program hands to
# the desktop are written, one a line, to the file $2.
catch_browser_urls() {
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  cat >"$work/catch-url.sh" <<SCRIPT
#!/bin/sh
echo "\$1" >> "$2"
SCRIPT
  chmod +x "$work/catch-url.sh"
  cat >"$XDG_DATA_HOME/applications/ov-catch-url.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Catch URL
Exec=$work/catch-url.sh %u
MimeType=x-scheme-handler/$1;
NoDisplay=true
ENTRY
  printf '[Default Applications]\nx-scheme-handler/%s=ov-catch-url.desktop\n' "$1" >"$XDG_CONFIG_HOME/mimeapps.list"
}

# The program's log holds the text $1.
log_has() { [[ -f "$log" ]] && grep -qF -- "$1" "$log"; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed; the command
# runs anew on every try, so pass a function, not the output of one.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    "$@" && return 0
    [[ -n "${pid:-}" ]] && ! kill -0 "$pid" 2>/dev/null && fail "the program ended early"
    sleep 0.2
  done
  return 1
}

shot() { import -window root -crop 1366x768+0+0 "$artifacts/$1.png" 2>/dev/null; }

# The interface has painted its dark menu-bar border.
painted() {
  import -window root -crop 1366x40+0+0 "$work/top.png" 2>/dev/null || return 1
  local dark
  dark=$(convert "$work/top.png" -threshold 50% -format '%[fx:1-mean]' info: 2>/dev/null || echo 0)
  awk -v d="$dark" 'BEGIN { exit !(d > 0.002) }'
}

# Sets $window to the visible window titled Ostravane with role "main", if there is one.
main_window_shown() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Ostravane$' 2>/dev/null); do
    if xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '"main"'; then window=$id; return 0; fi
  done
  return 1
}

# Starts "$program", sets $pid and $window (the visible window with role "main") and waits
# until the interface is drawn.
start_program() {
  "$program" >"$work/program.out" 2>"$work/err" &
  pid=$!
  window=""
  wait_for 45 main_window_shown || fail "no visible window \"main\""
  wait_for 30 painted || fail "the interface was not drawn within 30 s"
}

# Sends the close request through "$closer" and expects exit code 0 within 15 s.
stop_program() {
  "$closer" "$window" || fail "cannot send the close request"
  ( sleep 15; kill "$pid" 2>/dev/null ) &
  local watchdog=$!
  wait "$pid"
  local code=$?
  kill "$watchdog" 2>/dev/null
  pid=""
  [[ $code -eq 0 ]] || fail "exit code $code after closing"
}

# --- watching a region of the screen (WxH+X+Y, the window sits at 0,0) -----------------
region_shot() { import -window root -crop "$1" +repage "$2" 2>/dev/null; }

# Pixels that differ between two pictures of one size beyond a small colour tolerance.
pixels_differing() {
  local count
  count=$(compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }')
  echo "${count:-0}"
}

# remember_region REGION [KEY]: the picture that region_changed, region_settled and
# region_mostly_changed with the same KEY (default "last") compare against.
declare -A watched_regions=()
remember_region() {
  local key=${2:-last}
  watched_regions[$key]=$1
  region_shot "$1" "$work/region-$key.png"
}

# region_changed [MIN_PIXELS] [KEY]: more than MIN_PIXELS (default 40, more than a text
# caret) of the remembered region differ from its remembered picture.
region_changed() {
  local key=${2:-last}
  region_shot "${watched_regions[$key]}" "$work/region-$key-now.png" || return 1
  (($(pixels_differing "$work/region-$key.png" "$work/region-$key-now.png") > ${1:-40}))
}

# region_settled [KEY]: the remembered region looks the same twice 0.4 s apart (a blinking
# caret aside), i.e. the page has stopped drawing into it.
region_settled() {
  local key=${1:-last}
  region_shot "${watched_regions[$key]}" "$work/region-$key-a.png" || return 1
  sleep 0.4
  region_shot "${watched_regions[$key]}" "$work/region-$key-b.png" || return 1
  (($(pixels_differing "$work/region-$key-a.png" "$work/region-$key-b.png") <= 40))
}

# region_mostly_changed [KEY]: most of the remembered region differs, as when a modal
# dialog dims the page behind it or its closing lifts the dimming.
region_mostly_changed() {
  local key=${1:-last} size
  size=${watched_regions[$key]%%+*}
  region_changed $((${size%x*} * ${size#*x} / 2)) "$key"
}

# click_then_wait X Y REGION [WHAT]: a click at window coordinates, then waits until the
# page has drawn something new into REGION (a menu, a focused field's caret, a dialog).
# The pointer moves there first and the region may settle, so that a hover effect does
# not pass for the click's.
click_then_wait() {
  xdotool mousemove --window "$window" "$1" "$2"
  remember_region "$3"
  wait_for 10 region_settled
  remember_region "$3"
  xdotool click 1
  wait_for 15 region_changed || fail "${4:-the click at $1,$2} changed nothing in $3"
}

# type_then_wait REGION TEXT: types TEXT into the focused element, then waits until REGION
# shows a change and has settled, so that a click after it cannot overtake the keys.
type_then_wait() {
  remember_region "$1"
  xdotool type --delay 20 "$2"
  wait_for 15 region_changed || fail "typing \"$2\" changed nothing in $1"
  wait_for 15 region_settled || fail "the page kept drawing into $1 after typing \"$2\""
}

# Opens the menu-bar menu at window x $1 with a click and waits for it to be drawn below
# the menu bar, then picks the entry by typing its first letters ($2) and Return.
open_menu_entry() {
  click_then_wait "$1" 16 "200x80+$(($1 > 40 ? $1 - 40 : 0))+34" "the menu at x $1"
  xdotool type --delay 60 "$2"
  xdotool key Return
}

# type_into_file_dialog WINDOW PATH: focuses a native file dialog and types PATH into its
# location field. The dialog belongs to the program's own process, which takes its keys in
# order.
type_into_file_dialog() {
  # shellcheck disable=SC2034 # SCREEN comes with the geometry, unused
  local X Y WIDTH HEIGHT SCREEN
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key ctrl+l ctrl+a
  sleep 0.3
  # xdotool types a character without a key by mapping it onto a spare key first, and the
  # first one so mapped is lost now and then. A folder with such characters (named in
  # Chinese) is typed as its file: address instead, in ASCII, and the file name after it as
  # it is (the dialog reads the part after the last "/" as a name); it answers the path.
  local typed=$2
  if [[ -n "$(LC_ALL=C.UTF-8 tr -d '\000-\177' <<<"${2%/*}")" ]]; then
    typed=$(python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]) + "/" + sys.argv[2])' "${2%/*}" "${2##*/}")
  fi
  xdotool type --delay 15 "$typed"
  sleep 0.3
}

# answer_file_dialog WINDOW PATH [SHOT]: types PATH into a native file dialog, keeps a
# screenshot named SHOT if given, and accepts it.
answer_file_dialog() {
  type_into_file_dialog "$1" "$2"
  [[ -n "${3:-}" ]] && shot "$3"
  xdotool key Return
}

# answer_import_idf BOARD: File > "Import IDF..." through the native dialog, answered with
# the board file BOARD.
answer_import_idf() {
  open_menu_entry 57 "Import I"
  dialog=""
  dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
  wait_for 15 dialog_shown || { shot dialog-missing; fail "File > Import IDF... opened no dialog"; }
  answer_file_dialog "$dialog" "$1"
}

# import_idf_board BOARD: the same, then waits until the import has completed.
import_idf_board() {
  answer_import_idf "$1"
  wait_for 30 log_has "Processing complete!" || { shot import-missing; fail "the import did not complete"; }
}

# Sets $chooser to a visible dialog window other than the main window (a file chooser the
# web view or a command opened), if there is one.
chooser_shown() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [[ "$id" == "$window" ]] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && { chooser=$id; return 0; }
  done
  return 1
}

# Share of pixels in a region that are close to a colour (region WxH+X+Y, colour #rrggbb).
colour_share() {
  convert "$artifacts/$1.png" -crop "$2" +repage -fuzz 12% -fill black -opaque "$3" -fill white +opaque black \
    -colorspace gray -format '%[fx:1-mean]' info: 2>/dev/null || echo 0
}

# modal_dimmed SHOT: takes screenshot SHOT; true when a modal dialog dims the page around
# it (the left strip below the menu bar is mostly grey).
modal_dimmed() {
  shot "$1"
  local dim
  dim=$(colour_share "$1" 200x60+0+60 "#7f7f7f")
  awk -v d="$dim" 'BEGIN { exit !(d > 0.5) }'
}
