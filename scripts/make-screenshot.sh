#!/bin/bash
# Makes doc/screenshot.png, the README's picture of the window: the first-five-minutes drawing, its
# attractor and the boxes over it, typed into the real window under Xvfb with the window test's tools.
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
