#!/usr/bin/env bash
# A settings file that cannot be opened (its folder is a regular file, as when ~/.config/tavorin
# is a file): on a real X display one message box over the main window names the file and the
# reason and says changes will not be kept; the program runs on its defaults and takes a photo;
# nothing is written where the file should be. Usage: <tavorin> <tavorin-test>
set -uo pipefail
program=$1
export CLIENT=$2
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool
make_root tavorin-settings-unusable

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
echo "not a folder" >"$ROOT/config/blocked"
export TAVORIN_REGISTRY="$ROOT/config/blocked/registry.sqlite3"
TAVORIN_TRACE=1 "$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
wait_for_window "Tavorin - Connected" >/dev/null || fail "no connected main window"
box=$(wait_for_window "^Tavorin$" 30) || fail "no message box over the main window"
said=$(grep -c "^MessageBox.*The settings file" "$ROOT/program.log")
[[ $said -eq 1 ]] || fail "$said settings boxes"
grep -q "MessageBox.*The settings file.*$TAVORIN_REGISTRY.*cannot be used: .*Not a directory.*will not be kept" \
  <(tr '\n' ' ' <"$ROOT/program.log") || fail "the box does not name the file, the reason and the loss"
# The box waits for the user; the program goes on meanwhile.
for _ in $(seq 1 50); do
  reply=$("$CLIENT" -c Defaults 2>&1)
  [[ "$reply" == *"Camera is busy"* ]] || break
  sleep 0.2
done
photo=$(sed -n 's/^Success, image saved as: //p' <<<"$reply")
[[ "$photo" == "$HOME/Pictures/Tavorin/"* && -s "$photo" ]] || fail "no photo in the default folder: $reply"
xdotool windowactivate --sync "$box" key Return 2>/dev/null
end_cleanly
[[ -f "$ROOT/config/blocked" && ! -d "$ROOT/config/blocked" ]] || fail "the blocking file was replaced"
INNER
)
run_on_xvfb "$inner" 240
