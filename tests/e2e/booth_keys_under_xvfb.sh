#!/usr/bin/env bash
# A booth serves guest after guest from the keyboard and from the touch screen, on a real X
# display (Xvfb) without a window manager or with openbox: five sessions in a row started with
# F4, five started with a click on Start, the keyboard never given back to the booth by hand
# in between; then F4 still starts a session, Ctrl+R reprints, and Esc leaves the booth. With
# the on-screen keyboard before each session, the keyboard dialog takes the keys (text and
# Return, or Esc) and the booth has them again once it is answered, also for the guests after
# the first (the countdown overlay up since the first countdown): the X focus is the booth's,
# and Esc in the countdown that follows ends the booth.
# Usage: <tavorin> <none|openbox> [screenshot folder]
set -uo pipefail
program=$1
wm=${2:-none}
shots=${3:-}
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool xprop python3 convert import
[[ "$wm" != none ]] && need_tools "$wm"
make_root tavorin-booth-keys
mkdir -p "$root/booth"
python3 - "$root/booth" <<'PY' || { echo "cannot make the screen pictures"; exit 1; }
import subprocess, sys
folder = sys.argv[1]
def picture(name, extra=()):
    subprocess.run(["convert", "-size", "1366x768", "xc:#203060", *extra, "-fill", "white", "-pointsize", "72",
                    "-gravity", "center", "-annotate", "0", name, folder + "/" + name + ".jpg"], check=True)
picture("ready", ["-fill", "#c04020", "-draw", "rectangle 60,500 400,700"])
for name in ["taking", "processing", "reprinting", "1"]:
    picture(name)
