#!/usr/bin/env bash
# Renders the desktop icon (frontends/qt/icon.svg) at every size the icon
# theme lists into packaging/icons/hicolor/NxN/apps/io.github.qelvo.Qelvo.png.
# The PNGs are committed, so building a package needs no SVG renderer; run this
# again after changing the SVG. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.qelvo.Qelvo
for size in 16 22 24 32 36 48 64 72 96 128 192 256 512; do
  folder=packaging/icons/hicolor/${size}x${size}/apps
  mkdir -p "$folder"
  rsvg-convert -w "$size" -h "$size" frontends/qt/icon.svg -o "$folder/$id.png"
done
echo "render-icons.sh: packaging/icons/hicolor/*/apps/$id.png"
