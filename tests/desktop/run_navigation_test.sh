#!/usr/bin/env bash
# Script navigations to another address never leave the window, and never send a request:
# the navigation probe's page assigns its location, clicks links it made (one for a new
# window), opens a window, adds a frame and submits a form, all to a loopback HTTP server,
# which must get no request. A real click of the user on a link to that server opens it in
# the desktop's browser (a stand-in that writes the address down), and the window stays on
# the program's own page. (For a link click the web view may open a connection to the
# link's server ahead of the navigation's verdict; nothing is sent on it.)
set -uo pipefail
# shellcheck source=lib.sh
source "${BASH_SOURCE[0]%/*}/lib.sh"
in_xvfb 80 "$0" "$@"
probe=$1
scratch_home
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
connections="$work/connections" opened="$work/opened"
: >"$connections"
server_pid=""
trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The loopback server: every connection, and every request on it, is written down.
python3 - "$work/port" "$connections" >"$work/server.err" 2>&1 <<'SERVER' &
import http.server, sys
port_file, log_file = sys.argv[1], sys.argv[2]
def note(line):
    with open(log_file, "a") as log:
        log.write(line + "\n")
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        note(self.command + " " + self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(b"<p>outside</p>")
    do_GET = do_POST = answer
    def log_message(self, *args):
        pass
class Server(http.server.ThreadingHTTPServer):
    def verify_request(self, request, client_address):
        note("connection from " + client_address[0])
        return True
server = Server(("127.0.0.1", 0), Handler)
with open(port_file, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
SERVER
server_pid=$!
wait_for 30 test -s "$work/port" || fail "the loopback server did not start: $(cat "$work/server.err")"
port=$(cat "$work/port")

# The desktop's browser is a stand-in that writes the addresses down.
catch_browser_urls http "$opened"

"$probe" "$port" "$connections" 2>"$work/err"
code=$?
[[ $code -eq 0 ]] || fail "the navigation probe ended with $code"

wait_for 10 test -s "$opened" || fail "the user's click on the link did not reach the browser"
sleep 1
[[ "$(cat "$opened")" == "http://127.0.0.1:$port/?users-click" ]] ||
  fail "the browser was asked for $(paste -sd' ' "$opened"), expected only the user's link"
echo "ok    the user's click on a link opens it in the desktop's browser, and only that"
! grep -v '^connection' "$connections" >/dev/null || fail "the loopback server was asked: $(paste -sd';' "$connections")"
echo "ok    the loopback server got no request"
