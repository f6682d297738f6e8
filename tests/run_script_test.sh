#!/bin/sh
# Runs ./run.sh in a copy of the checkout with a stand-in for cmake and the editor: it must build in the
# checkout and start the editor in the caller's folder.
# Usage: tests/run_script_test.sh
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/boxshape-runscript-XXXXXX)
trap 'rm -rf "$work"' EXIT
checkout="$work/check out"
caller="$work/caller"
mkdir -p "$checkout/scripts" "$checkout/build" "$work/bin" "$caller"
cp "$source_dir/run.sh" "$checkout/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/install-packages.sh"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake"
printf '#!/bin/sh\npwd >"%s/started-in"\necho "$*" >"%s/arguments"\n' "$work" "$work" >"$checkout/build/boxshape"
chmod +x "$checkout/run.sh" "$checkout/scripts/install-packages.sh" "$work/bin/cmake" "$checkout/build/boxshape"

(cd "$caller" && PATH="$work/bin:$PATH" "../check out/run.sh" "my drawing.box" 2>"$work/said") ||
  { echo "FAIL: run.sh ended with $?"; exit 1; }

fail() {
  echo "FAIL: $*"
  echo "cmake was called with:"
  cat "$work/cmake.log"
  exit 1
}
[ "$(cat "$work/started-in" 2>/dev/null)" = "$caller" ] ||
  fail "the editor started in '$(cat "$work/started-in" 2>/dev/null)', not in the caller's folder $caller"
grep -qF -- "-S $checkout -B $checkout/build" "$work/cmake.log" || fail "not configured in the checkout"
grep -qF -- "--build $checkout/build" "$work/cmake.log" || fail "not built in the checkout"
for program in boxshape boxshape-render boxshape-fit boxshape-replay boxshape-list; do
  grep -qE -- "--target .*\b$program\b" "$work/cmake.log" || fail "$program not built"
  grep -qF -- "$program" "$work/said" || fail "run.sh does not say where $program is"
done
grep -qF -- "$checkout/build/" "$work/said" || fail "run.sh does not name the build folder"
[ "$(cat "$work/arguments")" = "my drawing.box" ] || fail "the editor was given '$(cat "$work/arguments")', not the drawing"
echo "PASS: run script test"
