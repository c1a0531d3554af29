#!/usr/bin/env bash
# Renders the app icon (assets/app/*.svg) into the PNG sizes that installers and the web
# app's manifest ask for. The PNGs are kept in the repository, so a build needs no SVG
# renderer; run this after changing the art.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "app_icons.sh: needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" assets/app/ambrel.svg -o "assets/app/ambrel-$size.png"
done
rsvg-convert -w 512 -h 512 assets/app/ambrel_maskable.svg -o assets/app/ambrel-maskable-512.png
echo "app_icons.sh: wrote assets/app/ambrel-{192,512}.png and ambrel-maskable-512.png"
