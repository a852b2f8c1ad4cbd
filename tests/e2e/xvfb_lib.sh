# The walks run the simulated camera unless a test names another.
export TAVORIN_CAMERA_SIM=${TAVORIN_CAMERA_SIM-default}

# Shared by the Xvfb walks. Windows come and go while the program starts (menus, tool tips,
# message boxes), and `xdotool search --sync` gives up with an X error when one vanishes
# mid-search: ask again until the window shows or the time runs out.
# Usage: window=$(wait_for_window "title pattern" [seconds])
wait_for_window() {
  local pattern=$1 seconds=${2:-60} found=""
  for _ in $(seq 1 $((seconds * 10))); do
    found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# --- The walk's own side, before the display: -------------------------------------------------

# Skips the walk (exit 77) unless every tool named is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# A fresh folder for the walk in $root, with the program's home, runtime and config folders;
# removed at the end unless KEEP_E2E is set (for a look after a failure).
# Usage: make_root name-prefix
make_root() {
  root=$(mktemp -d "/tmp/$1-XXXXXX")
  [[ -n "${KEEP_E2E:-}" ]] || trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/home" "$root/run" "$root/config"
  chmod 700 "$root/run"
}

# Runs the inner script on a fresh Xvfb display, the program ($program) in the walk's folder.
# Anything else the inner script needs is exported before.
# Usage: run_on_xvfb "$inner" seconds [screen geometry]
run_on_xvfb() {
  export XVFB_LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
  export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/config"
  export TAVORIN_REGISTRY="$root/config/registry.sqlite3" QT_QPA_PLATFORM=xcb PROGRAM="$program"
  export ROOT="$root" ASAN_OPTIONS=detect_leaks=0
  # Each walk holds a lock on its display number for as long as it (or anything it started)
  # runs, and takes numbers clear of those `xvfb-run -a` (99 up) and `Xvfb -displayfd` (0 up)
  # pick: servers choosing numbers by different rules at the same moment could take one
  # number, and a walk then lost its display in mid-walk.
  local n="" fd code
  for n in $(seq 200 999); do
    [[ -e "/tmp/.X$n-lock" ]] && continue
    exec {fd}>"/tmp/.tavorin-xvfb-$n.lock" || continue
    flock -n "$fd" && [[ ! -e "/tmp/.X$n-lock" ]] && break
    exec {fd}>&-
    n=""
  done
  [[ -n "$n" ]] || { echo "no free X display number"; return 1; }
  # -noreset: a server resets whenever its last client leaves (each short xdotool call), and a
  # program connecting in that moment is refused.
  timeout "$2" xvfb-run -n "$n" -e "$root/xvfb.log" -s "-screen 0 ${3:-1280x1024x24} -noreset" bash -c "$1"
  code=$?
  exec {fd}>&-
  return $code
}

# --- The inner script's side, on the display: -------------------------------------------------

# Starts the window manager $WM names (none: none) and keeps its process in $wmpid.
start_wm() {
  wmpid=""
  [[ "${WM:-none}" == none ]] && return 0
  "$WM" >"$ROOT/wm.log" 2>&1 &
  wmpid=$!
  # Windows mapped before the manager took the screen may be stacked anew when it does: the
  # program starts only once the manager announces itself on the root window (a busy machine
  # can take seconds to start it).
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  sleep 0.3
}

# Waits until no visible window's name matches the pattern; false when one still does.
# Usage: wait_window_gone "title pattern" [tenths of a second, 100 by default]
wait_window_gone() {
  for _ in $(seq 1 "${2:-100}"); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# The booth window's title, which names its screen; the booth window is $booth.
booth_screen() { xdotool getwindowname "$booth" 2>/dev/null; }

# Waits until the booth window's title matches the pattern.
# Usage: wait_booth_screen "/ready.jpg$" [tenths of a second, 300 by default]
wait_booth_screen() {
  for _ in $(seq 1 "${2:-300}"); do
    [[ "$(booth_screen)" =~ $1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Ends the walk: the message, the program's log, the program (and a window manager) killed.
fail() {
  echo "$1"
  cat "$ROOT/program.log"
  # A display that went away shows in the server's own words.
  [[ -s "$ROOT/xvfb.log" ]] && { echo "--- Xvfb:"; grep -v -e "keysym" -e "xkbcomp" -e "^>" "$ROOT/xvfb.log" | tail -5; }
  [[ -n "${pid:-}" ]] && kill -9 $pid 2>/dev/null
  [[ -n "${wmpid:-}" ]] && kill $wmpid 2>/dev/null
  exit 1
}

# A first start writes every setting; the walk then changes the ones it needs.
# Usage: first_start [seconds to stay up once connected]
first_start() {
  "$PROGRAM" >"$ROOT/program.log" 2>&1 &
  pid=$!
  wait_for_window "Tavorin - Connected" >/dev/null || fail "no connected main window"
  [[ -n "${1:-}" ]] && sleep "$1"
  kill -TERM $pid; wait $pid
}

# Changes settings a first start wrote. The Python lines on stdin call put(name, value), a
# number or a text; sys.argv[2:] are the arguments given.
# Usage: put_settings [argument...] <<'PY' ... PY
put_settings() {
  python3 -c "import sqlite3, struct, sys
db = sqlite3.connect(sys.argv[1])
def put(name, value):
    data = struct.pack('<I', value) if isinstance(value, int) else value.encode() + b'\0'
    n = db.execute('update vals set data=? where name=?', (data, name.encode())).rowcount
    assert n >= 1, name
$(cat)
db.commit()" "$TAVORIN_REGISTRY" "$@"
}

# Runs the command every `every` tenths of a second until a photo is saved in ~/Pictures/Tavorin, for at
# most `tenths` tenths; prints the photo's path.
# Usage: photo=$(photo_after tenths every command...)
photo_after() {
  local tenths=$1 every=$2 photo="" i
  shift 2
  for i in $(seq 1 "$tenths"); do
    (( i % every == 1 )) && "$@" >/dev/null
    photo=$(find "$HOME/Pictures/Tavorin" -name '*.JPG' 2>/dev/null | head -1)
    [[ -n "$photo" ]] && { echo "$photo"; return 0; }
    sleep 0.1
  done
  return 1
}

# Clicks into the main window's Comment box, found as the pixels a key of the digit row changes
# when typed with the focus in the form but out of the box (the digit lands in the box).
# Usage: click_comment_box [key, 8 by default]
click_comment_box() {
  local key=${1:-8} box="" w h x y
  xdotool key Tab
  for _ in $(seq 1 10); do
    import -window root "$ROOT/before.png"
    xdotool key "$key"
    sleep 0.5
    import -window root "$ROOT/after.png"
    box=$(convert "$ROOT/before.png" "$ROOT/after.png" -compose difference -composite -threshold 0 -trim \
          -format '%w %h %X %Y' info: 2>/dev/null)
    read -r w h x y <<<"$box"
    (( w > 1 && w < 400 && h > 1 && h < 100 )) && break
    box=""
  done
  [[ -n "$box" ]] || fail "the digit row's $key typed out of the Comment box did not show in it"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}

# SIGTERM to the program, which must end with 0.
# Usage: end_cleanly [what to call the end in the failure message]
end_cleanly() {
  kill -TERM $pid
  wait $pid
  local code=$?
  [[ $code -eq 0 ]] || fail "${1:-SIGTERM ended the program} with $code"
}
