#!/usr/bin/env bash
# A second start of tavorin for the same user, as from the menu entry, on a real X display with
# openbox: the running window, covered by another window and then minimised, comes to the front
# and is active; the second start exits with 0 and one line on standard error; one program and
# one main window are left. Another user (another runtime folder and settings file) gets a
# program of its own. Usage: <tavorin>
set -uo pipefail
program=$1
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool xprop xmessage openbox
make_root tavorin-second-start

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
openbox >"$ROOT/wm.log" 2>&1 &
wmpid=$!
sleep 1
active() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# 0x\([0-9a-f]*\).*/\1/p'; }
is_active() { [[ "$(printf '%d' "0x$(active)")" == "$1" ]]; }
wait_active() { for _ in $(seq 1 300); do is_active "$1" && return 0; sleep 0.1; done; return 1; }
second_start() {
  timeout 60 "$PROGRAM" >"$ROOT/second.out" 2>"$ROOT/second.err"
  second=$?
  [[ $second -eq 0 ]] || fail "the second start ended with $second: $(cat "$ROOT/second.err")"
  [[ ! -s "$ROOT/second.out" ]] || fail "the second start wrote to standard output: $(cat "$ROOT/second.out")"
  [[ $(wc -l <"$ROOT/second.err") -eq 1 ]] || fail "the second start said, on standard error: $(cat "$ROOT/second.err")"
  grep -q "already running" "$ROOT/second.err" || fail "the second start said: $(cat "$ROOT/second.err")"
}

"$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
window=$(wait_for_window "Tavorin - Connected") || fail "no connected main window"
xmessage -name cover -geometry 1200x900+0+0 "covering" &
cover=$!
for _ in $(seq 1 100); do is_active "$window" || break; sleep 0.1; done
is_active "$window" && fail "the covering window did not take the activation"

second_start
wait_active "$window" || fail "the covered window was not brought to the front (active: $(active))"
kill $cover

xdotool windowminimize "$window"
for _ in $(seq 1 100); do [[ -z "$(xdotool search --onlyvisible --name 'Tavorin - Connected')" ]] && break; sleep 0.1; done
second_start
wait_for_window "Tavorin - Connected" 30 >/dev/null || fail "the minimised window did not come back"
wait_active "$window" || fail "the restored window is not active (active: $(active))"

[[ $(xdotool search --name "^Tavorin - " | wc -l) -eq 1 ]] || fail "more than one main window"
kill -0 $pid || fail "the first program is gone"
# The programs of this walk's session (others may run on the machine).
ours=0
for each in $(pgrep -x "$(basename "$PROGRAM" | cut -c1-15)"); do
  tr '\0' '\n' <"/proc/$each/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$ROOT/run" && ours=$((ours + 1))
done
[[ $ours -eq 1 ]] || fail "$ours programs run for the session"

# Another user on the same display: a program of its own.
mkdir -p "$ROOT/other/run" "$ROOT/other/config"
chmod 700 "$ROOT/other/run"
XDG_RUNTIME_DIR="$ROOT/other/run" TAVORIN_REGISTRY="$ROOT/other/config/registry.sqlite3" \
  "$PROGRAM" >"$ROOT/other.log" 2>&1 &
other=$!
for _ in $(seq 1 600); do [[ $(xdotool search --name "^Tavorin - " | wc -l) -eq 2 ]] && break; sleep 0.1; done
[[ $(xdotool search --name "^Tavorin - " | wc -l) -eq 2 ]] || { cat "$ROOT/other.log"; fail "another user's program did not open its window"; }
kill -TERM $other; wait $other
end_cleanly
kill $wmpid
INNER
)
run_on_xvfb "$inner" 240
