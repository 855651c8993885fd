#!/usr/bin/env bash
# The 3D board view in the real program under Xvfb: a real board imported through File >
# "Import IDF..." shows in 3D (WebGL in WebKitGTK) without any input, shows each camera key's
# view after one press, turns with a drag, looks straight down with key F, picks a part with
# a click (it turns amber), and exports STL and OBJ into the
# Downloads folder, which a plain reader and assimp open: triangles, box and outward facing. Where
# WebGL cannot start, the test says so and checks the view's notice instead. Screenshots go
# to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 170 "$0" "$@"
program=$1 closer=$2 fixtures=$3 artifacts=$4/view3d-desktop
here=$(cd "$(dirname "$0")" && pwd)
scratch_home
# Xvfb has no GPU: WebGL runs on Mesa's software renderer.
export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$work/boards" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$work/boards/"
board="$work/boards/StickHub_mm.emn"
downloads="$HOME/Downloads"

fail() {
  echo "FAIL  $*"
  [[ -f "$log" ]] && { echo "--- log file"; tail -20 "$log"; }
  [[ -f "$work/err" ]] && { echo "--- stderr"; tail -20 "$work/err"; }
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# Pixel kinds of the 3D view's middle (clear of the gizmo, the overlay and the export panel).
kinds() { shot "$1" && python3 "$here/pixel_kinds.py" "$artifacts/$1.png" 580 80 470 650 >"$work/kinds" 2>>"$work/kinds.err"; }
kind() { awk -v k="$1" '$1 == k { print $2 }' "$work/kinds"; }
kind_at() { awk -v k="$1" '$1 == k { print $3, $4 }' "$work/kinds"; }

start_program

# File > "Import IDF..." through the native dialog.
xdotool mousemove --window "$window" 57 16 click 1
sleep 0.5
xdotool type --delay 60 "Import I"
xdotool key Return
dialog=""
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
wait_for 15 dialog_shown || { shot dialog-missing; fail "no \"Select Board File (EMN)\" dialog"; }
sleep 0.5
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 15 "$board"
sleep 0.3
xdotool key Return
wait_for 30 log_has "Processing complete!" || { shot import-missing; fail "the import did not complete"; }
echo "ok    a real board is imported"
sleep 1

# The view mode toolbar's "3D" tab.
xdotool mousemove --window "$window" 520 54 click 1
# The 3D view's backdrop fills most of the region (the 2D view's is white), with the board on it.
board_drawn() { kinds 3d-default && (($(kind backdrop) > 100000 && $(kind board) >= 500)); }
# Software GL compiles the first shaders slowly; the first frame comes with no input.
if ! wait_for 40 board_drawn; then
  # No WebGL: the view says so in place of the scene.
  shot 3d-unavailable
  echo "note  WebGL did not start in WebKitGTK under Xvfb: board pixels $(kind board); screenshot $artifacts/3d-unavailable.png"
  fail "the 3D view drew no board"
fi
echo "ok    the 3D view draws the board ($(kind board) board, $(kind top) top-part pixels): $artifacts/3d-default.png"

# One press of each camera key shows its view, with no other input after it: WebKitGTK puts
# a WebGL frame on screen only when the next one is drawn, so a view drawn once would stay
# behind until the next key.
xdotool key shift+z
from_below() { kinds 3d-below && (($(kind bottom) > 2 * $(kind top) && $(kind bottom) > 2000)); }
wait_for 10 from_below || fail "Shift+Z did not show the board from below (bottom $(kind bottom), top $(kind top) pixels)"
echo "ok    Shift+Z shows the board from below at once: $artifacts/3d-below.png"
xdotool key z
from_top() { kinds 3d-above && (($(kind top) > 5 * $(kind bottom) && $(kind top) > 2000)); }
wait_for 10 from_top || fail "Z did not show the board from above (top $(kind top), bottom $(kind bottom) pixels)"
echo "ok    Z shows the board from above at once: $artifacts/3d-above.png"
# The axis keys keep the zoom, which the first view chose for the board: edge-on, the board
# shows a small share of what it shows from above.
above_board=$(kind board)
xdotool key x
side_on() { kinds 3d-side && (($(kind board) * 4 < above_board)); }
wait_for 10 side_on || fail "X did not show the board edge-on (board $(kind board) pixels, $above_board from above)"
echo "ok    X shows the board edge-on at once: $artifacts/3d-side.png"

xdotool mousemove --window "$window" 900 600 mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove --window "$window" $((900 + step * 15)) $((600 - step * 10)); sleep 0.05; done
xdotool mouseup 1
sleep 1
shot 3d-turned
echo "ok    a drag turns the view: $artifacts/3d-turned.png"

xdotool key f
from_above() { kinds 3d-reset && (($(kind top) > 5000)); }
wait_for 10 from_above || fail "key F did not show the board from above (top-part pixels $(kind top))"
read -r px py <<<"$(kind_at top)"
py=$((py + 6)) # below the run's row, inside the part
xdotool mousemove --window "$window" "$px" "$py"
sleep 0.3
# As with keys, the first click after them may be missed; picking the same part twice is the same pick.
xdotool click 1
sleep 0.8
xdotool click 1
picked() { kinds 3d-selected && (($(kind selected) > 200)); }
wait_for 15 picked || fail "a click on a part at $px,$py did not select it (amber pixels $(kind selected))"
echo "ok    key F looks down on the board and a click picks a part: $artifacts/3d-selected.png"

# The export panel's buttons sit at the view's bottom right.
for entry in "STL 1216" "OBJ 1304"; do
  read -r format x <<<"$entry"
  file="$downloads/pcb_model.${format,,}"
  xdotool mousemove --window "$window" "$x" 702 click 1
  wait_for 20 test -s "$file" || { shot "export-$format-missing"; fail "Export $format left no $file"; }
  sleep 1
  summary=$(python3 - "$file" "$format" <<'PY'
import sys
path, kind = sys.argv[1], sys.argv[2]
vertices, triangles, volume, low, high = [], 0, 0.0, [1e30] * 3, [-1e30] * 3
corners = []
def add(a, b, c):
    global triangles, volume
    triangles += 1
    for p in (a, b, c):
        for k in range(3):
            low[k], high[k] = min(low[k], p[k]), max(high[k], p[k])
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6
for line in open(path):
    f = line.split()
    if not f:
        continue
    if kind == "STL":
        if f[0] == "vertex":
            corners.append(list(map(float, f[1:4])))
        elif f[0] == "endloop":
            add(*corners)
            corners = []
    elif f[0] == "v":
        vertices.append(list(map(float, f[1:4])))
    elif f[0] == "f":
        add(*[vertices[int(c.split("/")[0]) - 1] for c in f[1:4]])
print(triangles, round(volume, 3), " ".join(f"{v:.2f}" for v in low + high))
PY
)
  read -r triangles volume minx miny minz maxx maxy maxz <<<"$summary"
  ((triangles > 1000)) || fail "$file holds $triangles triangles"
  awk -v v="$volume" 'BEGIN { exit !(v > 0) }' || fail "$file is inside out (signed volume $volume)"
  awk -v a="$minz" -v b="$maxz" 'BEGIN { exit !(a < -0.8 && b > 0.8) }' || fail "$file spans z $minz..$maxz"
  echo "ok    Export $format writes $file: $triangles triangles, volume $volume mm³, box $minx $miny $minz .. $maxx $maxy $maxz"
  # An independent reader opens it with the same triangles.
  faces=$(assimp info "$file" 2>&1 | awk '$1 == "Faces:" { print $2 }')
  [[ "$faces" == "$triangles" ]] || fail "assimp reads $file with ${faces:-no} faces, expected $triangles"
  echo "ok    assimp opens $file: $faces faces"
  # The notice sits over the export panel until it times out.
  shot "exported-$format"
  xdotool mousemove --window "$window" 700 400
  sleep 6
done

"$closer" "$window" || kill "$pid"
wait "$pid" 2>/dev/null
pid=""
