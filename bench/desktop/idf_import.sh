#!/usr/bin/env bash
# Benchmark of the IDF import in the real program under Xvfb (not a test): File > "Import
# IDF...", the path typed into the native dialog, then Return. Times each import from the
# Return to the dialog's answer, to the page's "Starting process..." line, to the project in
# the store ("IDF Parsed: ...") and to the drawn board (the last change of the 2D view's
# picture: the watcher waits 5 s without a change), with a machine reference measured in the
# same run. Each timed import follows an untimed one of a 20-part board, so that it changes
# the picture. The boards are made up here:
# 447 placements with 2 300 drilled holes (about 108 kB, like a real board of that size) and
# 45 000 placements.
#
#   bench/desktop/idf_import.sh [BUILD_DIR]   (COUNTS=447,45000 ROUNDS=3 to change the runs,
#                                              PROGRAM=path to time another build of the program)
#
# The program writes its debug lines (G_MESSAGES_DEBUG=Ostravane: each bridge call and the
# file dialog's answer) to its standard output; the script keeps them in $OUT (default
# bench-artifacts/idf-import) with the log file of each run.
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 900
counts=${COUNTS:-447,45000} rounds=${ROUNDS:-3}
bench_setup "${OUT:-$root/bench-artifacts/idf-import}"

# The 2D view's middle band: the board is drawn across it at fit.
view_band="880x120+440+340"

# The time of the last debug line with the text: GLib writes the local time of day.
debug_time() {
  local clock
  clock=$(grep -F -- "$1" "$work/program.out" | tail -1 | sed -E 's/.*DEBUG: ([0-9:.]+): .*/\1/')
  [[ -n "$clock" ]] && echo $(($(date -d "$(date +%F) $clock" +%s%3N)))
}

# import_once BOARD [untimed]: one import through the dialog; prints "answered started stored
# complete drawn" as milliseconds after the Return.
import_once() {
  local board=$1 before
  before=$(lines_with "Processing complete!")
  open_menu_entry 57 "Import I"
  dialog=""
  wait_for 15 dialog_shown || fail "no file dialog"
  type_into_file_dialog "$dialog" "$board"
  local watch=""
  if [[ -z "${2:-}" ]]; then
    "$watcher" "$view_band" 60 5000 >"$work/watch" &
    watch=$!
    sleep 0.3
  fi
  # Return goes out half a second after the stamp, so that xdotool's own start-up is not timed.
  local stamp
  stamp=$(($(date +%s%3N) + 500))
  xdotool sleep 0.5 key Return
  complete_more() { (($(lines_with "Processing complete!") > before)); }
  wait_for 120 complete_more || fail "the import of $board did not complete"
  [[ -z "$watch" ]] && { sleep 2; return; }
  wait "$watch"
  local answered started stored complete drawn
  answered=$(debug_time "file dialog answered")
  started=$(log_time "Starting process...")
  stored=$(log_time "IDF Parsed: Found")
  complete=$(log_time "Processing complete!")
  drawn=$(awk '{ print $4 }' "$work/watch")
  echo "$((answered - stamp)) $((started - stamp)) $((stored - stamp)) $((complete - stamp)) $((drawn - stamp))"
  sleep 2
}


start_program
sleep 2
rows=()
node "$root/interface/bench/idfImport/syntheticIdf.mjs" 20 5 "$work/boards" board20 >/dev/null
IFS=, read -ra count_list <<<"$counts"
for count in "${count_list[@]}"; do
  holes=$((count == 447 ? 2300 : count / 4))
  node "$root/interface/bench/idfImport/syntheticIdf.mjs" "$count" "$holes" "$work/boards" "board$count" >/dev/null
  size=$(($(stat -c %s "$work/boards/board$count.emn") + $(stat -c %s "$work/boards/board$count.emp")))
  : >"$work/times-$count"
  for ((round = 1; round <= rounds; round += 1)); do
    # A small other board first, so that the timed import changes the picture.
    import_once "$work/boards/board20.emn" untimed
    import_once "$work/boards/board$count.emn" >>"$work/times-$count"
  done
  cp "$work/times-$count" "$out/times-$count.txt"
  column_median() { awk -v c="$1" '{ print $c }' "$work/times-$count" | median; }
  rows+=("| $count | $((size / 1024)) | $(column_median 1) | $(column_median 2) | $(column_median 3) | $(column_median 4) | $(column_median 5) | $(reference_ms) |")
done
shot imported
cp "$log" "$out/ostravane.log"
cp "$work/program.out" "$out/program-debug.txt"
cp "$work/err" "$out/program-stderr.txt"
stop_program

echo "IDF import in the program under Xvfb, from Return in the file dialog; medians of $rounds imports, ms"
echo ""
echo "| placements | files (kB) | dialog answered | \"Starting process...\" | project in store | \"Processing complete!\" | board drawn | machine reference (10^7 additions, node) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
