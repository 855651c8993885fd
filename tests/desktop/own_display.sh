#!/usr/bin/env bash
# own_display.sh SECONDS COMMAND [ARG...]: runs COMMAND under an Xvfb display of its own for
# at most SECONDS and ends with its exit code (124 when the time ran out).
#
# Xvfb picks a free display number itself (-displayfd) and reports it once it accepts
# clients, so runs started side by side never meet on one display and nobody waits on a
# fixed pause. Only the holder of the run's cookie may connect to it.
set -uo pipefail
limit=$1
shift
folder=$(mktemp -d)
auth="$folder/Xauthority"
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
: >"$auth"
: >"$folder/display"
# The server takes the cookie whatever display number an entry names; clients look theirs
# up by the number, which is added once it is known.
xauth -q -f "$auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || { echo "own_display: cannot write $auth" >&2; exit 1; }
Xvfb -displayfd 3 -auth "$auth" -screen 0 1600x900x24 -nolisten tcp 3>"$folder/display" 2>"$folder/server.err" &
server=$!

number=""
for ((try = 0; try < 300; try += 1)); do
  if read -r number <"$folder/display" && [[ -n "$number" ]]; then break; fi
  number=""
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ -z "$number" ]]; then
  echo "own_display: Xvfb did not start: $(tail -5 "$folder/server.err")" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=":$number" XAUTHORITY="$auth"

timeout "$limit" "$@"
code=$?
exit "$code"
