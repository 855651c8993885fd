#!/usr/bin/env bash
# Benchmark of large contents sent from the page to the host in the real program under Xvfb
# (not a test): how long the window takes to answer a click while they are on their way.
#
# Project save: a board of COUNT placements (default 1,000,000, made up here) is imported with
# File > "Import IDF..." and saved by the autosave; once the page is quiet, File > "Save
# Project..." saves it again (the same save as every autosave) while the File menu is clicked
# about every 0.3 s. Each
# click's answer is the time until the menu is drawn. The host's debug output (with
# G_MESSAGES_DEBUG=Ostravane) tells when the page's bytes reached it ("page gave"), when the
# write was asked and when it was answered, so each click is counted in its stage: the page
# building the project's text, the host taking and writing it, and after.
#
# Thermal model: Library > "Components Library", "Add New Part", "Upload Model" with a made-up
# file of MODEL_MB (default 20) MB, while two fields of the dialog are clicked in turn about
# every 0.15 s; each click's answer is the time until its focus ring is drawn, until the host
# answered the upload.
#
# Prints both tables with the machine reference measured in the same run.
#
#   bench/desktop/large_payloads.sh [BUILD_DIR]   (COUNT, MODEL_MB, PARTS=save,model, PROGRAM)
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 1800
count=${COUNT:-1000000}
model_mb=${MODEL_MB:-20}
parts=${PARTS:-save,model}
bench_setup "${OUT:-$root/bench-artifacts/large-payloads}"
menu_region="200x80+17+34"

# The epoch milliseconds of the last debug line of the program with the text, from GLib's
# "HH:MM:SS.mmm" stamp of today.
debug_time() {
  local stamp
  stamp=$(grep -F -- "$1" "$work/program.out" | tail -1 | sed -nE 's/.*DEBUG: ([0-9:]+\.[0-9]+): .*/\1/p')
  [[ -n "$stamp" ]] && date -d "today $stamp" +%s%3N
}
debug_count() { grep -cF -- "$1" "$work/program.out"; }
# For wait_for, which runs its command anew each time: more than $2 log or debug lines with $1.
log_lines_over() { (($(lines_with "$1") > $2)); }
debug_lines_over() { (($(debug_count "$1") > $2)); }

# Clicks the File menu until the command "$1" has been answered once more than before and
# $2 more seconds have gone by; every answer goes to $work/clicks as "<click time> <ms>".
click_menu_until_answered() {
  local command=$1 after=$2 before ended="" started
  before=$(debug_count "answered $command")
  started=$(date +%s%3N)
  : >"$work/clicks"
  while [[ -z "$ended" ]] || (($(date +%s%3N) - ended < after * 1000)); do
    [[ -z "$ended" ]] && (($(debug_count "answered $command") > before)) && ended=$(date +%s%3N)
    (($(date +%s%3N) - started > 900000)) && fail "$command was not answered within 15 minutes"
    xdotool mousemove --window "$window" 57 16
    "$watcher" "$menu_region" 60 200 >"$work/menu-watch" &
    local watch=$!
    sleep 0.05
    local clicked
    clicked=$(date +%s%3N)
    xdotool click 1
    wait "$watch"
    local first
    first=$(awk '{ print $2 }' "$work/menu-watch")
    ((first > 0)) && echo "$clicked $((first - clicked))" >>"$work/clicks"
    xdotool key Escape
    sleep 0.25
  done
}

# "| clicks | median | longest |" of the clicks made from $1 to $2 (epoch ms).
click_row() {
  awk -v from="$1" -v to="$2" '$1 >= from && $1 < to { print $2 }' "$work/clicks" | sort -n >"$work/stage"
  local n
  n=$(wc -l <"$work/stage")
  if ((n == 0)); then echo "| 0 | | |"; return; fi
  echo "| $n | $(median <"$work/stage") | $(tail -1 "$work/stage") |"
}

start_program
sleep 2
sample_peak "$pid" "$work/stop" "$work/peak" 0.2 &
sampler=$!
save_rows=() model_rows=()

