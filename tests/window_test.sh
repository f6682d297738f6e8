#!/bin/bash
# Drives the SDL window with real key events and checks its picture against the scripted driver's screen.
# Run under an X server, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" tests/window_test.sh BOXSHAPE REPLAY
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 path/to/boxshape path/to/boxshape-replay" >&2
  exit 2
fi
EDITOR_PROGRAM=$(readlink -f "$1")
REPLAY_PROGRAM=$(readlink -f "$2")
WORK=$(mktemp -d /tmp/boxshape-window-XXXXXX)
EDITOR_PID=""

fail() {
  echo "FAIL: window test: $*"
  exit 1
}

cleanup() {
  if [ -n "$EDITOR_PID" ] && kill -0 "$EDITOR_PID" 2>/dev/null; then kill -9 "$EDITOR_PID" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

for tool in xdotool import convert identify python3 timeout; do
  command -v "$tool" >/dev/null || fail "missing tool $tool"
done
[ -n "${DISPLAY:-}" ] || fail "no X display (run under xvfb-run)"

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

WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^boxshape$' 2>/dev/null | head -n 1)
[ -n "$WINDOW" ] || fail "no window appeared (stderr: $(head -c 300 "$WORK/editor.err"))"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
sleep 0.5

# Ins adds a second box, Home and End select corners 1 and 4, Right drags them, b redraws.
xdotool key --delay 60 Insert Home End Right Right Right b
sleep 1.0

# Screenshots the window and checks that its picture is the scripted screen, letterboxed to 4:3.
check_window() {
  local label=$1 width height area_x area_y area_w area_h bars
  import -window "$WINDOW" "$WORK/window.png" || fail "$label: screenshot failed"
  read -r width height < <(identify -format '%w %h\n' "$WORK/window.png")
  # The picture fills the largest 4:3 area of the window, centred; the rest is black bars.
  read -r area_x area_y area_w area_h < <(python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
if w * 3 > h * 4:
    ah = h; aw = int(640 * (h / 480.0))
else:
    aw = w; ah = int(480 * (w / 640.0))
print((w - aw) // 2, (h - ah) // 2, aw, ah)' "$width" "$height")
  bars=$(convert "$WORK/window.png" -fill black \
    -draw "rectangle $area_x,$area_y $((area_x + area_w - 1)),$((area_y + area_h - 1))" \
    -colorspace gray -format '%[fx:maxima]' info:)
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.2 else 1)' "$bars" ||
    fail "$label: light pixels outside the 4:3 picture area"
  # Each framebuffer pixel covers a block of window pixels; take the one at its centre.
  convert "$WORK/window.png" -crop "${area_w}x${area_h}+${area_x}+${area_y}" +repage \
    -sample '640x200!' -colorspace gray -threshold 50% -depth 8 "gray:$WORK/window.gray" ||
    fail "$label: cannot scale the screenshot"
  echo -n "$label ${width}x${height}: "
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
xdotool windowsize --sync "$WINDOW" 1000 960 2>/dev/null || xdotool windowsize "$WINDOW" 1000 960
sleep 1.0
check_window "resized window"

# The session modified the drawing, so quitting asks first.
xdotool key --delay 60 q
sleep 0.3
xdotool type --delay 60 y
xdotool key Return
for _ in $(seq 1 50); do
  kill -0 "$EDITOR_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$EDITOR_PID" 2>/dev/null; then fail "the editor did not quit after q, y, Enter"; fi
wait "$EDITOR_PID"
STATUS=$?
EDITOR_PID=""
[ "$STATUS" -eq 0 ] || fail "the editor exited with status $STATUS"

echo "PASS: window test"
