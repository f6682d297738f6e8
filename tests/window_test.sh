#!/bin/bash
# Drives the SDL window with real key events and checks its picture against the scripted driver's screen.
# Run under an X server, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" tests/window_test.sh BOXSHAPE REPLAY
set -u

# shellcheck source=window_lib.sh source-path=SCRIPTDIR
source "$(dirname "$0")/window_lib.sh"
start_window_test "window test" boxshape-window "$@"

# The session's expected screen, from the scripted driver.
printf '%s' '<Ins><Home><End><Right><Right><Right>b' >"$WORK/script"
(cd "$WORK" && timeout 20 "$REPLAY_PROGRAM" --screen "$WORK/replay.pbm" <"$WORK/script" >/dev/null 2>&1)
[ -s "$WORK/replay.pbm" ] || fail "the scripted driver wrote no screen"
# In the PBM a set bit is black; negated it is white, like a lit pixel in the window.
convert "$WORK/replay.pbm" -negate -colorspace gray -depth 8 "gray:$WORK/replay.gray" ||
  fail "cannot read the scripted screen"

# The editor writes any files into its working folder; keep that folder private.
cd "$WORK" || fail "cannot enter $WORK"
"$EDITOR_PROGRAM" >"$WORK/editor.out" 2>"$WORK/editor.err" &
EDITOR_PID=$!

WINDOW=$(wait_for_window '^boxshape$') || fail "no window appeared (stderr: $(head -c 300 "$WORK/editor.err"))"
focus "$WINDOW"
sleep 0.2

# Ins adds a second box, Home and End select corners 1 and 4, Right drags them, b redraws.
xdotool key --delay 60 Insert Home End Right Right Right b
sleep 1.0

# Screenshots the window and checks that its picture is the scripted screen, letterboxed to 4:3.
check_window() {
  local label=$1 bars
  screenshot "$WINDOW" "$WORK/window.png" || fail "$label: screenshot failed"
  bars=$(convert "$WORK/window.png" -fill black \
    -draw "rectangle $AREA_X,$AREA_Y $((AREA_X + AREA_W - 1)),$((AREA_Y + AREA_H - 1))" \
    -colorspace gray -format '%[fx:maxima]' info:)
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.2 else 1)' "$bars" ||
    fail "$label: light pixels outside the 4:3 picture area"
  to_framebuffer "$WORK/window.png" "$WORK/window.gray" || fail "$label: cannot scale the screenshot"
  echo -n "$label ${SHOT_WIDTH}x${SHOT_HEIGHT}: "
  python3 -c '
import sys
window = open(sys.argv[1], "rb").read()
replay = open(sys.argv[2], "rb").read()
if len(window) != 128000 or len(replay) != 128000:
    print("unexpected picture sizes", len(window), len(replay))
    sys.exit(1)
lit_window = sum(1 for v in window if v > 127)
lit_replay = sum(1 for v in replay if v > 127)
both = sum(1 for a, b in zip(window, replay) if a > 127 and b > 127)
agree = sum(1 for a, b in zip(window, replay) if (a > 127) == (b > 127))
print("lit pixels: window %d, scripted %d, both %d; agreement %.3f%%"
      % (lit_window, lit_replay, both, agree / 1280.0))
if lit_replay < 500:
    print("the scripted screen is nearly empty")
    sys.exit(1)
if agree < 0.998 * 128000 or both < 0.97 * lit_replay or both < 0.97 * lit_window:
    sys.exit(1)' "$WORK/window.gray" "$WORK/replay.gray" ||
    fail "$label: the window does not show the scripted screen"
}

check_window "initial window"

# A window of another shape keeps the picture's proportions, with bars above and below.
resize_window "$WINDOW" 1000 960
sleep 1.0
check_window "resized window"

# The session modified the drawing, so quitting asks first.
xdotool key --delay 60 q
sleep 0.3
xdotool type --delay 60 y
xdotool key Return
expect_editor_quits "q, y, Enter"

echo "PASS: window test"
