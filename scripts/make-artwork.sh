#!/usr/bin/env bash
# Draws the program's icon, logo and hand cursor into src/res/ (ImageMagick).
# The PNGs are committed; run this only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")/../src/res"

# Icon 128: a monitor with a plug, 32 x 32 and 16 x 16, 16 colours.
convert -size 32x32 xc:none \
  -fill '#000080' -stroke black -draw 'roundrectangle 2,3 29,22 2,2' \
  -fill '#00FFFF' -stroke none -draw 'rectangle 5,6 26,19' \
  -fill '#FFFF00' -draw 'polygon 8,17 14,9 18,14 21,11 24,17' \
  -fill '#808080' -stroke black -draw 'rectangle 13,23 18,26' -draw 'rectangle 8,27 23,29' \
  -colors 16 PNG8:icon128.png
convert icon128.png -resize 16x16 -colors 16 PNG8:icon128-16.png

# Bitmap 129: the logo, 112 x 71, 16 colours.
convert -size 112x71 gradient:'#000080-#0000FF' \
  -fill white -font DejaVu-Sans-Bold -pointsize 20 -gravity center -annotate +0-8 'Vexmora' \
  -fill '#FFFF00' -font DejaVu-Sans -pointsize 10 -annotate +0+16 'EDID tools' \
  -colors 16 PNG8:bitmap129.png

# Cursor 131: a pointing hand, 32 x 32, black and white; the fingertip is the
# hot spot at 0,0.
convert -size 32x32 xc:none -fill white -stroke black -strokewidth 1 \
  -draw 'polygon 0,0 3,0 5,2 5,11 8,10 11,11 14,12 17,13 19,15 19,23 16,28 8,28 3,22 0,16 0,14 2,13 2,3 0,1' \
  -stroke black -draw 'line 8,10 8,16' -draw 'line 11,11 11,16' -draw 'line 14,12 14,17' \
  -colors 3 PNG8:cursor131.png

# The application icon for the desktop: drawn as SVG, rendered to the hicolor
# sizes (librsvg).
cd ../../packaging/icons
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.vexmora.Vexmora.svg -o "org.vexmora.Vexmora-$size.png"
done
