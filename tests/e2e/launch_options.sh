#!/usr/bin/env bash
# What tavorin and tavorin-test answer without a display: --help and --version on standard
# output with 0, an unknown option refused on standard error with 2, before any window.
# Usage: <tavorin> <tavorin-test> <version>
set -uo pipefail
program=$1 client=$2 version=$3
out=$(mktemp -d /tmp/tavorin-options-XXXXXX)
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "$1"; failed=1; }
# No display of any kind, and a home of its own.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$out" XDG_RUNTIME_DIR="$out" "$@" >"$out/out" 2>"$out/err"; }

# option, exit code, what standard output must hold (nothing when empty), what standard error
# must hold (nothing when empty)
while IFS='|' read -r option code expected_out expected_err; do
  run "$program" $option
  got=$?
  [[ $got -eq $code ]] || fail "tavorin $option: exit $got, not $code ($(cat "$out/err"))"
  if [[ -n "$expected_out" ]]; then
    grep -q -- "$expected_out" "$out/out" || fail "tavorin $option: standard output lacks '$expected_out': $(cat "$out/out")"
  else
    [[ ! -s "$out/out" ]] || fail "tavorin $option wrote to standard output: $(cat "$out/out")"
  fi
  if [[ -n "$expected_err" ]]; then
    grep -q -- "$expected_err" "$out/err" || fail "tavorin $option: standard error lacks '$expected_err': $(cat "$out/err")"
  else
    [[ ! -s "$out/err" ]] || fail "tavorin $option wrote to standard error: $(cat "$out/err")"
  fi
  long=$(awk 'length($0) > 79' "$out/out")
  [[ -z "$long" ]] || fail "tavorin $option: lines over 79 columns: $long"
done <<ROWS
--help|0|^Usage: tavorin|
-h|0|--version|
--version|0|^tavorin $version\$|
-platform offscreen --version|0|^tavorin $version\$|
--bogus|2||unknown option '--bogus'
-x --help|2||unknown option '-x'
ROWS

run "$client" --version
got=$?
[[ $got -eq 0 && "$(cat "$out/out")" == "tavorin-test $version" && ! -s "$out/err" ]] ||
  fail "tavorin-test --version: exit $got, said '$(cat "$out/out")' and '$(cat "$out/err")'"
exit $failed
