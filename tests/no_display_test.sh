#!/bin/sh
# Starts the editor where there is no display: one line saying how to get one, status 1, nothing else.
# Usage: tests/no_display_test.sh path/to/boxshape
set -u
editor=$(readlink -f "$1")
work=$(mktemp -d /tmp/boxshape-nodisplay-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A display number that nothing serves.
free=4999
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

failed=0
for display in "" ":$free"; do
  label="DISPLAY=${display:-(unset)}"
  (
    cd "$work" || exit 99
    unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
    [ -n "$display" ] && export DISPLAY="$display"
    exec timeout 20 "$editor" </dev/null >"$work/out" 2>"$work/err"
  )
  status=$?
  lines=$(wc -l <"$work/err")
  if [ "$status" -ne 1 ] || [ -s "$work/out" ] || [ "$lines" -ne 1 ] ||
    ! grep -q "no display found" "$work/err" || ! grep -q "ssh -X" "$work/err" || ! grep -q "Xvfb" "$work/err"; then
    echo "FAIL: $label: status $status, standard output $(wc -c <"$work/out") bytes, standard error:"
    cat "$work/err"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "PASS: no display test"
exit "$failed"
