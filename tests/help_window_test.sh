#!/bin/bash
# Opens the help viewer from the SDL window with "?", checks its pages and keys, and the editor's return.
# Run under an X server, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" tests/help_window_test.sh BOXSHAPE REPLAY
# The editor must be built with its help directory set to this source tree's doc folder, and boxshape-list
# must stand beside it.
set -u

# shellcheck source=window_lib.sh source-path=SCRIPTDIR
source "$(dirname "$0")/window_lib.sh"
start_window_test "help window test" boxshape-help "$@"
VIEWER_PROGRAM="$(dirname "$EDITOR_PROGRAM")/boxshape-list"
# The viewer's window title carries the version that it reports.
VIEWER_TITLE="^boxshape $("$VIEWER_PROGRAM" --version | sed 's/^boxshape-list \([^,]*\),.*/\1/') help\$"
HELP_FILE=$(readlink -f "$(dirname "$0")/../doc/BOXSHAPE.DOC")
[ -x "$EDITOR_PROGRAM" ] || fail "no editor at $EDITOR_PROGRAM"
[ -x "$VIEWER_PROGRAM" ] || fail "no viewer beside the editor: $VIEWER_PROGRAM"
[ -r "$HELP_FILE" ] || fail "no help file at $HELP_FILE"

# The help text is meant for an 80-column text screen.
python3 - "$HELP_FILE" <<'EOF' || fail "the help file is not plain ASCII of at most 80 columns"
import sys
data = open(sys.argv[1], "rb").read()
bad = [i for i, b in enumerate(data) if not (32 <= b < 127 or b in (10, 13))]
lines = data.replace(b"\r\n", b"\n").split(b"\n")
long_lines = [n + 1 for n, line in enumerate(lines) if len(line) > 80]
if bad or long_lines or len(lines) < 60:
    print("bytes outside printable ASCII at", bad[:5], "; lines over 80 columns:", long_lines[:5],
          "; lines:", len(lines))
    sys.exit(1)
EOF

# Checks a page of the viewer: every text cell of rows 1 to 24 is lit exactly when the file's line has a
# visible character there, and row 25, the status line, is shown in reverse.
cat >"$WORK/check_page.py" <<'EOF'
import sys
picture = open(sys.argv[1], "rb").read()
text = open(sys.argv[2], "rb").read()
top = int(sys.argv[3])
if len(picture) != 128000:
    print("unexpected picture size", len(picture))
    sys.exit(1)
text = text.split(b"\x1a")[0]
lines = text.replace(b"\r\n", b"\n").split(b"\n")
if lines and lines[-1] == b"":
    lines.pop()
top = len(lines) - 24 if top < 0 else top
expected = []
for line in lines:
    cells = b""
    for byte in line:
        if byte == 9:
            cells += b" " * (8 - len(cells) % 8)
        else:
            cells += bytes([byte])
    expected.append(cells[:80])
wrong = []
for row in range(24):
    line = expected[top + row] if top + row < len(expected) else b""
    for column in range(80):
        character = line[column] if column < len(line) else 32
        want = 33 <= character <= 126
        lit = any(picture[(row * 8 + y) * 640 + column * 8 + x] > 127 for y in range(8) for x in range(8))
        if lit != want:
            wrong.append((row + 1, column + 1))
status = picture[192 * 640:]
status_lit = sum(1 for v in status if v > 127) / float(len(status))
print("first line %d: %d of 1920 cells differ; status row %.0f%% lit" % (top + 1, len(wrong), status_lit * 100))
if wrong:
    print("differing cells (row, column):", wrong[:10])
sys.exit(0 if not wrong and status_lit > 0.5 else 1)
EOF

# Screenshots a window and reduces its 4:3 picture area to the 640 x 200 framebuffer, lit or dark.
grab() {
  # A window still being drawn or closed may refuse a screenshot; the callers try again.
  screenshot "$1" "$WORK/shot.png" 2>/dev/null && to_framebuffer "$WORK/shot.png" "$2"
}

# Waits until the window shows the page of TEXT that starts at line TOP + 1 (a negative TOP: the last page).
expect_page() {
  local window=$1 text=$2 top=$3 label=$4 hint=${5:-}
  for _ in $(seq 1 20); do
    if grab "$window" "$WORK/page.gray" && python3 "$WORK/check_page.py" "$WORK/page.gray" "$text" "$top" \
      >"$WORK/page.out"; then
      echo "$label: $(cat "$WORK/page.out")"
      return 0
    fi
    sleep 0.25
  done
  fail "$label: the viewer does not show the expected page: $(cat "$WORK/page.out" 2>/dev/null)$hint"
}

