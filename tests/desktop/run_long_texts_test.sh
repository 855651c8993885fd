#!/usr/bin/env bash
# Files holding one text of ten million characters, in the real program under Xvfb: a project
# file whose source file name is that long (File > "Open Project...") and an IDF board whose
# part number is (File > "Import IDF...") are each refused with the field named, in the log
# and its notice; the open project stays, and the window answers the File menu while the
# file is read and after the refusal. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 180 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/long-texts
scratch_home
boards="$work/boards"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$boards/"
long=10000000

# The File menu opens under a click and closes with Escape.
menu_answers() {
  click_then_wait 57 16 "200x80+17+34" "the File menu $1"
  xdotool key Escape
}

start_program
import_idf_board "$boards/StickHub_mm.emn"
project="$data/StickHub_mm.ovproj"
wait_for 15 test -s "$project" || fail "the project was not autosaved to $project"
echo "ok    a board is imported and autosaved"

# --- a project file with a source file name of ten million characters --------------------
python3 - "$project" "$boards/long_name.ovproj" "$long" <<'EOF'
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
document["project"]["metadata"]["sourceFileName"] = "x" * int(sys.argv[3]) + ".emn"
json.dump(document, open(sys.argv[2], "w", encoding="utf-8"))
EOF
open_menu_entry 57 "Open P"
chooser=""
wait_for 15 chooser_shown || { shot open-missing; fail "File > Open Project... opened no dialog"; }
answer_file_dialog "$chooser" "$boards/long_name.ovproj"
menu_answers "while the long project file is read"
refused="Open project failed: Error: Invalid .ovproj file structure at project.metadata.sourceFileName, which is longer than"
wait_for 30 log_has "$refused" || { shot open-refusal-missing; fail "the long project file was not refused naming its field"; }
shot project-refused
log_has "Project opened: $boards/long_name.ovproj" && fail "the long project file was opened"
grep -q "StickHub_mm.ovproj" "$data/settings.json" || fail "the open project is no longer the active one"
menu_answers "after the refusal of the long project file"
echo "ok    the long project file is refused naming its field, the open project stays: $artifacts/project-refused.png"

# --- an IDF board with a part number of ten million characters ---------------------------
python3 - "$boards/StickHub_mm.emn" "$boards/long_part.emn" "$long" <<'EOF'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
open(sys.argv[2], "w", encoding="utf-8").write(text.replace('"W3.000_L5.000_H1.200_C0.000" C1\n', '"' + "P" * int(sys.argv[3]) + '" C1\n', 1))
EOF
cp "$boards/StickHub_mm.emp" "$boards/long_part.emp"
answer_import_idf "$boards/long_part.emn"
menu_answers "while the long board file is read"
refused="Processing Error: Error: The board file is not read: Line 40 is longer than 4096 characters"
wait_for 30 log_has "$refused" || { shot idf-refusal-missing; fail "the long board file was not refused naming its line"; }
shot idf-refused
[[ $(grep -cF "Processing complete!" "$log") -eq 1 ]] || fail "the long board file was imported"
menu_answers "after the refusal of the long board file"
echo "ok    the long board file is refused naming its line, the open project stays: $artifacts/idf-refused.png"

stop_program
echo "ok    the program closes and ends with exit code 0"
