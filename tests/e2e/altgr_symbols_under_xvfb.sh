#!/usr/bin/env bash
# Symbols typed with AltGr on a real X display (Xvfb with the keyboard layout given, keys through
# the X server as xdotool sends them): in the Comment box they arrive as typed; with the focus
# just out of the box they add nothing, while a plain key of the digit row still adds its digit.
# F8 then saves a photo whose comment shows both. On the US layout the right Alt key is Alt.
# Usage: <tavorin> <de|fr|us>
set -uo pipefail
program=$1
layout=${2:-de}
. "$(dirname "$0")/xvfb_lib.sh"
need_tools xvfb-run xdotool exiftool import convert setxkbmap
make_root tavorin-altgr

# Per layout: the keys typed in the field and the symbols they give, the keys typed once the
# focus is out of the box, and the unshifted key of the digit row's 8. The photo's comment is
# in the program's code page (the euro sign is 0x80).
case "$layout" in
  de) export TYPED="ISO_Level3_Shift+7 ISO_Level3_Shift+8 ISO_Level3_Shift+q ISO_Level3_Shift+e" SYMBOLS=$'{[@\x80'
      export OUT="$TYPED" EIGHT=8 ;;
  fr) export TYPED="ISO_Level3_Shift+apostrophe ISO_Level3_Shift+parenleft ISO_Level3_Shift+agrave
                    ISO_Level3_Shift+e" SYMBOLS=$'{[@\x80'
      export OUT="$TYPED" EIGHT=underscore ;;
  us) export TYPED="braceleft bracketleft at" SYMBOLS="{[@"
      export OUT="$TYPED alt+7 alt+8" EIGHT=8 ;;
  *) echo "unknown layout $layout"; exit 2 ;;
esac
export LAYOUT=$layout

inner=$(cat <<'INNER'
set -u
. "$XVFB_LIB"
setxkbmap "$LAYOUT" || fail "setxkbmap $LAYOUT failed"
setxkbmap -query | grep -q "layout: *$LAYOUT" || fail "the display did not take the $LAYOUT layout"
"$PROGRAM" >"$ROOT/program.log" 2>&1 &
pid=$!
window=$(wait_for_window "Tavorin - Connected") || fail "no connected main window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1
click_comment_box "$EIGHT"
# In the box: the symbols arrive as typed.
xdotool key ctrl+a
xdotool type --delay 50 Party
for key in $TYPED; do xdotool key "$key"; sleep 0.1; done
# Just out of the box: these keys add nothing; the plain 8 adds its digit.
xdotool key Tab
sleep 0.3
for key in $OUT; do xdotool key "$key"; sleep 0.1; done
xdotool key "$EIGHT"
sleep 0.5
photo=$(photo_after 200 40 xdotool key F8) || fail "F8 saved no photo"
sleep 1
comment=$(exiftool -s3 -UserComment "$photo")
expected="Party${SYMBOLS}8"
[[ "$comment" == "$expected" ]] || fail "on the $LAYOUT layout the photo's comment is '$comment', not '$expected'"
echo "$LAYOUT: the photo's comment is $comment"
end_cleanly
INNER
)
# No server reset when setxkbmap, the first client, leaves: the layout stays.
run_on_xvfb "$inner" 200 "1280x1024x24 -noreset"
