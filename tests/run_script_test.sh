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
printf '#!/bin/sh\npwd >"%s/started-in"\n' "$work" >"$checkout/build/boxshape"
chmod +x "$checkout/run.sh" "$checkout/scripts/install-packages.sh" "$work/bin/cmake" "$checkout/build/boxshape"

(cd "$caller" && PATH="$work/bin:$PATH" "../check out/run.sh") || { echo "FAIL: run.sh ended with $?"; exit 1; }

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
echo "PASS: run script test"
