#!/usr/bin/env bash
# A camera the program does not control (the PTP/IP test camera as another make, run through
# with_test_camera.sh) on a real X display (Xvfb): F8 asks to reconnect, and the "Unable to
# connect to camera" box that follows the failed attempt repeats why, as the status bar says it.
# Usage: TEST_CAMERA_OPTIONS="--model Nikon" with_test_camera.sh 0 0 <this> <tavorin>
set -uo pipefail
program=$1
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool
make_root tavorin-unable

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
TAVORIN_TRACE=1 "$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
main=$(wait_for_window "Tavorin - Not connected" 60) || fail "no main window without a camera"
for _ in $(seq 1 100); do grep -q "remote-controls Canon PowerShot compact cameras only" "$ROOT/program.log" && break; sleep 0.1; done
grep -q "remote-controls Canon PowerShot compact cameras only" "$ROOT/program.log" || fail "the other make was not named"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key F8
question=$(wait_for_window "^Tavorin$" 20) || fail "F8 asked nothing"
xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question" 2>/dev/null
xdotool key Return
for _ in $(seq 1 300); do grep -q "MessageBox: Tavorin: Unable to connect to camera" "$ROOT/program.log" && break; sleep 0.1; done
box=$(grep -A3 "MessageBox: Tavorin: Unable to connect to camera" "$ROOT/program.log")
[[ -n "$box" ]] || fail "no \"Unable to connect to camera\" box"
echo "$box"
[[ "$box" == *"remote-controls Canon PowerShot compact cameras only"* ]] || fail "the box does not say why"
end_cleanly
echo done
INNER
)
run_on_xvfb "$inner" 200 1366x768x24
