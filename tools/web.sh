#!/usr/bin/env bash
# Builds the browser version into build/web/ (index.html, ambrel.js, ambrel.wasm, assets/).
#   bash tools/web.sh                      build only
#   bash tools/web.sh --serve [PORT]       build, then serve on http://127.0.0.1:PORT/ (8080)
#   bash tools/web.sh --serve PORT --host ADDR
#                                          listen on ADDR instead, e.g. this machine's
#                                          address on the local network, for a phone
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
port=8080
host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then port="$2"; shift; fi
      ;;
    --host)
      [ $# -gt 1 ] || { echo "web.sh: --host needs an address" >&2; exit 2; }
      host="$2"; shift
      ;;
    -h|--help)
      sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "web.sh: unknown argument '$1' (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done
command -v emcc >/dev/null || bash tools/deps.sh
# emcc's optimiser runs on node and needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --preset web >/dev/null
cmake --build --preset web -j"${AMBREL_JOBS:-$(nproc)}"
echo "web.sh: built build/web/ ($(du -sh build/web | cut -f1))"
if [ "$serve" = 1 ]; then
  exec node tools/web_serve.js build/web "$port" "$host"
fi