# Waits until no window of that name exists any more.
expect_gone() {
  local name=$1
  for _ in $(seq 1 50); do
    [ -z "$(xdotool search --name "$name" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# open_viewer FILE WHAT: starts the viewer on FILE and sets HELP to its window; WHAT ends the failure message.
open_viewer() {
  "$VIEWER_PROGRAM" "$1" >/dev/null 2>"$WORK/viewer.err" &
  VIEWER_PID=$!
  HELP=$(wait_for_window "$VIEWER_TITLE") ||
    fail "the viewer opened no window$2 (stderr: $(head -c 300 "$WORK/viewer.err"))"
}

# expect_viewer_closed KEY WHAT: checks that WHAT, a viewer, closed on KEY and exited with status 0.
expect_viewer_closed() {
  local status
  expect_gone "$VIEWER_TITLE" || fail "$2 did not close on $1"
  wait "$VIEWER_PID"
  status=$?
  VIEWER_PID=""
  [ "$status" -eq 0 ] || fail "$2 exited with status $status"
}

# Without a file to show the viewer refuses at once.
timeout 10 "$VIEWER_PROGRAM" >/dev/null 2>&1
STATUS=$?
[ "$STATUS" -eq 1 ] || fail "the viewer without an argument exited with status $STATUS, not 1"

# A file that cannot be opened is reported in the window, and q still returns.
cd "$WORK" || fail "cannot enter $WORK"
printf "Can't open %s: No such file or directory\n" "$WORK/missing.DOC" >"$WORK/missing.expected"
open_viewer "$WORK/missing.DOC" " for a missing file"
expect_page "$HELP" "$WORK/missing.expected" 0 "missing file"
focus "$HELP"
xdotool key q
expect_viewer_closed q "the viewer of a missing file"

# Tabs stop at multiples of 8, long lines are cut at column 80, CR LF and LF both end lines, Ctrl-Z ends the text.
{
  printf '\tone tab\nab\tcd\t\tef\n'
  printf '%0100d\n' 0
  printf 'after the long line\r\n\r\n'
  for n in $(seq 1 30); do printf 'line %d\t|\n' "$n"; done
  printf 'last line\n\032not shown\n'
} >"$WORK/layout.txt"
open_viewer "$WORK/layout.txt" ""
expect_page "$HELP" "$WORK/layout.txt" 0 "layout"
focus "$HELP"
xdotool key End
expect_page "$HELP" "$WORK/layout.txt" -1 "layout end"
xdotool key Escape
expect_viewer_closed Esc "the viewer"

# The editor itself, with the unit square.
start_editor
sleep 0.3
grab "$WINDOW" "$WORK/before.gray" || fail "screenshot of the editor failed"

xdotool key --delay 60 question
HELP=$(wait_for_window "$VIEWER_TITLE") || fail "no help window appeared after ?"
[ -z "$(xdotool search --onlyvisible --name '^boxshape$' 2>/dev/null)" ] ||
  fail "the editor window stays visible while the help is shown"
expect_page "$HELP" "$HELP_FILE" 0 "help opened" \
  " (is the editor built with -DBOXSHAPE_HELP_DIRECTORY=$(dirname "$HELP_FILE")?)"

focus "$HELP"
xdotool key Next
expect_page "$HELP" "$HELP_FILE" 24 "after PgDn"
xdotool key Down
expect_page "$HELP" "$HELP_FILE" 25 "after Down"
xdotool key End
expect_page "$HELP" "$HELP_FILE" -1 "after End"
xdotool key Home
expect_page "$HELP" "$HELP_FILE" 0 "after Home"

# A window of another shape keeps the text in its 4:3 area.
resize_window "$HELP" 1000 960
expect_page "$HELP" "$HELP_FILE" 0 "resized help"

focus "$HELP"
xdotool key Escape
expect_gone "$VIEWER_TITLE" || fail "the help window did not close on Esc"
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended with the help viewer"
BACK=$(wait_for_window '^boxshape$')
[ "$BACK" = "$WINDOW" ] || fail "the editor window did not come back after the help"
focus "$WINDOW"
sleep 0.5

# The editor shows the same screen as before the help: prompt, status line and the unit square.
for attempt in $(seq 1 10); do
  grab "$WINDOW" "$WORK/after.gray" || fail "screenshot of the editor after the help failed"
  if python3 -c '
import sys
before = open(sys.argv[1], "rb").read()
after = open(sys.argv[2], "rb").read()
lit_before = sum(1 for v in before if v > 127)
lit_after = sum(1 for v in after if v > 127)
agree = sum(1 for a, b in zip(before, after) if (a > 127) == (b > 127))
print("editor after help: lit pixels before %d, after %d; agreement %.3f%%" % (lit_before, lit_after, agree / 1280.0))
sys.exit(0 if lit_before > 500 and len(after) == 128000 and agree >= 0.998 * 128000 else 1)' \
    "$WORK/before.gray" "$WORK/after.gray" >"$WORK/compare.out"; then
    break
  fi
  [ "$attempt" -lt 10 ] || fail "the editor's picture differs after the help: $(cat "$WORK/compare.out")"
  sleep 0.3
done
cat "$WORK/compare.out"

# Nothing was changed, so q quits at once.
xdotool key --delay 60 q
expect_editor_quits q

echo "PASS: help window test"
