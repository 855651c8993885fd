#!/usr/bin/env bash
# Benchmark of an archive bomb in the real program under Xvfb (not a test): File > "Import
# ODB++...", a gzip tar whose trailer declares 1000 bytes while it holds a file of SIZE_MIB
# zero bytes (default 2048), typed into the web view's file chooser, then Return. While the
# page reads it, and for AFTER seconds (default 5) after the refusal reaches the log, the File
# menu is clicked about every second: each click's time until the menu is drawn is its answer.
# Prints the time from Return to the refusal in the log, the clicks' median and longest answer,
# and the resident memory of the program and its web process together before Return and at
# its peak, with a machine reference measured in the same run.
#
#   bench/desktop/archive_bomb.sh [BUILD_DIR]   (SIZE_MIB=2048, PROGRAM=path to time another build)
set -uo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=bench_lib.sh
source "$root/bench/desktop/bench_lib.sh"
run_in_xvfb 600
size_mib=${SIZE_MIB:-2048}
bench_setup "${OUT:-$root/bench-artifacts/archive-bomb}"

# The bomb: a tar of one file of zeros (sparse on disk), compressed as tightly as gzip can,
# its trailer's size field (the last four bytes) set to 1000.
bomb="$work/boards/bomb.tgz"
truncate -s "${size_mib}M" "$work/boards/bomb.bin"
tar -C "$work/boards" -cf - bomb.bin | gzip -9 >"$bomb"
rm "$work/boards/bomb.bin"
printf '\xe8\x03\x00\x00' | dd of="$bomb" bs=1 seek=$(($(stat -c %s "$bomb") - 4)) conv=notrunc 2>/dev/null
start_program
sleep 2
sample_peak "$pid" "$work/stop" "$work/peak" 0.1 &
sampler=$!

open_menu_entry 57 "Import O"
chooser=""
wait_for 15 chooser_shown || fail "no file chooser"
type_into_file_dialog "$chooser" "$bomb"
before=$(tree_rss "$pid")
stamp=$(date +%s%3N)
xdotool key Return
after=${AFTER:-5}
click_file_menu_until "$after" 300 "the read of the archive" "ODB++ process error"
refused=$(log_time "ODB++ process error")
touch "$work/stop"
wait "$sampler"
peak=$(cat "$work/peak")
shot refused
cp "$log" "$out/ostravane.log"
cp "$work/clicks" "$out/clicks.txt"
clicks=$(wc -l <"$work/clicks")
echo "A gzip tar of $size_mib MiB declaring 1000 bytes, imported as ODB++ in the program under Xvfb, from Return in the file chooser; clicks until $after s after the refusal"
echo "$(grep -F 'ODB++ process error' "$log" | tail -1 | sed -E 's/^\[[0-9]+\] *//')"
echo ""
echo "| archive (MB) | until refused (ms) | clicks | click answered, median (ms) | longest (ms) | memory before, program + web process (MB) | peak (MB) | machine reference (10^7 additions, node, ms) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
echo "| $(($(stat -c %s "$bomb") / 1048576)) | $((refused - stamp)) | $clicks | $(median <"$work/clicks") | $(sort -n "$work/clicks" | tail -1) | $((before / 1024)) | $((peak / 1024)) | $(reference_ms) |"
stop_program
exit 0
