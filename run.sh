#!/bin/sh
# Builds every program in this checkout and starts the editor in the caller's working folder, where it
# saves and loads its files, with the drawing FILE loaded when one is given; with --web [--port N], builds
# the web page and serves it on 127.0.0.1.
set -e
checkout=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--web" ]; then
  port=8000
  if [ "${2:-}" = "--port" ] && [ -n "${3:-}" ]; then
    port=$3
  elif [ -n "${2:-}" ]; then
    echo "usage: ./run.sh [FILE | --web [--port N]]" >&2
    exit 64
  fi
  "$checkout/scripts/build-web.sh"
  echo "boxshape in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$checkout/build-web/site"
fi
"$checkout/scripts/install-packages.sh"
cmake -S "$checkout" -B "$checkout/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBOXSHAPE_HELP_DIRECTORY="$checkout/doc" >/dev/null
programs="boxshape boxshape-render boxshape-fit boxshape-replay boxshape-list"
# shellcheck disable=SC2086  # one target a word
cmake --build "$checkout/build" -j"$(nproc)" --target $programs
echo "The programs are in $checkout/build/: $programs" >&2
exec "$checkout/build/boxshape" "$@"
