# What the desktop benchmarks share, sourced by each after it sets `root` and `build`:
# `run_in_xvfb SECONDS` builds what they drive and starts the script again under Xvfb;
# `bench_setup OUT_DIR` makes the work folder, the program's environment and the log path;
# the rest are the helpers their timings and memory samples use.

run_in_xvfb() {
  [[ -n "${OV_IN_XVFB:-}" ]] && return 0
  cmake --build "$build" --target ostravane ov_x_close_window ov_x_region_watch >/dev/null || exit 1
  export OV_IN_XVFB=1
  exec bash "$root/tests/desktop/own_display.sh" "$1" bash "$0" "$build"
}

bench_setup() {
  program=${PROGRAM:-$build/ostravane} closer=$build/tests/desktop/ov_x_close_window
  watcher=$build/tests/desktop/ov_x_region_watch
  out=$1
  artifacts=$out
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
  export XDG_RUNTIME_DIR="$work/runtime" GTK_USE_PORTAL=0 G_MESSAGES_DEBUG=Ostravane
  export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/boards" "$out" && chmod 700 "$XDG_RUNTIME_DIR"
  data="$HOME/.ostravane"
  log="$data/ostravane.log"
  pid=""
}

fail() {
  echo "FAIL  $*" >&2
  [[ -f "$work/err" ]] && tail -20 "$work/err" >&2
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# shellcheck source=../../tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"

reference_ms() {
  node -e 'const s=performance.now(); let x=0; for (let i=0;i<1e7;i+=1) x+=i; console.log((performance.now()-s).toFixed(1), x>0?"":"")'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

lines_with() {
  [[ -f "$log" ]] || { echo 0; return; }
  grep -cF -- "$1" "$log"
  return 0
}
# The log file's time (ms since the epoch) of the last line with the text.
log_time() { grep -F -- "$1" "$log" | tail -1 | sed -E 's/^\[([0-9]+)\].*/\1/'; }

# One click on the File menu: appends its answer (ms from the click until the menu is drawn)
# to $work/clicks, nothing when the watcher saw no change, and closes the menu again.
click_file_menu() {
  local watch clicked first
  xdotool mousemove --window "$window" 57 16
  "$watcher" "200x80+17+34" 60 300 >"$work/menu-watch" &
  watch=$!
  sleep 0.1
  clicked=$(date +%s%3N)
  xdotool click 1
  wait "$watch"
  first=$(awk '{ print $2 }' "$work/menu-watch")
  ((first > 0)) && echo "$((first - clicked))" >>"$work/clicks"
  xdotool key Escape
}

# click_file_menu_until AFTER LIMIT WHAT TEXT...: from $stamp (ms) on, clicks the File menu
# about every second (answers in $work/clicks) until the log has a line with one of the
# texts, then for AFTER seconds more; fails saying WHAT did not end after LIMIT seconds.
click_file_menu_until() {
  local after=$1 limit=$2 what=$3 text ended="" seen
  shift 3
  : >"$work/clicks"
  sleep 1
  while [[ -z "$ended" ]] || (($(date +%s%3N) - ended < after * 1000)); do
    if [[ -z "$ended" ]]; then
      seen=0
      for text in "$@"; do seen=$((seen + $(lines_with "$text"))); done
      ((seen > 0)) && ended=$(date +%s%3N)
    fi
    (($(date +%s%3N) - stamp > limit * 1000)) && fail "$what did not end within $limit s"
    click_file_menu
    sleep 1
  done
}

dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Select Board File \(EMN\)$' 2>/dev/null | head -1); [[ -n "$dialog" ]]; }

# Resident memory (kB) of a process and all its descendants.
tree_rss() {
  local total=0 child p
  local queue=("$1")
  while ((${#queue[@]})); do
    p=${queue[0]}
    queue=("${queue[@]:1}")
    total=$((total + $(awk '/^VmRSS/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)))
    for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do queue+=("$child"); done
  done
  echo "$total"
}
# Samples tree_rss of $1 every $4 seconds (0.1 by default) until it ends or $2 appears;
# writes the peak to $3.
sample_peak() {
  local peak=0 now
  while kill -0 "$1" 2>/dev/null && [[ ! -e "$2" ]]; do
    now=$(tree_rss "$1")
    ((now > peak)) && peak=$now
    echo "$peak" >"$3"
    sleep "${4:-0.1}"
  done
}
