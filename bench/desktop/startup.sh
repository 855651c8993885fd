#!/usr/bin/env bash
# Benchmark of the program's start in the real window under Xvfb (not a test). Each round
# starts the program and watches the window's area of the screen: "mapped" is the first
# change of its pixels (the window appears), "drawn" the last change before they stay
# still for 2 s (the window drawn with its first page, the status bar's library count
# included). Both count from the exec. The first round runs in a fresh home (no web
# profile, no database yet); the others in the home the first one made, as a user's
# every later start does. While the program runs, SECOND_STARTS later starts hand over to
# it and are timed from exec to exit. A machine reference is measured in the same run.
#
#   bench/desktop/startup.sh [BUILD_DIR]   (ROUNDS=5 SECOND_STARTS=5, PROGRAM=path to time
#                                           another build)
#
# The program's debug lines (G_MESSAGES_DEBUG=Ostravane: where the start-up's steps end) are
# kept in $OUT (default bench-artifacts/startup), one file a round.
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 900
rounds=${ROUNDS:-5} second_starts=${SECOND_STARTS:-5}
bench_setup "${OUT:-$root/bench-artifacts/startup}"

window_area="1366x768+0+0"

# The time of day GLib writes on a debug line with the text, as ms since the epoch.
debug_time() {
  local clock
  clock=$(grep -F -- "$1" "$work/program.out" | head -1 | sed -E 's/.*DEBUG: ([0-9:.]+): .*/\1/')
  [[ -n "$clock" ]] && echo $(($(date -d "$(date +%F) $clock" +%s%3N)))
}
since() { [[ -n "$2" ]] && echo $(($2 - $1)) || echo "-"; }

# One start: appends "mapped drawn page-loaded first-call" in ms after the exec to $1.
start_once() {
  "$watcher" "$window_area" 30 2000 >"$work/watch" &
  local watch=$!
  sleep 0.5
  local stamp
  stamp=$(date +%s%3N)
  "$program" >"$work/program.out" 2>"$work/err" &
  pid=$!
  wait "$watch" || fail "the window's area never changed"
  window=""
  wait_for 10 main_window_shown || fail "no visible window \"main\""
  local mapped drawn
  read -r _ mapped _ drawn _ <"$work/watch"
  echo "$(since "$stamp" "$mapped") $(since "$stamp" "$drawn") $(since "$stamp" "$(debug_time "page loaded")") $(since "$stamp" "$(debug_time "page asks")")" >>"$1"
}

# Later starts while the program runs: ms from exec to exit, one a line.
second_starts() {
  local i stamp
  for ((i = 0; i < second_starts; i += 1)); do
    stamp=$(date +%s%3N)
    "$program" >/dev/null 2>&1 || fail "a second start ended with $?"
    echo $(($(date +%s%3N) - stamp))
    sleep 0.3
  done
}

: >"$work/first" : >"$work/later" : >"$work/second"
for ((round = 1; round <= rounds; round += 1)); do
  if ((round == 1)); then start_once "$work/first"; else start_once "$work/later"; fi
  cp "$work/program.out" "$out/program-debug-$round.txt"
  ((round == 1)) && shot first-page
  second_starts >>"$work/second"
  stop_program
  sleep 1
done

column_median() { awk -v c="$1" '{ print $c }' "$work/later" | median; }
echo "Start of the program under Xvfb, ms after the exec (load $(cut -d' ' -f1 /proc/loadavg) at the end)"
echo ""
echo "| start | window mapped | drawn with its first page | page loaded | first bridge call | machine reference (10^7 additions, node) |"
echo "|---|---:|---:|---:|---:|---:|"
read -r a b c d <"$work/first"
echo "| first, fresh home | $a | $b | $c | $d | $(reference_ms) |"
echo "| later (median of $((rounds - 1))) | $(column_median 1) | $(column_median 2) | $(column_median 3) | $(column_median 4) | $(reference_ms) |"
echo ""
echo "Second start handing over to the running program, exec to exit: median $(median <"$work/second") ms, longest $(sort -n "$work/second" | tail -1) ms ($(wc -l <"$work/second") starts)"
