#!/usr/bin/env bash
# libgphoto2's own command-line client is the referee of the PTP/IP test camera: what the camera
# answers must be a PowerShot to libgphoto2's PTP driver, not only to our code. Without a card:
# summary, configuration, settings and the modes that make Tv and Av writable, capture, preview,
# the camera's events and its button. With a card: the photo stays on it and is listed, fetched
# and deleted; a refused GetStorageInfo leaves the card listed; a 30 MB photo comes whole. A
# second client while one holds the camera, and cameras of other makes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
photos="$here/../fixtures/camera/photos"
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
log=
fail() { echo "FAIL: $*"; [ -n "$log" ] && { echo "--- camera log"; cat "$log"; }; exit 1; }

# Starts a camera with the given options; sets port, control and log.
start_camera() {
  log="$work/camera$((${#pids[@]} + 1)).log"
  python3 "$here/ptpip_test_camera.py" --port 0 --control-port 0 --photos "$photos" "$@" </dev/null >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do grep -q '^listening' "$log" && break; sleep 0.1; done
  port=$(awk '/^listening/ {print $2}' "$log")
  control=$(awk '/^listening/ {print $3}' "$log")
  [ -n "$port" ] || fail "the test camera did not start"
}
# One control line; prints the camera's answer.
camera() {
  local answer
  exec 3<>"/dev/tcp/127.0.0.1/$control"
  echo "$1" >&3
  read -r answer <&3
  exec 3<&-
  echo "$answer"
}
logged() { grep -qx -- "$1" "$log"; }
wait_logged() { for _ in $(seq 300); do logged "$1" && return 0; sleep 0.1; done; return 1; }

# libgphoto2 keeps its settings under HOME; the event line is on the camera's own port.
export HOME="$work" LANG=C
gp() { timeout 120 gphoto2 --port "ptpip:127.0.0.1:$port:$port" "$@"; }
# A run with its debug log, debug-NAME.txt: libgphoto2 must never meet an event it cannot read
# or a broken exchange.
gpd() { local name=$1; shift; gp --debug --debug-logfile="$work/debug-$name.txt" "$@"; }
check_debug_logs() {
  local bad
  bad=$(cat "$work"/debug-*.txt | grep -E 'Unknown canon event|please report|unknown/unhandled event type|Unexpected ptp response|returned data is too much|response type [0-9]+ packet|got reply type|PTP I/O Error|PTP Timeout' | head -5 || true)
  [ -z "$bad" ] || fail "libgphoto2 logged: $bad"
}

# --- A PowerShot without a card.
start_camera
gpd summary --summary >"$work/summary.txt" 2>&1 || fail "summary: $(cat "$work/summary.txt")"
grep -q '^Model: Canon PowerShot Test Camera' "$work/summary.txt" || fail "summary names no model"
grep -q '^Vendor Extension ID: 0xb' "$work/summary.txt" || fail "not a Canon vendor extension"
grep -q '^store_' "$work/summary.txt" && fail "a card-less camera lists a storage"
# Outside remote mode a PowerShot lists its base properties only.
grep -q 'Battery Mode(0xd003)' "$work/summary.txt" || fail "summary lacks the battery"
grep -q 'ISO Speed(0xd01c)' "$work/summary.txt" && fail "ISO listed outside remote mode"
gpd remote --set-config capture=on --summary >"$work/remote.txt" 2>&1 || fail "remote summary: $(cat "$work/remote.txt")"
for line in 'ISO Speed(0xd01c):(readwrite) (type=0x4) Enumeration \[0,72,80,88,96,104\]' \
            'Shooting Mode(0xd00c):(readwrite) (type=0x2) Enumeration \[1,2,3,4\] value: P (1)' \
            'Shutter Speed(0xd01e):(read only) (type=0x4) Enumeration \[\] value: 112' \
            'Aperture(0xd01d):(read only) (type=0x4) Enumeration \[\] value: 40' \
            'Zoom(0xd02a):(readwrite) (type=0x4) Range \[0 - 19, step 1\]' \
            'Capture Transfer Mode(0xd029)' 'Flash Mode(0xd00a)' 'Photo Effect(0xd040)' \
            "Camera Model(0xd032):(read only) (type=0xffff) 'Canon PowerShot Test Camera'"; do
  grep -q "$line" "$work/remote.txt" || fail "remote summary lacks: $line"
done
logged 'set 0xd045 0x7' || fail "libgphoto2 did not set the event mode of its PowerShot capture"

gp --set-config capture=on --list-config >"$work/config.txt" 2>&1 || fail "list-config"
for name in iso shutterspeed aperture whitebalance shootingmode exposurecompensation flashmode \
            imagesize imagequality zoom meteringmode afdistance focusingpoint photoeffect; do
  grep -q "/$name\$" "$work/config.txt" || fail "configuration lacks $name"
