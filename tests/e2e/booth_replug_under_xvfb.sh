#!/usr/bin/env bash
# Nothing of the desktop over the kiosk: the booth at its ready screen on a real X display (Xvfb),
# without a window manager or with openbox, the camera (the PTP/IP test camera, run through
# with_test_camera.sh) unplugged and plugged back. All the while, every 50 ms, no window but the
# booth's own may stand over the booth on the screen (the connection window works off it); the
# booth shows its camera screen and is back at ready by itself.
# Usage: with_test_camera.sh 0 0 <this> <tavorin> <none|openbox> [screenshot folder]
set -uo pipefail
program=$1
wm=${2:-none}
shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_lib.sh"
need_tools xvfb-run xdotool python3 convert import
[[ "$wm" != none ]] && need_tools "$wm"
[[ -n "${TEST_CAMERA_CONTROL:-}" ]] || { echo "run through with_test_camera.sh"; exit 1; }
make_root tavorin-replug
mkdir -p "$root/booth"
for name in ready taking processing camera_not_connected 1 2 3 4; do
  convert -size 1366x768 xc:#203060 -fill white -pointsize 72 -gravity center -annotate 0 "$name" \
    "$root/booth/$name.jpg" || { echo "cannot make the screen pictures"; exit 1; }
done

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
shot() { [[ -n "$SHOTS" ]] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1" 2>/dev/null; }
camera() {
  local reply=""
  exec 3<>"/dev/tcp/127.0.0.1/$TEST_CAMERA_CONTROL" || return 1
  echo "$1" >&3
  read -r -t 10 reply <&3
  exec 3>&-
  [[ "$reply" == ok ]]
}
start_wm
first_start
put_settings "$ROOT/booth" <<'PY' || fail "cannot set the settings"
put('StartPhotoboothOnConnect', 1); put('PhotoboothImageDir', sys.argv[2]); put('AutoReconnect', 0)
put('PhotoboothEnableLiveView', 0)
PY
"$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
booth=$(wait_for_window "Morvane Systems Photobooth" 60) || fail "no booth window within 60 s"
wait_booth_screen "/ready.jpg$" 600 || fail "the booth did not reach its ready screen: $(booth_screen)"
sleep 1
coproc WATCH { python3 "$HERE/desktop_watch.py" "^Morvane Systems Photobooth" "^Photobooth Countdown Overlay Window$" 2>&1; }
watch_out=${WATCH[0]}
watch_in=${WATCH[1]}
for round in 1 2; do
  camera unplug || fail "the test camera did not unplug"
  wait_booth_screen "/camera_not_connected.jpg$" 600 || fail "round $round: no camera screen after the unplug: $(booth_screen)"
  shot "replug-$WM-unplugged.png"
  camera plug || fail "the test camera did not plug"
  wait_booth_screen "/ready.jpg$" 1200 || fail "round $round: the booth is not back at ready: $(booth_screen)"
  echo "round $round: camera screen, then ready"
done
sleep 1
shot "replug-$WM-back.png"
exec {watch_in}>&-
watched=$(cat <&"$watch_out")
echo "$watched"
[[ "$watched" == *"looked "*", 0 windows over it"* ]] || fail "windows over the booth: $watched"
grep -q "MessageBox:" "$ROOT/program.log" && fail "a box during the replug"
end_cleanly
[[ -n "$wmpid" ]] && kill $wmpid
echo done
INNER
)
export CUPS_SERVER="$root/no-cups-server" WM="$wm" SHOTS="$shots" HERE="$here" TAVORIN_TRACE=1
run_on_xvfb "$inner" 300 1366x768x24
