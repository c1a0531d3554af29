#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, if any is missing.
set -euo pipefail
PKGS=(cmake g++ make pkg-config
      libsqlite3-dev
      libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
      libfontconfig-dev fonts-dejavu-core
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth xdotool)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
