#!/usr/bin/env bash
# Benchmark of a large IDF import in the real program under Xvfb (not a test): File >
# "Import IDF...", the board's path typed into the native dialog, then Return, and while the
# import runs, and for AFTER seconds (default 15) after "Processing complete!" while the views
# draw the board, the File menu is clicked about every second: each click's time until the
# menu is drawn is its answer. Prints the import's time (Return to "Processing complete!"), the
# clicks' median and longest answer, and the peak resident memory of the program and its web
# process together, with a machine reference measured in the same run. The board is made up
# here (COUNT placements, a drilled hole per 4).
#
#   bench/desktop/idf_large_import.sh [BUILD_DIR]   (COUNT=1000000, PROGRAM=path to time another build)
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 1200
count=${COUNT:-1000000}
bench_setup "${OUT:-$root/bench-artifacts/idf-large-import}"

node "$root/interface/bench/idfImport/syntheticIdf.mjs" "$count" $((count / 4)) "$work/boards" board >/dev/null
size=$(($(stat -c %s "$work/boards/board.emn") + $(stat -c %s "$work/boards/board.emp")))
start_program
sleep 2
sample_peak "$pid" "$work/stop" "$work/peak" 0.2 &
sampler=$!

open_menu_entry 57 "Import I"
dialog=""
wait_for 15 dialog_shown || fail "no file dialog"
type_into_file_dialog "$dialog" "$work/boards/board.emn"
stamp=$(date +%s%3N)
xdotool key Return
after=${AFTER:-15}
click_file_menu_until "$after" 600 "the import" "Processing complete!" "Processing Error"
complete=$(log_time "Processing complete!")
[[ -n "$complete" ]] || fail "the import failed: $(grep -F 'Processing Error' "$log" | tail -1)"
touch "$work/stop"
wait "$sampler"
peak=$(cat "$work/peak")
shot imported
cp "$log" "$out/ostravane.log"
cp "$work/program.out" "$out/program-debug.txt"
cp "$work/clicks" "$out/clicks.txt"
clicks=$(wc -l <"$work/clicks")
echo "IDF import of $count placements in the program under Xvfb, from Return in the file dialog; clicks until $after s after it"
echo ""
echo "| placements | files (MB) | import (ms) | clicks | click answered, median (ms) | longest (ms) | peak memory, program + web process (MB) | machine reference (10^7 additions, node, ms) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
echo "| $count | $((size / 1048576)) | $((complete - stamp)) | $clicks | $(median <"$work/clicks") | $(sort -n "$work/clicks" | tail -1) | $((peak / 1024)) | $(reference_ms) |"
# A page still busy with the board may take longer to close than a test allows.
"$closer" "$window" >/dev/null 2>&1
for ((try = 0; try < 300; try += 1)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
