#!/bin/sh
# Builds the editor in this checkout and starts it in the caller's working folder, where it saves and
# loads its files; with --web [--port N], builds the web page and serves it on 127.0.0.1.
set -e
checkout=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--web" ]; then
  port=8000
  if [ "${2:-}" = "--port" ] && [ -n "${3:-}" ]; then
    port=$3
  elif [ -n "${2:-}" ]; then
    echo "usage: ./run.sh [--web [--port N]]" >&2
    exit 64
  fi
  "$checkout/scripts/build-web.sh"
  echo "boxshape in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$checkout/build-web/site"
fi
"$checkout/scripts/install-packages.sh"
cmake -S "$checkout" -B "$checkout/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBOXSHAPE_HELP_DIRECTORY="$checkout/doc" >/dev/null
cmake --build "$checkout/build" -j"$(nproc)" --target boxshape boxshape-list
exec "$checkout/build/boxshape"
