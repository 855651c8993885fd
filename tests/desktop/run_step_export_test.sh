#!/usr/bin/env bash
# The STEP export in the real program under Xvfb: a board is imported through File >
# "Import IDF...", Tool > "Export STEP Solid" opens the export dialog, "Export" opens the
# native "Save STEP Solid" dialog, and the written file, read back with the kernel's STEP
# reader, holds the board and every component, named, coloured, valid and in place; the
# plain reader finds every solid's name and colour on the solid itself. FreeCAD opens it
# too when it is installed. Screenshots go to the test artefacts.
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 190 "$0" "$@"
program=$1 closer=$2 summary=$3 fixtures=$4 artifacts=$5/step-export
scratch_home
# Folders named as users name them: words that are not ASCII, and a blank.
boards="$work/板卡数据 测试" out="$work/导出 结果"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$artifacts" "$boards" "$out" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixtures/StickHub_mm.emn" "$fixtures/StickHub_mm.emp" "$boards/"
board="$boards/StickHub_mm.emn"
target="$out/StickHub export.step"

# Fills the native dialog whose title matches the pattern $1 with the path $2 and confirms it.
answer_dialog() {
  local title=$1 path=$2 dialog=""
  find_dialog() { dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1); [[ -n "$dialog" ]]; }
  wait_for 15 find_dialog || { shot missing-dialog; fail "no native dialog \"$title\""; }
  answer_file_dialog "$dialog" "$path"
}

start_program

# The solid kernel comes with the STEP export's module, at the first export.
kernel_loaded() { grep -qE 'libTKernel|ostravane-step-export' "/proc/$pid/maps"; }
! kernel_loaded || fail "the solid kernel is loaded before any export"
echo "ok    the program starts without the solid kernel"

xdotool mousemove --window "$window" 57 16 click 1
sleep 0.5
xdotool type --delay 60 "Import I"
xdotool key Return
answer_dialog 'Select Board File \(EMN\)' "$board"
wait_for 30 log_has "Processing complete!" || { shot import-missing; fail "the import did not complete"; }
echo "ok    the board is imported"
sleep 1

# Tool > "Export STEP Solid": File, then two menus to the right; the entry by its name.
xdotool mousemove --window "$window" 57 16 click 1
sleep 0.5
xdotool key Right Right
sleep 0.3
xdotool type --delay 60 "Export S"
xdotool key Return
sleep 1
shot step-dialog
# The dialog's focus starts on the chosen radio button: on past "Cancel" to "Export".
xdotool key Tab Tab Return
answer_dialog "Save STEP Solid" "$target"

wait_for 90 log_has "[STEP] STEP solid exported: $target" || { shot export-missing; fail "the export did not finish"; }
log_has "[STEP] Generating STEP solid model (86 components, mode=all)..." || fail "no start line for 86 components"
kernel_loaded || fail "the export ran without loading the STEP export's module"
echo "ok    the export loaded the STEP export's module with the kernel"
shot exported
echo "ok    Tool > Export STEP Solid wrote $(stat -c %s "$target") bytes through the native dialog"
[[ -z "$(find "$out" -name '.*tmp*')" ]] || fail "a temporary file was left beside the output"

"$summary" "$target" >"$work/solids.tsv" || fail "the STEP reader cannot read the file"
"$summary" --plain "$target" >"$work/plain.tsv" || fail "the plain STEP reader cannot read the file"
project="$HOME/.ostravane/StickHub_mm.ovproj"
wait_for 15 test -s "$project" || fail "the project was not autosaved to $project"
python3 - "$work/solids.tsv" "$project" "$work/plain.tsv" <<'PY' || fail "the solids read back are not the board and its 86 components, named, coloured and in place"
import json, sys
def read(path):
    return [line.rstrip("\n").split("\t") for line in open(path, encoding="utf-8")]
rows = read(sys.argv[1])
instances = json.load(open(sys.argv[2], encoding="utf-8"))["project"]["instances"]
green, grey = "0.100 0.480 0.240", "0.760 0.760 0.760"
# Both readers: the board first, then every designator in order, each with its colour.
for which, table in (("document", rows), ("plain", read(sys.argv[3]))):
    names = [row[0] for row in table]
    assert names[0] == "StickHub_mm_PCB", (which, names[0])
    assert sorted(names[1:]) == sorted(instances), (which, "the component names are not the reference designators")
    assert table[0][4] == green, (which, "board colour", table[0][4])
    assert all(row[4] == grey for row in table[1:]), (which, [row[0] for row in table[1:] if row[4] != grey])
assert [row[0] for row in rows] == [row[0] for row in read(sys.argv[3])], "the readers list the solids in different orders"
assert all(row[1] == "1" and row[2] == "1" for row in rows), [row[0] for row in rows if row[1:3] != ["1", "1"]]
board = [float(v) for v in rows[0][3].split()]
for name, _, _, extent, _ in rows[1:]:
    x0, y0, z0, x1, y1, z1 = (float(v) for v in extent.split())
    instance = instances[name]
    # Each body stands on the top face or hangs under the bottom face, over its position.
    if instance["side"].strip().upper() in ("BOTTOM", "BOT"):
        assert abs(z1 - board[2]) < 1e-3 and z0 < z1, (name, "bottom", z0, z1)
    else:
        assert abs(z0 - board[5]) < 1e-3 and z1 > z0, (name, "top", z0, z1)
    assert x0 <= instance["x"] <= x1 and y0 <= instance["y"] <= y1, (name, instance["x"], instance["y"], extent)
print(f"ok    read back by both readers: the board ({board[5] - board[2]:.2f} mm) and its {len(rows) - 1} components, named, coloured, valid and in place")
PY

if command -v freecadcmd >/dev/null 2>&1; then
  cat >"$work/open.py" <<PY
import Part
shape = Part.read(r"$target")
open(r"$work/freecad.txt", "w").write(str(len(shape.Solids)))
PY
  freecadcmd "$work/open.py" >/dev/null 2>&1
  [[ "$(cat "$work/freecad.txt" 2>/dev/null)" == "87" ]] || fail "FreeCAD found $(cat "$work/freecad.txt" 2>/dev/null) solids, expected 87"
  echo "ok    FreeCAD opens the file with 87 solids"
else
  echo "skip  FreeCAD is not installed (Debian package freecad): the file was not opened in it"
fi

stop_program
