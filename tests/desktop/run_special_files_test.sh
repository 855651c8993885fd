#!/usr/bin/env bash
# Files that are no files, in the real program under Xvfb: a named pipe or a device picked in
# the web view's file chooser (File > "Import ODB++...") is refused with a notice naming it
# and a log line, and the page goes on; Save Project As onto an existing named pipe is refused at once with
# the pipe named, and the window keeps answering (menus, close). Nothing waits for a reader
# or writer of the pipe. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 150 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/special-files
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$work/boards/"
mkfifo "$work/boards/pipe.tgz" "$work/boards/pipe.ovproj"

# The visible notice that refuses a pick, when there is one.
notice=""
notice_shown() { notice=$(xdotool search --onlyvisible --name '^Not a file to open$' 2>/dev/null | head -1); [[ -n "$notice" ]]; }
notice_gone() { ! xdotool search --onlyvisible --name '^Not a file to open$' >/dev/null 2>&1; }

# The page still answers: the File menu opens under a click and closes with Escape.
page_answers() {
  click_then_wait 57 16 "200x80+17+34" "the File menu after $1"
  xdotool key Escape
}

start_program
echo "ok    the program shows its window"

# --- the page's file chooser ------------------------------------------------------------
for picked in "$work/boards/pipe.tgz" /dev/zero; do
  open_menu_entry 57 "Import O"
  chooser=""
  wait_for 15 chooser_shown || { shot chooser-missing; fail "File > Import ODB++... opened no file chooser"; }
  answer_file_dialog "$chooser" "$picked"
  wait_for 15 notice_shown || { shot notice-missing; fail "picking $picked showed no notice"; }
  shot "refused-$(basename "$picked")"
  echo "ok    picking $picked is refused with a notice: $artifacts/refused-$(basename "$picked").png"
  xdotool windowfocus --sync "$notice" 2>/dev/null || true
  xdotool key Return
  wait_for 10 notice_gone || fail "the notice did not close"
  log_has "Loading ODB++ archive: $(basename "$picked")" && fail "the page was handed $picked"
  log_has "[error] [File] Not a file to open: Cannot read \"$picked\": it is a" ||
    fail "the refusal of $picked wrote no log line"
  page_answers "refusing $picked"
  echo "ok    the page goes on after the refusal of $picked"
done

# --- Save Project As onto a named pipe -----------------------------------------------------
import_idf_board "$work/boards/StickHub_mm.emn"
echo "ok    a board is imported"

open_menu_entry 57 "Save Project A"
chooser=""
wait_for 15 chooser_shown || { shot save-missing; fail "File > Save Project As... opened no dialog"; }
answer_file_dialog "$chooser" "$work/boards/pipe.ovproj"
# The name is taken (by the pipe): the dialog asks before it answers; the user says Replace.
question=""
question_shown() {
  local id
  # It has no title: found as the program's other visible dialog window.
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [[ "$id" == "$window" ]] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && { question=$id; return 0; }
  done
  return 1
}
wait_for 15 question_shown || { shot question-missing; fail "no question about replacing the pipe"; }
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key alt+r
refused="Save project failed: Cannot write \"$work/boards/pipe.ovproj\": it is a named pipe (FIFO), not a regular file"
wait_for 10 log_has "$refused" || { shot save-refusal-missing; fail "the save onto the pipe was not refused with its name"; }
shot save-refused
echo "ok    Save Project As onto a named pipe is refused at once: $artifacts/save-refused.png"
[[ -p "$work/boards/pipe.ovproj" ]] || fail "the pipe was replaced"
page_answers "the refused save"
echo "ok    the window keeps answering after the refused save"

stop_program
echo "ok    the program closes and ends with exit code 0"
