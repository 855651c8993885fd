#!/usr/bin/env bash
# Tool > "Export ODB++" of a reopened project in the real program under Xvfb: a real ODB++
# product is imported through File > "Import ODB++..." and exported once while the page
# still holds the archive. The import must note the archive's full path, as the file chooser
# gave it, in the project's odbSourcePath; after a restart the program reopens the autosaved
# project, and the same export now reads the archive again from that path through
# fs_read_binary_file. Both archives land in the Downloads folder, where tar reads them;
# their contents must be the same. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 200 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/odb-reexport
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
# The library knows one part (11 instances on top): an import against it leaves those
# instances active, and the re-export writes their records with the library's rjb and rjc.
seed_library "$data/ostravane.db" "INSERT INTO parts (part_number, description, power, rjb, rjc) VALUES ('RC0805FR-070RL', 'Seeded resistor', 0.1, 20, 5);"
cp "$fixtures/altium_stage.tgz" "$work/boards/"
archive="$work/boards/altium_stage.tgz"
downloads="$HOME/Downloads"

log_count() { [[ -f "$log" ]] && grep -cF -- "$1" "$log" || echo 0; }
exported_line="ODB++ exported and downloaded (11 thermal injections)."
exported_twice() { (($(log_count "$exported_line") >= 2)); }

# Unpacks a written archive into $work/$2 and checks what every re-export of this product holds.
check_archive() {
  local listing records
  listing=$(tar -tzf "$1") || fail "tar cannot list $1"
  echo "$listing" >"$artifacts/$2-listing.txt"
  for path in altium_stage/matrix/matrix altium_stage/steps/pcb/layers/top_layer/features \
    altium_stage/steps/pcb/layers/comp_+_top/components; do
    grep -qxF "$path" <<<"$listing" || fail "$1 lacks $path"
  done
  mkdir -p "$work/$2" && tar -xzf "$1" -C "$work/$2" || fail "tar cannot unpack $1"
  # The import leaves parts without a library match inactive; with no instance active every record stays.
  records=$(grep -c '^CMP ' "$work/$2/altium_stage/steps/pcb/layers/comp_+_top/components")
  [[ "$records" == 11 ]] || fail "the top component layer of $1 holds $records records, not the 11 active ones"
  echo "ok    $1 holds $(wc -l <<<"$listing") entries"
}

tool_export_odb() {
  open_menu_entry 170 "Export O"
}

# --- first run: import, and an export from the archive the page holds ----------------
start_program
echo "ok    the program shows its window"
open_menu_entry 57 "Import O"
chooser=""
wait_for 15 chooser_shown || { shot chooser-missing; fail "File > Import ODB++... opened no file chooser"; }
answer_file_dialog "$chooser" "$archive"
wait_for 40 log_has "[ODB] Import completed in" || { shot import-missing; fail "the import did not complete"; }
log_has "ODB++ process error" && fail "the import logged an error: $(grep -F 'ODB++ process error' "$log")"
echo "ok    File > Import ODB++... imports $archive"
wait_for 15 modal_dimmed diagnostics || fail "no diagnostics dialog after the import"
sleep 0.5
xdotool key Escape
wait_for 10 eval '! modal_dimmed after-diagnostics' || fail "the diagnostics dialog did not close"

tool_export_odb
wait_for 40 log_has "$exported_line" || { shot first-export-missing; fail "Tool > Export ODB++ logged no success"; }
first="$downloads/altium_stage_floefd_odbpp.tgz"
wait_for 20 test -s "$first" || fail "no $first in the Downloads folder"
echo "ok    Tool > Export ODB++ of the imported archive writes $first"

project="$data/altium_stage.ovproj"
wait_for 15 test -s "$project" || fail "the project was not autosaved to $project"
wait_for 5 grep -q "altium_stage.ovproj" "$data/settings.json" || fail "the settings do not name the project as active"
stop_program

# The chooser tells the page where the picked archive lies; the import notes it in the project.
saved_path=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["project"]["metadata"].get("odbSourcePath", ""))' "$project") ||
  fail "cannot read $project"
[[ -n "$saved_path" ]] || fail "the import noted no odbSourcePath in $project"
[[ "$saved_path" == "$archive" ]] || fail "the project notes the archive at $saved_path, not $archive"
echo "ok    the import notes the archive's full path $saved_path in the project"

# --- second run: the reopened project exports from its archive on disk ---------------
start_program
wait_for 20 log_has "Project opened: " || { shot reopen-missing; fail "the project was not reopened at start"; }
grep -F "Project opened: " "$log" | grep -q "altium_stage.ovproj" || fail "another project was opened: $(grep -F 'Project opened: ' "$log")"
sleep 1
shot reopened
echo "ok    a restart reopens $project"

tool_export_odb
wait_for 60 exported_twice || { shot reexport-missing; fail "Tool > Export ODB++ of the reopened project logged no success"; }
second="$downloads/altium_stage_floefd_odbpp (1).tgz"
wait_for 20 test -s "$second" || fail "no second archive in the Downloads folder: $(ls "$downloads")"
sleep 1
shot reexported
echo "ok    Tool > Export ODB++ of the reopened project writes $second"

check_archive "$first" first
check_archive "$second" second
diff -r "$work/first" "$work/second" >"$work/diff.txt" || fail "the two re-exports differ: $(head -20 "$work/diff.txt")"
echo "ok    the archive read back from disk exports the same contents as the one the page held"
stop_program
echo "ok    the program ends with exit code 0"
