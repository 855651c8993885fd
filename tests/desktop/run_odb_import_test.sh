#!/usr/bin/env bash
# File > "Import ODB++..." in the real program under Xvfb: the web view's file chooser
# (driven with xdotool) hands a real ODB++ product to the preview worker, which must load
# under the page's content policy; the board, its components and its stackup appear, the
# ODB diagnostics dialog opens by itself, and the project is autosaved. Screenshots go to
# the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 150 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/odb-import
scratch_home
# A folder named as users name them: words that are not ASCII, and a blank.
boards="$work/板卡数据 测试"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/altium_stage.tgz" "$boards/"
archive="$boards/altium_stage.tgz"

start_program
echo "ok    the program shows its window"

# File > "Import ODB++...": open the menu with a click, pick the entry by typing its name.
open_menu_entry 57 "Import O"

chooser=""
wait_for 15 chooser_shown || { shot chooser-missing; fail "File > Import ODB++... opened no file chooser"; }
echo "ok    File > Import ODB++... opens the file chooser \"$(xdotool getwindowname "$chooser")\""
answer_file_dialog "$chooser" "$archive" chooser-path

wait_for 40 log_has "[ODB] Import completed in" || { shot import-missing; fail "the import did not complete"; }
for line in "Loading ODB++ archive: altium_stage.tgz" "[ODB] Archive loaded (45 entries)." "[ODB] Parsed 2 placement files and 94 components." \
  "ODB++ preview: 94 components loaded" "[ODB Parser][WARN][DRILL_HOLES_MISSING] No mechanical drill hole kept: 157 drill pads were read"; do
  log_has "$line" || fail "the log has no \"$line\""
done
log_has "ODB++ process error" && fail "the import logged an error: $(grep -F 'ODB++ process error' "$log")"
echo "ok    the preview worker ran in the window: $(grep -oE 'Parsed PCB stackup[^"]*|ODB\+\+ preview: [^"]*' "$log" | paste -sd ';')"

# The diagnostics dialog opens by itself over the board.
wait_for 15 modal_dimmed diagnostics || fail "no dialog over a dimmed page after the import"
sleep 0.5
shot diagnostics
echo "ok    the ODB diagnostics dialog opened by itself: $artifacts/diagnostics.png"

xdotool key Escape
# Top-side components are drawn in blue inside the board.
drawn() {
  shot imported
  blue=$(colour_share imported 760x560+600+120 "#3b82f6")
  awk -v b="$blue" 'BEGIN { exit !(b > 0.05) }'
}
blue=0
wait_for 15 drawn || fail "no top-side components drawn (blue share $blue)"
convert "$artifacts/imported.png" -crop 1366x32+0+736 "$artifacts/imported-status-bar.png" 2>/dev/null
echo "ok    the board and its components are drawn (blue share $blue): $artifacts/imported.png"

# Tool > "PCB Stackup Editor...": the archive's layers.
open_menu_entry 170 "PCB"
wait_for 15 modal_dimmed stackup || fail "the stackup editor did not open"
sleep 0.5
shot stackup
echo "ok    the stackup editor shows the archive's layers: $artifacts/stackup.png"
xdotool key Escape

project="$data/altium_stage.ovproj"
wait_for 15 test -s "$project" || fail "the project was not autosaved to $project"
counts=$(python3 -c 'import json,sys; p=json.load(open(sys.argv[1]))["project"]; print(len(p["instances"]), sum(1 for i in p["instances"].values() if i["side"]=="BOTTOM"), p["metadata"]["sourceFormat"], len(p["board"]["stackup"]["layers"]))' "$project")
[[ "$counts" == "94 1 odb 7" ]] || fail "the saved project holds instances, bottom instances, format, stackup layers: $counts, expected 94 1 odb 7"
echo "ok    the project is autosaved to $project"

stop_program
echo "ok    the program ends with exit code 0"
