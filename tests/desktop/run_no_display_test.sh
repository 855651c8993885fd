#!/usr/bin/env bash
# Without any display the program prints why and exits with 101.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" \
  timeout 20 "$program" >"$work/out" 2>"$work/err"
code=$?
if [[ $code -ne 101 ]]; then
  echo "FAIL  expected exit code 101 without a display, got $code"; cat "$work/err"; exit 1
fi
if ! grep -q "cannot open a display" "$work/err"; then
  echo "FAIL  no message on standard error"; cat "$work/err"; exit 1
fi
echo "ok    no display: exit code 101 with: $(head -1 "$work/err")"
