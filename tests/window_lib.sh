# Set-up and screenshot helpers of the window test scripts, which source this file.
# shellcheck shell=bash

EDITOR_PID=""
VIEWER_PID=""

fail() {
  echo "FAIL: $TEST_NAME: $*"
  exit 1
}

kill_if_running() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then kill -9 "$1" 2>/dev/null; fi
}

# A failed check must not leave a window behind for the next test.
cleanup() {
  kill_if_running "$EDITOR_PID"
  kill_if_running "$VIEWER_PID"
  rm -rf "$WORK"
}

# start_window_test NAME FOLDER_PREFIX "$@": checks the script's arguments, sets EDITOR_PROGRAM and
# REPLAY_PROGRAM, makes the private folder WORK, and checks the tools and the X display.
start_window_test() {
  TEST_NAME=$1
  local prefix=$2 tool
  shift 2
  if [ $# -ne 2 ]; then
    echo "usage: $0 path/to/boxshape path/to/boxshape-replay" >&2
    exit 2
  fi
  # shellcheck disable=SC2034 # the sourcing script runs these
  EDITOR_PROGRAM=$(readlink -f "$1")
  # shellcheck disable=SC2034
  REPLAY_PROGRAM=$(readlink -f "$2")
  WORK=$(mktemp -d "/tmp/$prefix-XXXXXX")
  trap cleanup EXIT
  for tool in xdotool import convert identify python3 timeout; do
    command -v "$tool" >/dev/null || fail "missing tool $tool"
  done
  [ -n "${DISPLAY:-}" ] || fail "no X display (run under xvfb-run)"
}

# Prints the id of the first visible window whose name matches, waiting up to 20 s; fails when none came.
# Searches again until the window shows or 20 s pass: one search can fail outright when another window
# goes away while it looks.
wait_for_window() {
  local window="" deadline=$((SECONDS + 20))
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$window" ] || sleep 0.1
  done
  echo "$window"
  [ -n "$window" ]
}

focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}

resize_window() {
  xdotool windowsize --sync "$1" "$2" "$3" 2>/dev/null || xdotool windowsize "$1" "$2" "$3"
}

# screenshot WINDOW PNG: sets SHOT_WIDTH and SHOT_HEIGHT, and AREA_X, AREA_Y, AREA_W and AREA_H, the
# largest 4:3 area of the window, centred, which the picture fills; the rest is black bars.
screenshot() {
  import -window "$1" "$2" || return 1
  read -r SHOT_WIDTH SHOT_HEIGHT < <(identify -format '%w %h\n' "$2")
  read -r AREA_X AREA_Y AREA_W AREA_H < <(python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
if w * 3 > h * 4:
    ah = h; aw = int(640 * (h / 480.0))
else:
    aw = w; ah = int(480 * (w / 640.0))
print((w - aw) // 2, (h - ah) // 2, aw, ah)' "$SHOT_WIDTH" "$SHOT_HEIGHT")
}

# to_framebuffer PNG GRAY: the picture area of that screenshot as the 640 x 200 framebuffer, one byte a
# pixel, lit or dark. Each framebuffer pixel covers a block of window pixels; the one at its centre counts.
to_framebuffer() {
  convert "$1" -crop "${AREA_W}x${AREA_H}+${AREA_X}+${AREA_Y}" +repage \
    -sample '640x200!' -colorspace gray -threshold 50% -depth 8 "gray:$2"
}

# Starts the editor in the private folder, where it writes any files, and sets WINDOW to its window.
start_editor() {
  cd "$WORK" || fail "cannot enter $WORK"
  "$EDITOR_PROGRAM" >"$WORK/editor.out" 2>"$WORK/editor.err" &
  EDITOR_PID=$!
  WINDOW=$(wait_for_window '^boxshape$') || fail "no window appeared (stderr: $(head -c 300 "$WORK/editor.err"))"
  focus "$WINDOW"
  sleep 0.2
}

# Waits up to 5 s for the editor to end after the keys named, and checks that it ended well.
expect_editor_quits() {
  local keys=$1 status
  for _ in $(seq 1 50); do
    kill -0 "$EDITOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$EDITOR_PID" 2>/dev/null; then fail "the editor did not quit after $keys"; fi
  wait "$EDITOR_PID"
  status=$?
  EDITOR_PID=""
  [ "$status" -eq 0 ] || fail "the editor exited with status $status"
}

# close_request WINDOW: asks the window to close, as its close button does (WM_DELETE_WINDOW).
close_request() {
  python3 - "$1" <<'PYTHON'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = int(sys.argv[1])
event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event)):
    sys.exit("cannot send the close request")
x.XFlush(display)
x.XCloseDisplay(display)
PYTHON
}
