#!/usr/bin/env bash
# Runs the screenshot cases of one test suite on a real X display (Xvfb). Under the usual
# offscreen run they skip; here they draw, grab the screen and leave their pictures in
# test-output/. The X and D-Bus client libraries keep a few buffers for the life of the
# process, which the leak checker must not count against us. With a window manager named
# (openbox), it runs on the display first and the cases find its name in TAVORIN_TEST_WM.
# Usage: <screen WxH> <test executable> <gtest filter> [window manager]
set -uo pipefail
geometry=$1 suite=$2 filter=$3 wm=${4:-none}
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
if [[ "$wm" != none ]]; then
  command -v "$wm" >/dev/null || { echo "SKIP: $wm is not installed"; exit 77; }
fi
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=xcb TAVORIN_TEST=1 TAVORIN_CAMERA_SIM=${TAVORIN_CAMERA_SIM-default}
export LSAN_OPTIONS="suppressions=$here/xvfb-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [[ "$wm" == none ]]; then
  exec xvfb-run -a -s "-screen 0 ${geometry}x24 -noreset" sh "$here/../isolated.sh" "$suite" --gtest_filter="$filter"
fi
export TAVORIN_TEST_WM=$wm HERE=$here SUITE=$suite FILTER=$filter
exec xvfb-run -a -s "-screen 0 ${geometry}x24 -noreset" bash -c '
  "$TAVORIN_TEST_WM" >/dev/null 2>&1 &
  wm=$!
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  sh "$HERE/../isolated.sh" "$SUITE" --gtest_filter="$FILTER"
  status=$?
  kill $wm
  exit $status'
