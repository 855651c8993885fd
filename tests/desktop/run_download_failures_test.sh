#!/usr/bin/env bash
# Downloads that were not written are not announced, in the real program under Xvfb. After a
# real IDF import against a seeded library, with the Downloads folder full (a 64 kB tmpfs of the test's own, in a
# mount namespace of its own), Tool > "Export IDF" and Tool > "Diagnostics" > "Export JSON"
# fail in the log and in their notice with the reason, write no success line and leave no
# partial file; once there is room again the same export is written and announced. With a
# plain file, then a named pipe, then a link to a missing folder where the folder should be,
# the export says what stands in the way. (Mounting needs root; elsewhere the full folder is skipped with a note.)
# Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
if [[ -z "${OV_IN_MOUNT_NS:-}" ]] && unshare -m true 2>/dev/null; then
  export OV_IN_MOUNT_NS=1
  exec unshare -m bash "$0" "$@"
fi
in_xvfb 240 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/download-failures
scratch_home
downloads="$HOME/Downloads"
trap 'umount "$downloads" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" "$downloads" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$work/boards/"
zip_name=StickHub_mm_cleaned_idf.zip
json_name=StickHub_mm_diagnostics.json

# One of the board's part numbers in the library, so 85 of its 86 components are active.
seed_library "$data/ostravane.db" "INSERT INTO parts (part_number, description, power, rjc, tj_limit)
  VALUES ('W3.000_L5.000_H1.200_C0.000', 'Seeded capacitor', 0.05, 3.5, 125);"

full_disk=false
written=0  # exports expected to be announced
if [[ -n "${OV_IN_MOUNT_NS:-}" ]] && mount -t tmpfs -o size=64k tmpfs "$downloads" 2>/dev/null; then
  dd if=/dev/zero of="$downloads/filler" bs=4k 2>/dev/null
  full_disk=true
fi

# Lines of the log at level $1 that hold $2.
log_lines() { [[ -f "$log" ]] && grep -F -- "[$1] " "$log" | grep -cF -- "$2"; }

start_program
import_idf_board "$work/boards/StickHub_mm.emn"
echo "ok    a board is imported"

# Tool > "Export IDF"; $1 is the log line the export must end in.
export_idf() {
  open_menu_entry 170 "Export I"
  wait_for 30 log_has "$1" || { shot "$2-missing"; fail "Tool > Export IDF did not end in: $1"; }
}

if $full_disk; then
  refused="[error] FloTHERM export error: The file could not be written to $downloads/$zip_name: No space left on device (os error 28)"
  export_idf "$refused" idf-full
  sleep 1
  shot idf-full
  (($(log_lines success "FloTHERM IDF package exported") == 0)) || fail "the export into a full folder wrote a success line"
  [[ -e "$downloads/$zip_name" ]] && fail "a partial $zip_name was left in the full folder"
  echo "ok    Export IDF into a full Downloads folder fails with the reason: $artifacts/idf-full.png"

  # Tool > "Diagnostics" shows the board's report; its last button is "Export JSON".
  open_menu_entry 170 "Diag"
  sleep 1.5
  xdotool key shift+Tab
  sleep 0.3
  shot diagnostics-dialog
  xdotool key Return
  refused="[error] Diagnostics export error: The file could not be written to $downloads/$json_name: No space left on device (os error 28)"
  wait_for 20 log_has "$refused" || { shot json-full-missing; fail "Export JSON into a full folder did not fail with the reason"; }
  sleep 1
  shot json-full
  (($(log_lines success "Diagnostics report exported") == 0)) || fail "the JSON export into a full folder wrote a success line"
  [[ -e "$downloads/$json_name" ]] && fail "a partial $json_name was left in the full folder"
  echo "ok    Export JSON into a full Downloads folder fails with the reason: $artifacts/json-full.png"
  xdotool key Escape
  sleep 0.5

  # Room again: the same export is written whole and announced.
  rm -f "$downloads/filler"
  export_idf "[success] FloTHERM IDF package exported and downloaded" idf-room
  [[ -s "$downloads/$zip_name" ]] && unzip -tq "$downloads/$zip_name" >/dev/null || fail "the export with room wrote no whole $zip_name"
  written=1
  echo "ok    with room again Export IDF writes $zip_name and says so"
  umount "$downloads" || fail "cannot take the small disk away"
else
  echo "note  no tmpfs of the test's own can be mounted here: the full Downloads folder is not tried"
fi

# Something else where the Downloads folder should be.
rm -rf "$downloads"
for kind in "a file" "a named pipe (FIFO)" "a link to a missing folder"; do
  what="is $kind, not a folder"
  case $kind in
    "a file") slug=file; echo "not a folder" >"$downloads" ;;
    "a named pipe (FIFO)") slug=pipe; mkfifo "$downloads" ;;
    *) slug=link; ln -s "$work/gone" "$downloads"; what="is $kind" ;;
  esac
  refused="[error] FloTHERM export error: The file could not be written to $downloads: \"$downloads\" $what"
  export_idf "$refused" "idf-$slug"
  sleep 1
  shot "idf-$slug-for-folder"
  echo "ok    with $kind where the Downloads folder should be, Export IDF says so"
  rm -f "$downloads"
done
(($(log_lines success "FloTHERM IDF package exported") == written)) ||
  fail "an export that wrote nothing was announced as a success"

stop_program