PY

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
shot() { [[ -n "$SHOTS" ]] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1" 2>/dev/null; }
start_wm
first_start
put_settings "$ROOT/booth" <<'PY' || fail "cannot set the settings"
put('StartPhotoboothOnConnect', 1); put('PhotoboothImageDir', sys.argv[2])
put('NumberOfPhotoboothImages', 1); put('PhotoboothFirstInterval', 1); put('PhotoboothInterval', 1)
put('PhotoboothPreviewTime', 0); put('PhotoboothMinProcessingDuration', 0); put('PhotoboothGifCreate', 0)
put('PhotoboothSaveJpegCopyOfPrints', 2); put('PhotoboothEnableLiveView', 0)
put('PhotoboothUseMouseToTrigger', 5)
for field, value in (("Action", 1), ("Left", 60), ("Top", 500), ("Right", 400), ("Bottom", 700)):
    put("PhotoboothTouchscreenButtons1%s" % field, value)
PY
"$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
booth=$(wait_for_window "Morvane Systems Photobooth" 60) || fail "no booth window within 60 s"
wait_booth_screen "/ready.jpg$" || fail "the booth did not reach its ready screen: $(booth_screen)"
sleep 1
# One session: the start, its countdown screen, then the ready screen again.
session() {
  local how=$1 n=$2 started=""
  for _ in $(seq 1 3); do
    if [[ "$how" == key ]]; then xdotool key F4; else xdotool mousemove 200 600 click 1; fi
    wait_booth_screen "/(1|taking|processing)\.jpg$" 50 && { started=1; break; }
  done
  [[ -n "$started" ]] || { shot "booth-keys-$WM-stuck.png"; fail "$how session $n did not start: $(booth_screen), focus on $(xdotool getwindowfocus getwindowname 2>&1)"; }
  wait_booth_screen "/ready.jpg$" 600 || fail "$how session $n did not end at the ready screen: $(booth_screen)"
  echo "$how session $n: started and back at ready"
}
for n in 1 2 3 4 5; do session key $n; done
for n in 1 2 3 4 5; do session click $n; done
shot "booth-keys-$WM-after-ten.png"
session key 6
# A reprint with nothing to print shows its screen only for a moment: the title's changes are
# watched as the X server announces them, not polled.
xprop -id "$booth" -spy _NET_WM_NAME WM_NAME >"$ROOT/titles.log" 2>&1 &
spy=$!
sleep 0.5
xdotool key ctrl+r
for _ in $(seq 1 100); do grep -qE "/(reprinting|processing)\.jpg\"" "$ROOT/titles.log" && break; sleep 0.1; done
kill $spy 2>/dev/null
grep -qE "/(reprinting|processing)\.jpg\"" "$ROOT/titles.log" || fail "Ctrl+R reprinted nothing: $(booth_screen)"
wait_booth_screen "/ready.jpg$" 600 || fail "the reprint did not end at the ready screen: $(booth_screen)"
echo "Ctrl+R: reprinted"
xdotool key Escape
wait_window_gone "Morvane Systems Photobooth" || fail "Esc did not leave the booth"
xdotool search --onlyvisible --name "Photobooth Countdown Overlay Window" >/dev/null 2>&1 && fail "the overlay outlived the booth"
echo "Esc: left the booth"
end_cleanly

# The on-screen keyboard before each session takes the keys while it is up; once it is
# answered the booth has them again. The first countdown is long (30 s): a key in it that the
# booth did not get leaves the session waiting for its end.
put_settings <<'PY' || fail "cannot set the settings"
put('PhotoboothKeyboard', 1); put('PhotoboothFirstInterval', 30)
PY
# Shows the keyboard with F4 and answers it: text and Return, or Esc. Then the countdown.
keyboard_session() {
  local n=$1 answer=$2 keyboard=""
  for _ in $(seq 1 3); do
    xdotool key F4
    keyboard=$(wait_for_window "Morvane Systems Photobooth - keyboard" 5) && break
  done
  [[ -n "$keyboard" ]] || fail "F4 showed no keyboard before session $n: $(booth_screen)"
  for _ in $(seq 1 50); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$keyboard" ]] && break
    sleep 0.1
  done
  [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$keyboard" ]] || fail "the keyboard did not take the keys"
  if [[ "$answer" == Escape ]]; then xdotool key Escape; else xdotool type "guest$n@example.com"; xdotool key Return; fi
  wait_window_gone "Morvane Systems Photobooth - keyboard" || fail "the keyboard of session $n did not go"
  wait_booth_screen "/1\.jpg$" 100 || fail "keyboard session $n did not start its countdown: $(booth_screen)"
  # The keys are the booth's again (the window system may take a moment to say so).
  for _ in $(seq 1 50); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$booth" ]] && return 0
    sleep 0.1
  done
  shot "booth-keys-$WM-after-keyboard.png"
  fail "after the keyboard of session $n ($answer) the booth did not have the keys: focus on $(xdotool getwindowfocus getwindowname 2>&1)"
}
# Per way of leaving the keyboard, a start of the program: three guests (the later ones with
# the countdown overlay up since the first countdown) skip the long countdown with Space; the
# fourth ends the booth with Esc during the countdown.
for answer in Return Escape; do
  "$PROGRAM" >"$ROOT/program.log" 2>&1 &
  pid=$!
  booth=$(wait_for_window "Morvane Systems Photobooth" 60) || fail "no booth window within 60 s"
  wait_booth_screen "/ready.jpg$" || fail "the booth did not reach its ready screen: $(booth_screen)"
  sleep 1
  for n in 1 2 3; do
    keyboard_session $n "$answer"
    xdotool key space
    wait_booth_screen "/ready.jpg$" 600 || fail "keyboard session $n ($answer) did not end at the ready screen: $(booth_screen)"
    echo "keyboard session $n ($answer): started, keys with the booth, back at ready"
  done
  keyboard_session 4 "$answer"
  xdotool key Escape
  wait_window_gone "Morvane Systems Photobooth" 100 || {
    shot "booth-keys-$WM-countdown-escape.png"
    fail "Esc in the countdown after the keyboard ($answer) did not end the booth: $(booth_screen), focus on $(xdotool getwindowfocus getwindowname 2>&1)"
  }
  echo "keyboard session 4 ($answer): Esc in the countdown ended the booth"
  end_cleanly
done
[[ -n "$wmpid" ]] && kill $wmpid
echo done
INNER
)
export CUPS_SERVER="$root/no-cups-server" WM="$wm" SHOTS="$shots"
run_on_xvfb "$inner" 400 1366x768x24
