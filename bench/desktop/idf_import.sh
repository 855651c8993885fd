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
if [[ -z "${OV_IN_XVFB:-}" ]]; then
  cmake --build "$build" --target ostravane ov_x_close_window ov_x_region_watch >/dev/null || exit 1
  export OV_IN_XVFB=1
  exec timeout 900 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x900x24 -nolisten tcp" bash "$0" "$build"
fi
program=${PROGRAM:-$build/ostravane} closer=$build/tests/desktop/ov_x_close_window watcher=$build/tests/desktop/ov_x_region_watch
counts=${COUNTS:-447,45000} rounds=${ROUNDS:-3}
out=${OUT:-$root/bench-artifacts/idf-import}
artifacts=$out
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" GTK_USE_PORTAL=0 G_MESSAGES_DEBUG=Ostravane
export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/boards" "$out" && chmod 700 "$XDG_RUNTIME_DIR"
log="$HOME/.ostravane/ostravane.log"
pid=""

fail() {
  echo "FAIL  $*" >&2
  [[ -f "$work/err" ]] && tail -20 "$work/err" >&2
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
# shellcheck source=../../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"

# The 2D view's middle band: the board is drawn across it at fit.
view_band="880x120+440+340"

lines_with() {
  [[ -f "$log" ]] || { echo 0; return; }
  grep -cF -- "$1" "$log"
  return 0
}
# The log file's time (ms since the epoch) of the last line with the text.
log_time() { grep -F -- "$1" "$log" | tail -1 | sed -E 's/^\[([0-9]+)\].*/\1/'; }
# The time of the last debug line with the text: GLib writes the local time of day.
debug_time() {
  local clock
  clock=$(grep -F -- "$1" "$work/program.out" | tail -1 | sed -E 's/.*DEBUG: ([0-9:.]+): .*/\1/')
  [[ -n "$clock" ]] && echo $(($(date -d "$(date +%F) $clock" +%s%3N)))
}

reference_ms() {
  node -e 'const s=performance.now(); let x=0; for (let i=0;i<1e7;i+=1) x+=i; console.log((performance.now()-s).toFixed(1), x>0?"":"")'
}

dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }

# import_once BOARD [untimed]: one import through the dialog; prints "answered started stored
# complete drawn" as milliseconds after the Return.
import_once() {
  local board=$1 before X Y WIDTH HEIGHT SCREEN
  before=$(lines_with "Processing complete!")
  open_menu_entry 57 "Import I"
  dialog=""
  wait_for 15 dialog_shown || fail "no file dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+l ctrl+a
  sleep 0.3
  xdotool type --delay 15 "$board"
  sleep 0.5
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

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
