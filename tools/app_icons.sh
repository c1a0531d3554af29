#!/usr/bin/env bash
# Renders the app icon (packaging/icons/ambrel.svg, the one drawing of it) into the PNG
# sizes that installers and the web app's manifest ask for, and the maskable one whose
# art keeps inside a phone's safe circle on a full-bleed background. The PNGs are kept in
# the repository, so a build needs no SVG renderer; run this after changing the art.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "app_icons.sh: needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
art=packaging/icons/ambrel.svg
for size in 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$art" -o "packaging/icons/ambrel-$size.png"
done
mkdir -p assets/app
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$art" -o "assets/app/ambrel-$size.png"
done
# Maskable: the rounded card becomes the whole square, the tiles shrink into the middle.
maskable=$(mktemp --suffix=.svg)
trap 'rm -f "$maskable"' EXIT
{
  sed -n '1p' "$art"
  echo '<rect width="256" height="256" fill="#1B2130"/>'
  echo '<g transform="translate(128 128) scale(0.8) translate(-128 -128)">'
  sed -e '1d' -e '/<rect /d' -e '/<\/svg>/d' "$art"
  echo '</g>'
  echo '</svg>'
} > "$maskable"
rsvg-convert -w 512 -h 512 "$maskable" -o assets/app/ambrel-maskable-512.png
echo "app_icons.sh: wrote packaging/icons/ambrel-{64,128,256}.png, assets/app/ambrel-{192,512}.png and ambrel-maskable-512.png"
