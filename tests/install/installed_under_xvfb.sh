#!/usr/bin/env bash
# The installed program away from the build tree: `cmake --install` into a temporary prefix,
# tavorin started by name from the PATH in another folder on a real X display, a photo taken
# through the installed tavorin-test; its shipped files come from the prefix's share/tavorin,
# and, for a copy of the program outside any prefix, from $XDG_DATA_DIRS, else from beside it.
# The window carries the installed icon, found by the desktop entry's name in the icon theme.
# Usage: <build dir>
set -uo pipefail
build=$1
. "$(dirname "$0")/../e2e/xvfb_lib.sh"
need_tools xvfb-run xdotool xprop convert python3
make_root tavorin-installed
cmake --install "$build" --prefix "$root/prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
program=$root/prefix/bin/tavorin
mkdir -p "$root/work" "$root/alone"
cp "$program" "$root/alone/"

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
# The 48-pixel icon of the window (_NET_WM_ICON) against the installed one: the same picture.
check_icon() {
  xprop -id "$1" -notype 32c _NET_WM_ICON >"$ROOT/icon.txt" 2>&1
  convert "$2" -depth 8 rgba:"$ROOT/icon.rgba" || fail "cannot read $2"
  python3 - "$ROOT/icon.txt" "$ROOT/icon.rgba" <<'PY' || fail "the window's icon is not the installed one: $(head -c 200 "$ROOT/icon.txt")"
import sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("no icon")
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
icons, at = {}, 0
while at + 2 <= len(values):
    w, h = values[at], values[at + 1]
    icons[(w, h)] = values[at + 2:at + 2 + w * h]
    at += 2 + w * h
shown = icons.get((48, 48))
if shown is None:
    sys.exit("no 48x48 icon among %s" % sorted(icons))
installed = open(sys.argv[2], "rb").read()
diff = 0
for i, argb in enumerate(shown):
    r, g, b, a = installed[4 * i:4 * i + 4]
    diff += abs(((argb >> 24) & 255) - a) + (abs(((argb >> 16) & 255) - r) + abs(((argb >> 8) & 255) - g) + abs((argb & 255) - b)) * a // 255
sys.exit(0 if diff / (48 * 48 * 4) < 4 else "mean difference %.1f" % (diff / (48 * 48 * 4)))
PY
}
# The default photobooth folder is the shipped one, which the program names in its settings.
images_folder() {
  python3 -c "import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute('select data from vals where name=?', (b'PhotoboothImageDir',)).fetchone()
print(row[0].rstrip(b'\0').decode() if row else '(none)')" "$TAVORIN_REGISTRY"
}
cd "$ROOT/work"
XDG_DATA_DIRS="$ROOT/prefix/share:/usr/share" PATH="$ROOT/prefix/bin:$PATH" tavorin >"$ROOT/program.log" 2>&1 &
pid=$!
window=$(wait_for_window "Tavorin - Connected") || fail "the installed program did not connect to the simulated camera"
check_icon "$window" "$ROOT/prefix/share/icons/hicolor/48x48/apps/org.tavorin.Tavorin.png"
# The connection finishes a moment after the title names the camera: ask again while it is busy.
for _ in $(seq 1 50); do
  reply=$(PATH="$ROOT/prefix/bin:$PATH" tavorin-test -c Installed 2>&1) || fail "tavorin-test: $reply"
  [[ "$reply" == *"Camera is busy"* ]] || break
  sleep 0.2
done
photo=$(sed -n 's/^Success, image saved as: //p' <<<"$reply")
[[ -n "$photo" && -s "$photo" ]] || fail "tavorin-test said '$reply', and no photo is there"
end_cleanly
folder=$(images_folder)
[[ "$folder" == "$ROOT/prefix/share/tavorin/PhotoboothImages" ]] || fail "the shipped photobooth folder is $folder"

rm -f "$TAVORIN_REGISTRY"
XDG_DATA_DIRS="$ROOT/prefix/share" "$ROOT/alone/tavorin" >"$ROOT/program.log" 2>&1 &
pid=$!
wait_for_window "Tavorin - Connected" >/dev/null || fail "the program outside the prefix did not connect"
end_cleanly
folder=$(images_folder)
[[ "$folder" == "$ROOT/prefix/share/tavorin/PhotoboothImages" ]] || fail "through XDG_DATA_DIRS the photobooth folder is $folder"

# Found nowhere, the photobooth folder is the one beside the program, as named before installing.
rm -f "$TAVORIN_REGISTRY"
mkdir -p "$ROOT/empty"
XDG_DATA_DIRS="$ROOT/empty" "$ROOT/alone/tavorin" >"$ROOT/program.log" 2>&1 &
pid=$!
wait_for_window "Tavorin - Connected" >/dev/null || fail "the program without its shipped files did not connect"
end_cleanly
folder=$(images_folder)
[[ "$folder" == "$ROOT/alone/PhotoboothImages" ]] || fail "without shipped files the photobooth folder is $folder"
echo "saved $photo"
INNER
)
run_on_xvfb "$inner" 240
