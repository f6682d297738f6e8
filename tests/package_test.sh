#!/bin/bash
# Checks the Debian package as a user gets it: unpacked into a scratch root with dpkg -x, its programs
# report the package's version and run from there, the editor finds its help text there, the manual
# pages format without warnings, and lintian finds no error.
# Usage: tests/package_test.sh PACKAGE.deb
set -u

fail() {
  echo "FAIL: package test: $*" >&2
  exit 1
}

[ $# -eq 1 ] && [ -f "$1" ] || fail "usage: $0 PACKAGE.deb"
PACKAGE=$(readlink -f "$1")
SOURCE=$(readlink -f "$(dirname "$0")/..")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The real path, as the programs see their own folder.
ROOT=$(readlink -f "$WORK")/root
dpkg -x "$PACKAGE" "$ROOT" || fail "dpkg -x could not unpack $PACKAGE"
VERSION=$(dpkg-deb -f "$PACKAGE" Version)
DEPENDS=$(dpkg-deb -f "$PACKAGE" Depends)
echo "package $(basename "$PACKAGE"): version $VERSION; Depends: $DEPENDS"

# Depends is worked out from the libraries the programs link, each with its lowest version.
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libnlopt0; do
  [[ ", $DEPENDS" == *", $library (>= "[0-9]* ]] || fail "Depends does not name $library with a version"
done

# Every installed program runs from the scratch root, reports the package's version and the licence's
# name, and has its page.
for program in "$ROOT"/usr/bin/*; do
  name=$(basename "$program")
  output=$("$program" --version 2>&1) || fail "$name --version failed: $output"
  [ "$output" = "$name $VERSION, MIT License" ] ||
    fail "$name --version printed \"$output\", not \"$name $VERSION, MIT License\""
  [ -f "$ROOT/usr/share/man/man1/$name.1.gz" ] || fail "no manual page for $name"
done

# The editor takes no argument but --help and --version, and says so before it opens a window.
"$ROOT/usr/bin/boxshape" --no-such-option >/dev/null 2>"$WORK/usage.err"
STATUS=$?
[ "$STATUS" -eq 2 ] && grep -q 'unknown argument' "$WORK/usage.err" ||
  fail "boxshape --no-such-option exited with $STATUS: $(cat "$WORK/usage.err")"

# A short render of an installed example: a picture of the size asked, with the fern in it.
EXAMPLE="$ROOT/usr/share/boxshape/examples/fern.box"
[ -f "$EXAMPLE" ] || fail "no example at $EXAMPLE"
"$ROOT/usr/bin/boxshape-render" "$EXAMPLE" --size 160x120 --points 50000 --threads 1 -o "$WORK/fern.png" ||
  fail "the installed boxshape-render could not render $EXAMPLE"
PICTURE=$(identify -format '%w x %h, %[fx:mean*100]%% lit' "$WORK/fern.png" 2>&1) || fail "no PNG written: $PICTURE"
python3 - "$PICTURE" <<'PY' || fail "the render of the installed fern is not a 160 x 120 picture with a fern: $PICTURE"
import sys
size, lit = sys.argv[1].split(", ")
sys.exit(0 if size == "160 x 120" and 1 < float(lit.split("%")[0]) < 50 else 1)
PY
echo "render: installed fern.box at $PICTURE"

# A short fit of the carpet as the installed renderer draws it: a file of four maps written.
"$ROOT/usr/bin/boxshape-render" "$ROOT/usr/share/boxshape/examples/carpet.box" --size 64x64 --points 200000 \
  --mode dots --invert --threads 1 -o "$WORK/carpet.png" || fail "the installed boxshape-render could not draw the carpet"
"$ROOT/usr/bin/boxshape-fit" "$WORK/carpet.png" --maps 4 --time 5 --threads 1 -o "$WORK/carpet.box" >"$WORK/fit.out" ||
  fail "the installed boxshape-fit could not fit the carpet: $(cat "$WORK/fit.out")"
[ "$(head -1 "$WORK/carpet.box" | tr -d ' \r')" = 4 ] || fail "the fit did not write four maps"
echo "fit: installed boxshape-fit wrote $(grep '^IoU' "$WORK/fit.out")"

# A short morph between two installed examples: a GIF of the clip's frames, as ffprobe reads it.
"$ROOT/usr/bin/boxshape-animate" "$EXAMPLE" "$ROOT/usr/share/boxshape/examples/tree.box" --size 32x32 --density 10 --threads 1 \
  --seconds 0.2 --fps 10 -o "$WORK/morph.gif" || fail "the installed boxshape-animate could not make a GIF"
[ "$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$WORK/morph.gif")" = 3 ] ||
  fail "the installed boxshape-animate's GIF does not hold 3 frames"
echo "animate: installed boxshape-animate made a 3-frame GIF"

# The installed editor finds the installed help text: the scripted driver logs the viewer's command for "?".
mkdir "$WORK/session"
(cd "$WORK/session" && printf '?q' | "$ROOT/usr/bin/boxshape-replay" --log help.log) ||
  fail "the installed boxshape-replay did not quit after ? and q"
HELP="$ROOT/usr/share/boxshape/BOXSHAPE.DOC"
[ "$(cat "$WORK/session/help.log")" = "LIST $HELP" ] ||
  fail "\"?\" ran \"$(cat "$WORK/session/help.log")\", not \"LIST $HELP\""
cmp -s "$HELP" "$SOURCE/doc/BOXSHAPE.DOC" || fail "the installed help text differs from doc/BOXSHAPE.DOC"
echo "help: the installed editor runs \"LIST $HELP\""

# The manual pages format without a warning and have the sections a reader looks for.
for page in "$ROOT"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name(1) formats with warnings: $warnings"
  lexgrog "$page" >/dev/null || fail "$name(1) has no NAME line that whatis can read"
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    zcat "$page" | grep -Eq "^\.SH \"?$section\"?\$" || fail "$name(1) has no $section section"
  done
done
echo "manual pages: $(cd "$ROOT/usr/share/man/man1" && echo *) format without warnings"

# The desktop entry names the installed icon.
grep -qx 'Icon=boxshape' "$ROOT/usr/share/applications/boxshape.desktop" || fail "the desktop entry names no icon"
# It opens the file a file manager passes, of the type the package names for .box files.
grep -qx 'Exec=boxshape %f' "$ROOT/usr/share/applications/boxshape.desktop" || fail "the desktop entry passes no file"
grep -q 'pattern="\*.box"' "$ROOT/usr/share/mime/packages/boxshape.xml" || fail "no file type for .box drawings"
[ -s "$ROOT/usr/share/icons/hicolor/scalable/apps/boxshape.svg" ] || fail "no scalable icon"

# The copyright file states the licence for every file, in the machine-readable form.
COPYRIGHT="$ROOT/usr/share/doc/boxshape/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$COPYRIGHT" &&
  grep -A2 -x 'Files: \*' "$COPYRIGHT" | grep -qx 'License: Expat' || fail "$COPYRIGHT does not give the licence of every file"

# lintian: no error; whatever else it says is shown.
lintian --fail-on error "$PACKAGE" >"$WORK/lintian.out" 2>&1
STATUS=$?
grep -v 'running with root privileges' "$WORK/lintian.out" | grep -E '^[EWI]:' | sed 's/^/lintian: /'
[ "$STATUS" -eq 0 ] || fail "lintian reports errors"

echo "PASS: package test"
