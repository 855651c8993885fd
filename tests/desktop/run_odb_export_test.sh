#!/usr/bin/env bash
# Tool > "Export ODB++" and "Export Layer Material Map" in the real program under Xvfb: a
# real ODB++ product is imported through File > "Import ODB++..." (as in
# run_odb_import_test.sh), then each export lands in the Downloads folder, where tar,
# unzip and pngcheck read it. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 170 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/odb-export
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/altium_stage.tgz" "$work/boards/"
archive="$work/boards/altium_stage.tgz"

# The library knows one part (11 instances on top): an import against it leaves those
# instances active, and the re-export writes their records with the library's rjb and rjc.
seed_library "$data/ostravane.db" "INSERT INTO parts (part_number, description, power, rjb, rjc) VALUES ('RC0805FR-070RL', 'Seeded resistor', 0.1, 20, 5);"

start_program
echo "ok    the program shows its window"

# File > "Import ODB++...": open the menu with a click, pick the entry by typing its name.
xdotool mousemove --window "$window" 57 16 click 1
sleep 0.5
xdotool type --delay 60 "Import O"
xdotool key Return

chooser=""
wait_for 15 chooser_shown || { shot chooser-missing; fail "File > Import ODB++... opened no file chooser"; }
echo "ok    File > Import ODB++... opens the file chooser \"$(xdotool getwindowname "$chooser")\""
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$chooser" 2>/dev/null || true
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 15 "$archive"
sleep 0.3
shot chooser-path
xdotool key Return

wait_for 40 log_has "[ODB] Import completed in" || { shot import-missing; fail "the import did not complete"; }
for line in "Loading ODB++ archive: altium_stage.tgz" "[ODB] Archive loaded (45 entries)." "[ODB] Parsed 2 placement files and 94 components." \
  "ODB++ preview: 94 components loaded" "[ODB Parser][WARN][DRILL_HOLES_MISSING] No mechanical drill hole kept: 157 drill pads were read"; do
  log_has "$line" || fail "the log has no \"$line\""
done
log_has "ODB++ process error" && fail "the import logged an error: $(grep -F 'ODB++ process error' "$log")"
echo "ok    the preview worker ran in the window: $(grep -oE 'Parsed PCB stackup[^"]*|ODB\+\+ preview: [^"]*' "$log" | paste -sd ';')"

wait_for 15 modal_dimmed diagnostics || fail "no diagnostics dialog after the import"
sleep 0.5
xdotool key Escape
sleep 1
downloads="$HOME/Downloads"

# Tool > "Export ODB++": open the menu with a click, pick the entry by typing its name.
tool_entry() {
  xdotool mousemove --window "$window" 170 16 click 1
  sleep 0.5
  xdotool type --delay 60 "$1"
  xdotool key Return
}
tool_entry "Export O"
wait_for 40 log_has "ODB++ exported and downloaded (11 thermal injections)." || { shot odb-export-missing; fail "Tool > Export ODB++ logged no success"; }
# The import leaves parts without a library match inactive; only the active instances' records stay.
log_has "No component record received rjb or rjc" && fail "the export wrote records without the matched part's values"
odb_out="$downloads/altium_stage_floefd_odbpp.tgz"
wait_for 20 test -s "$odb_out" || fail "no $odb_out in the Downloads folder"
sleep 1
shot odb-exported
listing=$(tar -tzf "$odb_out") || fail "tar cannot list $odb_out"
for path in altium_stage/matrix/matrix altium_stage/steps/pcb/layers/top_layer/features altium_stage/steps/pcb/layers/comp_+_top/components; do
  grep -qxF "$path" <<<"$listing" || fail "the re-export lacks $path"
done
grep -qE '/(fonts|netlists|top_overlay|top_paste)/' <<<"$listing" && fail "the re-export kept entries it drops: $(grep -E '/(fonts|netlists|top_overlay|top_paste)/' <<<"$listing" | head -3)"
records=$(tar -xzOf "$odb_out" altium_stage/steps/pcb/layers/comp_+_top/components | grep -c '^CMP ')
[[ "$records" == 11 ]] || fail "the top component layer holds $records records, not the 11 active ones"
injected=$(tar -xzOf "$odb_out" altium_stage/steps/pcb/layers/comp_+_top/components | grep -c '^ATT rjb=20$')
[[ "$injected" == 11 ]] || fail "the top component layer holds $injected records with the matched part's rjb, not 11"
echo "ok    Tool > Export ODB++ writes $odb_out ($(wc -l <<<"$listing") entries, $records top records)"

tool_entry "Export L"
wait_for 60 log_has "Layer material map exported and downloaded: altium_stage_layer_map.zip" || { shot map-export-missing; fail "Tool > Export Layer Material Map logged no success"; }
map_out="$downloads/altium_stage_layer_map.zip"
wait_for 20 test -s "$map_out" || fail "no $map_out in the Downloads folder"
sleep 1
unzip -tq "$map_out" >/dev/null || fail "unzip finds $map_out damaged"
mkdir -p "$work/map" && unzip -q "$map_out" -d "$work/map" || fail "cannot unpack $map_out"
pngcheck -q "$work/map"/*.png || fail "pngcheck refuses a mask"
head -2 "$work/map/layer_map.csv" | tail -1 | grep -q ',odb_geometry$' || fail "the first layer's mask does not come from the archive: $(head -2 "$work/map/layer_map.csv")"
echo "ok    Tool > Export Layer Material Map writes $map_out ($(ls "$work/map" | wc -l) files)"

stop_program
echo "ok    the program ends with exit code 0"