if [[ ",$parts," == *",save,"* ]]; then
  node "$root/interface/bench/idfImport/syntheticIdf.mjs" "$count" $((count / 4)) "$work/boards" board >/dev/null
  open_menu_entry 57 "Import I"
  dialog=""
  wait_for 15 dialog_shown || fail "no file dialog"
  answer_file_dialog "$dialog" "$work/boards/board.emn"
  wait_for 900 log_lines_over "Processing complete!" 0 || fail "the import did not end within 15 minutes"
  # The autosave of the new project, then a quiet page.
  wait_for 600 debug_lines_over "answered fs_write_text_file" 0 || fail "the imported board was not autosaved"
  project=$(ls "$data"/*.ovproj 2>/dev/null | head -1)
  [[ -n "$project" ]] || fail "no project file in $data"
  sleep 20
  size_mb=$(($(stat -c %s "$project") / 1048576))
  before_saved=$(lines_with "Project saved:")
  # The entry is clicked: typed letters can reach a page this busy before its menu has the focus.
  click_then_wait 57 16 "$menu_region" "the File menu"
  xdotool mousemove --window "$window" 96 263 click 1 # "Save Project..."
  pressed=$(date +%s%3N)
  click_menu_until_answered fs_write_text_file 5
  wait_for 120 log_lines_over "Project saved:" "$before_saved" || fail "File > Save Project did not save the project"
  asked=$(debug_time "page asks fs_write_text_file")
  # A build without uploads (PROGRAM=...) sends the text in the message: the host's part starts
  # when it is asked.
  gave=$(debug_time "page gave")
  ((${gave:-0} > pressed)) || gave=$asked
  answered=$(debug_time "answered fs_write_text_file")
  saved=$(log_time "Project saved:")
  cp "$work/clicks" "$out/save-clicks.txt"
  save_rows+=("| page builds and hands over the text (Save to the host's token) | $((gave - pressed)) $(click_row "$pressed" "$gave")")
  save_rows+=("| host takes and writes it (token to the write's answer) | $((answered - gave)) $(click_row "$gave" $((answered + 1)))")
  save_rows+=("| after the write (signature, records, until 5 s after) | $((saved - answered)) $(click_row $((answered + 1)) 99999999999999)")
  echo "the write was asked $((asked - gave)) ms after the token" >"$out/save-stages.txt"
fi

if [[ ",$parts," == *",model,"* ]]; then
  head -c $((model_mb * 1048576)) /dev/urandom >"$work/boards/model.ecxml"
  remember_region "120x30+1230+47" heading
  open_menu_entry 111 "Components"
  wait_for 30 region_changed 40 heading || fail "Library > Components Library did not open its page"
  sleep 2
  remember_region "600x200+383+54" dialog
  xdotool mousemove --window "$window" 1290 62 click 1 # "Add New Part"
  wait_for 15 region_changed 400 dialog || fail "the Add Part dialog did not open"
  sleep 1
  xdotool mousemove --window "$window" 447 631 click 1 # "Upload Model"
  chooser=""
  wait_for 15 chooser_shown || fail "no file chooser for the model"
  before=$(debug_count "answered fs_save_thermal_model")
  answer_file_dialog "$chooser" "$work/boards/model.ecxml"
  chosen=$(date +%s%3N)
  : >"$work/clicks"
  ended="" field=0
  while [[ -z "$ended" ]] || (($(date +%s%3N) - ended < 3000)); do
    [[ -z "$ended" ]] && (($(debug_count "answered fs_save_thermal_model") > before)) && ended=$(date +%s%3N)
    (($(date +%s%3N) - chosen > 300000)) && fail "the model upload was not answered within 5 minutes"
    x=$((field == 0 ? 532 : 833))
    field=$((1 - field))
    xdotool mousemove --window "$window" "$x" 162
    "$watcher" "600x40+383+142" 30 200 >"$work/field-watch" &
    watch=$!
    sleep 0.05
    clicked=$(date +%s%3N)
    xdotool click 1
    wait "$watch"
    first=$(awk '{ print $2 }' "$work/field-watch")
    ((first > 0)) && echo "$clicked $((first - clicked))" >>"$work/clicks"
    sleep 0.1
  done
  answered=$(debug_time "answered fs_save_thermal_model")
  gave=$(debug_time "page gave")
  ((${gave:-0} > chosen)) || gave=$(debug_time "page asks fs_save_thermal_model")
  stored=$(ls "$data/thermal-models/" 2>/dev/null | head -1)
  [[ -n "$stored" ]] && cmp -s "$data/thermal-models/$stored" "$work/boards/model.ecxml" || fail "the model was not stored whole"
  shot model-uploaded
  cp "$work/clicks" "$out/model-clicks.txt"
  model_rows+=("| $model_mb | $((answered - chosen)) | $((gave - chosen)) $(click_row "$chosen" $((answered + 1)))")
fi

touch "$work/stop"
wait "$sampler"
peak=$(cat "$work/peak")
reference=$(reference_ms)
[[ -f "$log" ]] && cp "$log" "$out/ostravane.log"
cp "$work/program.out" "$out/program-debug.txt"
if ((${#save_rows[@]})); then
  echo "Project save of $count placements ($size_mb MB file) in the program under Xvfb, File > Save Project; File menu clicks by stage"
  echo ""
  echo "| stage | ms | clicks | click answered, median (ms) | longest (ms) |"
  echo "|---|---:|---:|---:|---:|"
  printf '%s\n' "${save_rows[@]}"
  echo ""
fi
if ((${#model_rows[@]})); then
  echo "Thermal-model upload in the part library's dialog, from the file chosen to the host's answer; clicks on the dialog's fields"
  echo ""
  echo "| model (MB) | upload answered (ms) | bytes at the host (ms) | clicks | click answered, median (ms) | longest (ms) |"
  echo "|---:|---:|---:|---:|---:|---:|"
  printf '%s\n' "${model_rows[@]}"
  echo ""
fi
echo "peak memory, program + web process: $((peak / 1024)) MB; machine reference (10^7 additions, node): $reference ms"
"$closer" "$window" >/dev/null 2>&1
for ((try = 0; try < 300; try += 1)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
