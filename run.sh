#!/bin/sh
# Builds the editor and starts it; with --web [--port N], builds the web page and serves it on 127.0.0.1.
set -e
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  port=8000
  if [ "${2:-}" = "--port" ] && [ -n "${3:-}" ]; then
    port=$3
  elif [ -n "${2:-}" ]; then
    echo "usage: ./run.sh [--web [--port N]]" >&2
    exit 64
  fi
  scripts/build-web.sh
  echo "boxshape in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOXSHAPE_HELP_DIRECTORY="$PWD/doc" >/dev/null
cmake --build build -j"$(nproc)" --target boxshape boxshape-list
exec build/boxshape
