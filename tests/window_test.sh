#!/bin/bash
# Drives the SDL window with real key events and close requests, and checks its picture against the
# scripted driver's screen.
# Run under an X server, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" tests/window_test.sh BOXSHAPE REPLAY
set -u

# shellcheck source=window_lib.sh source-path=SCRIPTDIR
source "$(dirname "$0")/window_lib.sh"
start_window_test "window test" boxshape-window "$@"

# expected_screen NAME SCRIPT: the scripted driver's screen after SCRIPT, as $WORK/NAME.gray.
expected_screen() {
  printf '%s' "$2" >"$WORK/$1.script"
  (cd "$WORK" && timeout 20 "$REPLAY_PROGRAM" --screen "$WORK/$1.pbm" <"$WORK/$1.script" >/dev/null 2>&1)
  [ -s "$WORK/$1.pbm" ] || fail "the scripted driver wrote no screen for $2"
  # In the PBM a set bit is black; negated it is white, like a lit pixel in the window.
  convert "$WORK/$1.pbm" -negate -colorspace gray -depth 8 "gray:$WORK/$1.gray" ||
    fail "cannot read the scripted screen for $2"
}

# check_window LABEL NAME: the window's picture must be the scripted screen NAME, letterboxed to 4:3.
# The text rows must agree but for the line editor's cursor mark, which only the window draws.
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
text_differ = sum(1 for a, b in zip(window[:16 * 640], replay[:16 * 640]) if (a > 127) != (b > 127))
print("lit pixels: window %d, scripted %d, both %d; agreement %.3f%%; text rows differ in %d"
      % (lit_window, lit_replay, both, agree / 1280.0, text_differ))
if lit_replay < 500:
    print("the scripted screen is nearly empty")
    sys.exit(1)
if agree < 0.998 * 128000 or both < 0.97 * lit_replay or both < 0.97 * lit_window or text_differ > 8:
    sys.exit(1)' "$WORK/window.gray" "$WORK/$2.gray" ||
    fail "$label: the window does not show the scripted screen"
}

expected_screen edit '<Ins><Home><End><Right><Right><Right>b'
start_editor
# Ins adds a second box, Home and End select corners 1 and 4, Right drags them, b redraws.
xdotool key --delay 60 Insert Home End Right Right Right b
sleep 1.0
check_window "initial window" edit

# A window of another shape keeps the picture's proportions, with bars above and below.
resize_window "$WINDOW" 1000 960
sleep 1.0
check_window "resized window" edit

# The session modified the drawing, so quitting asks first.
xdotool key --delay 60 q
sleep 0.3
xdotool type --delay 60 y
xdotool key Return
expect_editor_quits "q, y, Enter"

# A close request while a line is typed waits for the next command and then quits as "q" does; a
# second one meanwhile only beeps. The typed position, the question and the answer show that no "q"
# reached the line and that the second request was not kept.
expected_screen asked '<Ins>ep0.5,0.5<Enter>q'
expected_screen answered '<Ins>ep0.5,0.5<Enter>qn<Enter>'
start_editor
xdotool key --delay 60 Insert e p
xdotool type --delay 60 '0.5,0.5'
close_request "$WINDOW" || fail "cannot send a close request"
sleep 0.3
close_request "$WINDOW" || fail "cannot send a second close request"
sleep 0.3
xdotool key Return
sleep 0.5
check_window "close request after the typed line" asked
xdotool type --delay 60 n
xdotool key Return
sleep 0.5
check_window "no second question" answered
close_request "$WINDOW" || fail "cannot send a close request"
sleep 0.5
check_window "close request at the command prompt" asked
xdotool type --delay 60 y
xdotool key Return
expect_editor_quits "a close request, y, Enter"

# Saved, the drawing quits without a question: the file has the name as typed.
start_editor
xdotool key --delay 60 Insert p
xdotool type --delay 60 'abc'
close_request "$WINDOW" || fail "cannot send a close request"
sleep 0.3
xdotool key Return
expect_editor_quits "a close request while a file name was typed, Enter"
if [ ! -s "$WORK/abc" ] || [ -e "$WORK/abcq" ]; then fail "the file name was not kept as typed: $(ls "$WORK")"; fi

# A close request stops a plot, as a key does, and then quits: the drawing is the unchanged start-up one.
start_editor
xdotool key --delay 60 f
sleep 0.5
close_request "$WINDOW" || fail "cannot send a close request"
expect_editor_quits "f, then a close request while plotting"

# A mouse drag from the middle of the box, 120 emulated pixels right (0.25 world units), moves the box:
# the saved file says so within a pixel's worth.
start_editor
screenshot "$WINDOW" "$WORK/before-drag.png" || fail "screenshot failed"
window_point() {  # emulated-screen X Y -> window X Y
  python3 -c 'import sys; a = [float(v) for v in sys.argv[1:]]; print(int(a[0] + a[4] * a[2] / 640), int(a[1] + a[5] * a[3] / 200))' \
    "$AREA_X" "$AREA_Y" "$AREA_W" "$AREA_H" "$1" "$2"
}
read -r FROM_X FROM_Y < <(window_point 240 108)
read -r TO_X TO_Y < <(window_point 360 108)
xdotool mousemove --window "$WINDOW" "$FROM_X" "$FROM_Y" mousedown 1
for step in 1 2 3; do
  xdotool mousemove --window "$WINDOW" $((FROM_X + (TO_X - FROM_X) * step / 3)) "$FROM_Y"
  sleep 0.1
done
xdotool mouseup 1
sleep 0.3
xdotool key --delay 60 p
xdotool type --delay 60 'dragged'
xdotool key Return
sleep 0.5
python3 - "$WORK/dragged" <<'PYTHON' || fail "the drag did not move the box by 0.25: $(cat "$WORK/dragged" 2>/dev/null)"
import sys
values = open(sys.argv[1]).read().split()
e, f = float(values[6]), float(values[7])
sys.exit(0 if abs(e - 0.25) < 0.005 and abs(f) < 0.005 else 1)
PYTHON
close_request "$WINDOW" || fail "cannot send a close request"
expect_editor_quits "a close request after saving the dragged box"

echo "PASS: window test"
