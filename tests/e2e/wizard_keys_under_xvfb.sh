#!/usr/bin/env bash
# The photobooth setup wizard driven by keys on a real X display (Xvfb), without a window
# manager or with openbox: opened from the File menu, Return on each of its three steps walks
# on and on the last one finishes as Finish does: the booth folder with its screens and
# settings is made and the "All done" box shows; the wizard keeps one size on every step.
# Usage: <tavorin> <none|openbox> [screenshot folder]
set -uo pipefail
program=$1
wm=${2:-none}
shots=${3:-}
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool import
[[ "$wm" != none ]] && need_tools "$wm"
make_root tavorin-wizard

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
shot() { [[ -n "$SHOTS" ]] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1" 2>/dev/null; }
size() { xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry/ {print $2}'; }
start_wm
TAVORIN_TRACE=1 "$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
main=$(wait_for_window "Tavorin - Connected") || fail "no connected main window"
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null
# File menu, from its last entry (Exit) one up: "Photobooth Setup Wizard...".
wizard=""
for _ in $(seq 1 5); do
  xdotool key alt+f
  sleep 0.5
  xdotool key Up Up Return
  wizard=$(wait_for_window "^Photobooth Setup Wizard$" 5) && break
  xdotool key Escape Escape
done
[[ -n "$wizard" ]] || fail "the File menu opened no wizard"
sleep 0.5
first=$(size "$wizard")
for step in 1 2 3; do
  shot "wizard-$WM-step-$step.png"
  [[ "$(size "$wizard")" == "$first" ]] || fail "step $step is $(size "$wizard"), step 1 was $first"
  xdotool key Return
  sleep 0.5
done
box=$(wait_for_window "^Tavorin$" 60) || fail "no box after Return on the last step"
shot "wizard-$WM-all-done.png"
folder="$HOME/Documents/PhotoboothImages/PhotoBooth"
for file in settings.xml ready.jpg 1.jpg processing.jpg; do
  [[ -s "$folder/$file" ]] || fail "the wizard left no $file in $folder"
done
grep -q "MessageBox: Tavorin: All done" "$ROOT/program.log" || fail "the box is not the \"All done\" box"
echo "Return on every step: the booth folder and the box"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
wait_window_gone "^Tavorin$" 50 || fail "Return did not answer the box"
end_cleanly
[[ -n "$wmpid" ]] && kill $wmpid
echo done
INNER
)
export WM="$wm" SHOTS="$shots"
run_on_xvfb "$inner" 200 1366x768x24
