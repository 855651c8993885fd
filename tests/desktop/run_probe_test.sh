#!/usr/bin/env bash
# The real window and bridge with the probe page, twice with one web view profile: the
# second run must find what the first stored in the page's local storage.
set -uo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
own_display="${BASH_SOURCE[0]%/*}/own_display.sh"

value="stored-$RANDOM-$RANDOM"
for run in first second; do
  mkdir -p "$work/$run"
  HOME="$work/$run" bash "$own_display" 100 "$probe" "$work/$run" "$value-$run" >"$work/$run.out" 2>"$work/$run.err"
  code=$?
  cat "$work/$run.out"
  if [[ $code -ne 0 ]]; then
    echo "FAIL  probe run $run exited with $code"; tail -20 "$work/$run.err"; exit 1
  fi
done
if ! grep -qx "storage-before=\"$value-first\"" "$work/second.out"; then
  echo "FAIL  local storage did not survive a restart"; grep storage-before "$work/second.out"; exit 1
fi
echo "ok    local storage survives a restart of the web view"
