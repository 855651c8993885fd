#!/usr/bin/env bash
# Benchmark of the program's start with a large part library (not a test): the real window
# under Xvfb, a library of PARTS made-up parts written into the database before the start.
# Each round starts the program, clicks the File menu CLICK_AT seconds after the start and
# times how long the menu takes to be drawn (the click's answer), and when the status bar's
# library count is drawn (the library read and ready to match). The peak resident memory of
# the program and its web process together is sampled meanwhile. A machine reference is
# measured in the same run.
#
#   bench/desktop/large_start.sh [BUILD_DIR]   (PARTS=100000 ROUNDS=3 CLICK_AT=1.2,
#                                               PROGRAM=path to time another build)
#
# The program's debug lines (G_MESSAGES_DEBUG=Ostravane: each bridge call and its answer)
# are kept in $OUT (default bench-artifacts/large-start).
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 900
parts=${PARTS:-100000} rounds=${ROUNDS:-3} click_at=${CLICK_AT:-1.2}
bench_setup "${OUT:-$root/bench-artifacts/large-start}"

# The library: a first start makes the database, then the rows go in at once.
"$program" >"$work/program.out" 2>"$work/err" &
pid=$!
window=""
wait_for 45 main_window_shown || fail "no visible window \"main\""
wait_for 30 painted || fail "the interface was not drawn within 30 s"
wait_for 30 test -f "$data/ostravane.db" || fail "no database after the first start"
sleep 1
stop_program
sqlite3 "$data/ostravane.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $parts)
  INSERT INTO parts (part_number, vendor_code, description, power, rja, rjb, rjc, tj_limit, tc_limit, package_type,
    footprint, height, material_name)
  SELECT printf('PN-%06d', i), printf('V%05d', i % 5000), printf('Made-up part %d for the start benchmark', i),
    (i % 50) / 10.0, 40 + i % 20, 10 + i % 7, 5 + i % 3, 125, 110, printf('PKG%d', i % 40), printf('FP%d', i % 40),
    0.5 + (i % 10) / 10.0, 'Typical Plastic Package' FROM n;" || fail "cannot fill the library"

# The status bar's right end, where "Library: N parts" is drawn; the File menu below its entry.
status_right="360x24+1000+740"
menu_region="200x80+17+34"
: >"$work/times"
for ((round = 1; round <= rounds; round += 1)); do
  rm -f "$work/stop"
  started=$(date +%s%3N)
  "$program" >"$work/program.out" 2>"$work/err" &
  pid=$!
  sample_peak "$pid" "$work/stop" "$work/peak" &
  sampler=$!
  window=""
  wait_for 45 main_window_shown || fail "no visible window \"main\""
  xdotool mousemove --window "$window" 57 16
  # The click goes out CLICK_AT s after the start; the watcher takes its first picture just before.
  now=$(date +%s%3N)
  wait_ms=$(awk -v s="$started" -v c="$click_at" -v n="$now" 'BEGIN { print int(s + c * 1000 - n - 60) }')
  ((wait_ms > 0)) && sleep "$(awk -v m="$wait_ms" 'BEGIN { print m / 1000 }')"
  "$watcher" "$menu_region" 60 800 >"$work/menu-watch" &
  menu_watch=$!
  sleep 0.05
  clicked=$(date +%s%3N)
  xdotool click 1
  wait "$menu_watch"
  menu_first=$(awk '{ print $2 }' "$work/menu-watch")
  shot "menu-$round"
  xdotool key Escape
  # The library count: the status bar's right end stops changing once it is drawn.
  wait_for 60 painted || fail "the interface was not drawn"
  counted=""
  for ((try = 0; try < 300; try += 1)); do
    if import -window root -crop "$status_right" +repage "$work/status.png" 2>/dev/null &&
      [[ "$(convert "$work/status.png" -threshold 60% -format '%[fx:1-mean]' info: 2>/dev/null)" != 0 ]]; then
      counted=$(date +%s%3N)
      break
    fi
    sleep 0.05
  done
  [[ -n "$counted" ]] || fail "the status bar never showed the library"
  sleep 1
  touch "$work/stop"
  wait "$sampler"
  peak=$(cat "$work/peak")
  cp "$work/program.out" "$out/program-debug-$round.txt"
  stop_program
  echo "$((menu_first - clicked)) $((counted - started)) $((peak / 1024))" >>"$work/times"
done
cp "$work/times" "$out/times.txt"
column_median() { awk -v c="$1" '{ print $c }' "$work/times" | median; }
echo "Start with a library of $parts parts in the program under Xvfb; medians of $rounds starts"
echo ""
echo "| parts | click at (s) | click answered after (ms) | library count drawn (ms after start) | peak memory, program + web process (MB) | machine reference (10^7 additions, node, ms) |"
echo "|---:|---:|---:|---:|---:|---:|"
echo "| $parts | $click_at | $(column_median 1) | $(column_median 2) | $(column_median 3) | $(reference_ms) |"