done

gp --set-config capture=on --set-config iso=400 >"$work/set.txt" 2>&1 || fail "set-config: $(cat "$work/set.txt")"
logged 'set 0xd01c 0x58' || fail "the camera did not see ISO 400"
gp --set-config capture=on --get-config iso | grep -q '^Current: 400$' || fail "ISO does not read back as 400"

# Tv is read-only in P: libgphoto2 refuses to send it. In M both Tv and Av are writable.
gp --set-config capture=on --set-config shutterspeed=1/250 >"$work/tv.txt" 2>&1 && fail "Tv set in P"
grep -q 'read.only' "$work/tv.txt" || fail "Tv in P is not refused as read-only: $(cat "$work/tv.txt")"
grep -q '^set 0xd01e' "$log" && fail "a read-only Tv reached the camera"
gp --set-config capture=on --set-config shootingmode=Manual >/dev/null 2>&1 || fail "shooting mode M"
logged 'set 0xd00c 0x4' || fail "the camera did not see mode M"
gp --set-config capture=on --set-config shutterspeed=1/250 >/dev/null 2>&1 || fail "Tv in M"
logged 'set 0xd01e 0x78' || fail "the camera did not see Tv 1/250"
gp --set-config capture=on --set-config aperture=5.6 >/dev/null 2>&1 || fail "Av in M"
logged 'set 0xd01d 0x30' || fail "the camera did not see f/5.6"
gp --set-config capture=on --set-config shootingmode=TV >/dev/null 2>&1 || fail "shooting mode Tv"
gp --set-config capture=on --get-config aperture | grep -q '^Readonly: 1$' || fail "Av writable in Tv"

(cd "$work" && gpd capture --capture-image-and-download --filename "$work/shot.jpg") >"$work/capture.txt" 2>&1 \
  || fail "capture: $(cat "$work/capture.txt")"
cmp -s "$work/shot.jpg" "$photos/IMG_0001.JPG" || fail "the downloaded photo is not the camera's"
logged 'set 0xd029 0x3' || fail "libgphoto2 did not choose the camera's memory without a card"
grep -q '^kept' "$log" && fail "a card-less camera kept a photo"

(cd "$work" && gpd preview --capture-preview --filename "$work/preview.jpg") >"$work/preview.txt" 2>&1 \
  || fail "preview: $(cat "$work/preview.txt")"
