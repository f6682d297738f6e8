#!/bin/bash
# Makes doc/screenshot.png, the README's picture of the window: the first-five-minutes drawing, its
# attractor and the boxes over it, typed into the real window under Xvfb with the window test's tools.
# Then doc/live-screenshot.png: live mode over a backdrop, a triangle traced by three boxes, one dragged
# off with the mouse.
# Usage (after a build): xvfb-run -a -s "-screen 0 1024x800x24" scripts/make-screenshot.sh build/boxshape build/boxshape-replay
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/window_lib.sh source-path=SCRIPTDIR/..
source "$here/tests/window_lib.sh"
start_window_test "screenshot" boxshape-screenshot "$@"

start_editor

# Two boxes of the walk-through in the README: the wide view, the top edge and the right edge of box 1
# moved, then a copy turned about its corner 4 and moved to (1, 0).
xdotool key --delay 80 z Home Prior e p
xdotool type --delay 80 -- '-0.5,0.5'
xdotool key --delay 80 Return Prior Next e p
xdotool type --delay 80 '0,1'
xdotool key --delay 80 Return c End Escape l e p
xdotool type --delay 80 '1,0'
xdotool key --delay 80 Return f
sleep 4
# A key stops the plot; Ctrl-B draws the boxes over it.
xdotool key --delay 200 space ctrl+b
sleep 1
screenshot "$WINDOW" "$WORK/window.png" || fail "screenshot failed"
convert "$WORK/window.png" -colors 2 -strip "png:$here/doc/screenshot.png" || fail "cannot write the PNG"
echo "wrote $here/doc/screenshot.png (${SHOT_WIDTH}x${SHOT_HEIGHT})"
close_request "$WINDOW"
xdotool key --delay 200 y Return
expect_editor_quits "y, Enter"

# The target: a triangle with its middle cut out, on dark ground; the three half-size boxes that cover it.
convert -size 600x600 xc:'#1c2a3a' -fill '#d9a441' -draw "polygon 300,30 15,570 585,570" \
  -fill '#1c2a3a' -draw "polygon 157,300 443,300 300,570" "$WORK/triangle.png" || fail "cannot draw the target"
printf ' 3 \r\n 0 \r\n%s\r\n%s\r\n%s\r\n' \
  '   0.50000   0.00000   0.00000   0.50000   0.01250   0.02500   0.33333' \
  '   0.50000   0.00000   0.00000   0.50000   0.48750   0.02500   0.66667' \
  '   0.50000   0.00000   0.00000   0.50000   0.25000   0.47500   1.00000' >"$WORK/triangle.box"
start_editor
xdotool key --delay 80 g
xdotool type --delay 50 'triangle.box'
xdotool key --delay 80 Return F3
xdotool type --delay 50 'triangle.png'
xdotool key --delay 80 Return F2
sleep 1
screenshot "$WINDOW" "$WORK/live.png" || fail "screenshot failed"
# Box 3, the top one, dragged a little right and down: the attractor follows, off its target.
read -r FROM_X FROM_Y < <(python3 -c 'import sys; a = [float(v) for v in sys.argv[1:]]; print(int(a[0] + 240 * a[2] / 640), int(a[1] + 66 * a[3] / 200))' \
  "$AREA_X" "$AREA_Y" "$AREA_W" "$AREA_H")
xdotool mousemove --window "$WINDOW" "$FROM_X" "$FROM_Y" mousedown 1
for step in 1 2 3 4; do
  xdotool mousemove --window "$WINDOW" $((FROM_X + step * 12)) $((FROM_Y + step * 4))
  sleep 0.2
done
xdotool mouseup 1
xdotool mousemove --window "$WINDOW" 5 5
sleep 1
screenshot "$WINDOW" "$WORK/live.png" || fail "screenshot failed"
convert "$WORK/live.png" -strip "png:$here/doc/live-screenshot.png" || fail "cannot write the PNG"
echo "wrote $here/doc/live-screenshot.png (${SHOT_WIDTH}x${SHOT_HEIGHT})"
