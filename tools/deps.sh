#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, if any is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
PKGS=(cmake g++ make pkg-config lld
      libsqlite3-dev
      libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libx11-dev libxext-dev libxcb-shm0-dev
      libfontconfig-dev fonts-dejavu-core fonts-comfortaa
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth xdotool
      emscripten node-acorn chromium
      clang-14 libclang-rt-14-dev
      dpkg-dev file lintian desktop-file-utils appstream)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from another package source than Debian's; any will do.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test drives the system's Chromium with playwright-core from npm, pinned by
# tests/web/package-lock.json (no browser download).
if [ ! -d tests/web/node_modules/playwright-core ] || [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
