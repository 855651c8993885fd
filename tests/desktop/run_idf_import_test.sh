#!/usr/bin/env bash
# The main road in the real program under Xvfb: File > "Import IDF..." through the native
# open dialog (driven with xdotool), after that dialog's own error over a folder it cannot
# show, imports a real board and its library file; the status bar shows the counts and the
# log file has the import's lines; the project is autosaved into the data folder; a restart
# of the program reopens it; a project file that a killed save left half new, half old, with
# its journal beside it, opens as the new save whole. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 280 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/idf-import torn_save=$5
scratch_home
# The pair in a folder of its own (the dialog's path must not depend on the checkout), named
# as users name folders: words that are not ASCII, and a blank.
boards="$work/板卡数据 测试"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$boards/"
board="$boards/StickHub_mm.emn"

# --- first run: import -------------------------------------------------------------
start_program
echo "ok    the program shows its window"

# File > "Import IDF...": open the menu with a click, pick the entry by typing its name.
open_menu_entry 57 "Import I"

dialog=""
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
wait_for 15 dialog_shown || { shot dialog-missing; fail "File > Import IDF... opened no \"Select Board File (EMN)\" dialog"; }
echo "ok    File > Import IDF... opens the native dialog \"Select Board File (EMN)\""

# First a folder the chooser cannot show: a path through the board file itself. GTK says so
# ("The folder contents could not be displayed ... Not a directory") in a message window of
# its own over the chooser, and runs its own loop until it is closed; the same chooser then
# takes the board, and the import and the rest of the run go on as after a plain pick.
type_into_file_dialog "$dialog" "$board/x/"
xdotool key Return
chooser_error=""
chooser_error_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [[ "$id" == "$window" || "$id" == "$dialog" ]] && continue
    xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "$(printf '0x%x' "$dialog")\$" && { chooser_error=$id; return 0; }
  done
  return 1
}
wait_for 15 chooser_error_shown || { shot chooser-error-missing; fail "a path through the board file brought no error over the chooser"; }
shot chooser-error
xdotool windowfocus --sync "$chooser_error" 2>/dev/null || true
xdotool key Return
chooser_error_closed() { ! xwininfo -id "$chooser_error" 2>/dev/null | grep -q IsViewable; }
wait_for 15 chooser_error_closed || { shot chooser-error-stays; fail "the chooser's error message did not close"; }
kill -0 "$pid" 2>/dev/null || fail "the program ended with the chooser's error"
echo "ok    a folder the chooser cannot show brings its error over the chooser, which stays open once it is closed"
answer_file_dialog "$dialog" "$board" dialog-path

wait_for 30 log_has "Processing complete!" || { shot import-missing; fail "the import did not complete"; }
log_has "IDF Parsed: Found 86 components" || fail "the log has no \"IDF Parsed: Found 86 components\""
log_has "Part geometry loaded from EMP for 2 parts" || fail "the library file was not found beside the board file"
grep -qE 'Library match: [0-9]+/86 matched|Error connecting to database' "$log" || fail "no library match line"
echo "ok    the import ran: $(grep -oE 'Library match: [^"]*|IDF Parsed: [^"]*' "$log" | paste -sd ';')"

# The status bar: its row is drawn in the bottom 32 pixels; keep the picture.
sleep 1
shot imported
convert "$artifacts/imported.png" -crop 1366x32+0+736 "$artifacts/imported-status-bar.png" 2>/dev/null
echo "ok    screenshot of the imported board and its status bar: $artifacts/imported.png"

project="$data/StickHub_mm.ovproj"
wait_for 15 test -s "$project" || fail "the project was not autosaved to $project"
grep -q '"schema": "ostravane.ovproj"' "$project" || fail "the autosaved file is not a project file"
counts=$(python3 -c 'import json,sys; p=json.load(open(sys.argv[1]))["project"]; print(len(p["instances"]), sum(1 for i in p["instances"].values() if i["side"]=="BOTTOM"), len(p["parts"]))' "$project")
[[ "$counts" == "86 51 2" ]] || fail "the saved project holds instances, bottom instances, parts: $counts, expected 86 51 2"
wait_for 5 grep -q "StickHub_mm.ovproj" "$data/settings.json" || fail "the settings do not name the project as active"
echo "ok    the project is autosaved to $project and is the active project"
stop_program

# --- second run: the project reopens -----------------------------------------------
start_program
wait_for 20 log_has "Project opened: " || { shot reopen-missing; fail "the project was not reopened at start"; }
grep -F "Project opened: " "$log" | grep -q "StickHub_mm.ovproj" || fail "another project was opened: $(grep -F 'Project opened: ' "$log")"
sleep 1
shot reopened
echo "ok    a restart reopens the project ($(grep -oF 'Project opened: ' "$log" | wc -l) open line; screenshot: $artifacts/reopened.png)"

# --- a project whose save a kill cut short, opened -----------------------------------------
# A copy beside the board with a second name, so that its save rewrites it in place behind a
# journal; the new content (one instance fewer, written compact, so shorter) is killed after
# its overwrite and before the cut: what lies on disk is no project at all. It is neither
# the active nor a recent project, so no start-up sweep saw it: the open reads it first.
torn="$boards/torn.ovproj"
cp "$project" "$torn"
ln "$torn" "$boards/torn-second-name.ovproj"
python3 - "$torn" "$work/new.ovproj" <<'PY'
import json, sys
document = json.load(open(sys.argv[1]))
instances = document["project"]["instances"]
del instances[sorted(instances)[0]]
open(sys.argv[2], "w").write(json.dumps(document, separators=(",", ":")))
PY
"$torn_save" "$torn" "$work/new.ovproj" 2>"$work/torn.err"
[[ $? -eq 137 ]] || fail "the save was not killed: $(cat "$work/torn.err")"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$torn" 2>/dev/null && fail "the killed save left a whole file"
compgen -G "$boards/.ov*.jnl" >/dev/null || fail "the killed save left no journal beside $torn"
echo "ok    a save killed half way leaves $torn torn, with its journal"

open_menu_entry 57 "Open P"
chooser=""
wait_for 15 chooser_shown || { shot open-missing; fail "File > Open Project... opened no dialog"; }
answer_file_dialog "$chooser" "$torn"
wait_for 20 log_has "Project opened: $torn" || { shot torn-open-missing; fail "the project of the killed save was not opened"; }
cmp -s "$torn" "$work/new.ovproj" || fail "the project file is not the new save whole"
cmp -s "$boards/torn-second-name.ovproj" "$work/new.ovproj" || fail "the project's other name is not the new save whole"
compgen -G "$boards/.ov*.jnl" >/dev/null && fail "the journal is still there: $(ls -a "$boards")"
count=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["project"]["instances"]))' "$torn")
[[ "$count" == 85 ]] || fail "the project holds $count instances, expected the new save's 85"
sleep 1
shot torn-opened
echo "ok    the project of the killed save opens as the new save, whole: 85 instances ($artifacts/torn-opened.png)"
stop_program