ls "$work"/*preview.jpg >/dev/null 2>&1 || fail "no preview frame saved"

# The camera's events as libgphoto2 reads them (outside remote mode, where libgphoto2 does not
# drain the queue while it starts its capture mode).
sessions=$(grep -c '^session open' "$log")
gpd events --wait-event=8s >"$work/events.txt" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ "$(grep -c '^session open' "$log")" -gt "$sessions" ] && break; sleep 0.1; done
for line in 'dial d003 2' 'event c00c' 'event c00e' 'rotate 90' 'door open' 'mode 3'; do
  [ "$(camera "$line")" = ok ] || fail "control $line"
done
wait "${pids[-1]}" || fail "wait-event: $(cat "$work/events.txt")"
for seen in 'PTP Property d003 changed, "Battery Mode" to "2"' 'PTP Event c00c' 'PTP Event c00e' \
            'PTP Event c00d, Param1 00000001' 'PTP Event c001'; do
  grep -qF "$seen" "$work/events.txt" || fail "wait-event did not report: $seen ($(cat "$work/events.txt"))"
done
# The mode dial outside remote mode changes an unlisted property: no event.
grep -q 'd00c' "$work/events.txt" && fail "an unlisted property was announced"

# The camera's own button: libgphoto2 takes the shot itself and downloads it. A press that
# comes while libgphoto2 still starts its capture mode is drained with the mode event, as on a
# real camera: press again until a photo is taken.
fetched=$(grep -c '^fetched' "$log")
(cd "$work" && gpd button --set-config capture=on --wait-event-and-download=25s --filename "$work/button.jpg") \
  >"$work/button.txt" 2>&1 &
pids+=($!)
wait_logged 'release control on' || fail "no remote mode for the button"
for _ in $(seq 10); do
  sleep 2
  [ "$(grep -c '^fetched' "$log")" -gt "$fetched" ] && break
  [ "$(camera press)" = ok ] || fail "press"
done
wait "${pids[-1]}" || fail "wait-event-and-download: $(cat "$work/button.txt")"
[ -s "$work/button.jpg" ] || fail "the button's photo was not downloaded: $(cat "$work/button.txt")"
check_debug_logs

# --- A PowerShot with a card.
start_camera --card
gp --summary >"$work/card.txt" 2>&1 || fail "card summary: $(cat "$work/card.txt")"
grep -q '^store_00010001:' "$work/card.txt" || fail "the card is not listed"
grep -q 'Removable RAM (memory card)' "$work/card.txt" || fail "the card is not a memory card"
(cd "$work" && gpd card1 --capture-image-and-download --keep --filename "$work/card1.jpg") >/dev/null 2>&1 || fail "card capture"
(cd "$work" && gpd card2 --capture-image-and-download --keep --filename "$work/card2.jpg") >/dev/null 2>&1 || fail "card capture 2"
logged 'set 0xd029 0xd' || fail "libgphoto2 did not choose the card"
logged 'kept 0x1001 /DCIM/100CANON/IMG_0001.JPG' || fail "the photo did not stay on the card"
gpd files --list-files >"$work/files.txt" 2>&1 || fail "list-files: $(cat "$work/files.txt")"
grep -q "There are 2 files in folder '/store_00010001/DCIM/100CANON'" "$work/files.txt" || fail "files: $(cat "$work/files.txt")"
grep -q 'IMG_0002.JPG' "$work/files.txt" || fail "the second photo is not listed"
gpd get --get-file 2 --folder /store_00010001/DCIM/100CANON --filename "$work/got.jpg" >/dev/null 2>&1 || fail "get-file"
cmp -s "$work/got.jpg" "$photos/IMG_0002.JPG" || fail "the card's photo is not the camera's"
gpd delete --delete-file 1 --folder /store_00010001/DCIM/100CANON >/dev/null 2>&1 || fail "delete-file"
logged 'deleted 0x1001' || fail "the camera did not delete the photo"
[ "$(camera card)" = "card 1 /DCIM/100CANON/IMG_0002.JPG" ] || fail "card after delete: $(camera card)"
# A camera that refuses GetStorageInfo still lists its card and its files.
[ "$(camera 'fault refuse 1005')" = ok ] || fail "fault control"
gp --list-files >"$work/refused.txt" 2>&1 || fail "list-files with GetStorageInfo refused: $(cat "$work/refused.txt")"
grep -q 'IMG_0002.JPG' "$work/refused.txt" || fail "the card vanished with GetStorageInfo refused"
gp --storage-info >/dev/null 2>&1 && fail "GetStorageInfo was not refused"
[ "$(camera clear)" = ok ] || fail "clear"
# A 30 MB photo comes whole, in GetPartialObject pieces as libgphoto2 fetches large files.
[ "$(camera 'photo-mb 30')" = ok ] || fail "photo-mb control"
(cd "$work" && gpd big --capture-image-and-download --keep --filename "$work/big.jpg") >/dev/null 2>&1 || fail "30 MB capture"
[ "$(stat -c %s "$work/big.jpg")" -eq 30000000 ] || fail "the large photo is $(stat -c %s "$work/big.jpg") bytes"
gpd bigget --get-file 2 --folder /store_00010001/DCIM/100CANON --filename "$work/big2.jpg" >/dev/null 2>&1 || fail "30 MB get-file"
cmp -s "$work/big.jpg" "$work/big2.jpg" || fail "the large photo differs when fetched again"
grep -q 'Get partial object' "$work/debug-bigget.txt" || fail "libgphoto2 did not fetch the large photo in pieces"
check_debug_logs

# --- Held: a second client is refused while one holds the camera (PTP/IP Init Fail, busy).
gp --wait-event=20s >/dev/null 2>&1 &
holder=$!
pids+=($holder)
sessions=$(grep -c '^session open' "$log")
for _ in $(seq 300); do [ "$(grep -c '^session open' "$log")" -gt "$sessions" ] && break; sleep 0.1; done
gp --summary >/dev/null 2>&1 && fail "a second client reached a held camera"
logged 'refused busy' || fail "the camera did not refuse the second client as busy"
kill "$holder" 2>/dev/null || true

# --- Other makes: libgphoto2 takes them for what they say they are.
start_camera --model "Nikon Z 6"
gp --summary >"$work/nikon.txt" 2>&1 || fail "Nikon summary: $(cat "$work/nikon.txt")"
grep -q '^Manufacturer: Nikon Corporation' "$work/nikon.txt" || fail "not a Nikon"
grep -q '^Vendor Extension ID: 0xa' "$work/nikon.txt" || fail "no Nikon vendor extension"
grep -q 'Nikon Capture' "$work/nikon.txt" || fail "libgphoto2 does not offer Nikon capture"
start_camera --model "Canon EOS 5D Mark IV"
gp --summary >"$work/eos.txt" 2>&1 || fail "EOS summary: $(cat "$work/eos.txt")"
grep -q 'Canon EOS Capture' "$work/eos.txt" || fail "libgphoto2 does not offer EOS capture"
grep -q 'Canon Capture$' "$work/eos.txt" && fail "an EOS offers PowerShot capture"

echo "gphoto2 client: summaries, modes, settings, capture, preview, events, button, card, refused storage, 30 MB photo, held camera and other makes passed"
