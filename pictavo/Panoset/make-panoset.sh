#!/usr/bin/env bash
# Rebuilds the kit files from nothing but GraphicsMagick; the committed files
# are what this script wrote. Run from this folder.
set -euo pipefail
cd "$(dirname "$0")"

background='#1c2430'  # dark slate, so that slides of any colour stand out
box='#2a3545'
edge='#5a6a80'

# The 4 x 4 grid of a table page: cells of 160 x 120, a 128 x 96 box in each
# at (16 + 160 * column, 12 + 120 * row). The box outline lies just outside
# the box, so a thumbnail that fills its box covers none of it.
draw=""
for row in 0 1 2 3; do
  for column in 0 1 2 3; do
    x=$((16 + 160 * column)); y=$((12 + 120 * row))
    draw+="rectangle $((x - 1)),$((y - 1)) $((x + 128)),$((y + 96)) "
  done
done
gm convert -size 640x480 "xc:$background" -fill "$box" -stroke "$edge" -draw "$draw" \
  -interlace None -quality 92 JPEG:pvbase.jpv

# The multi file shows one thumbnail in the box of cell 0.
gm convert -size 160x120 "xc:$background" -fill "$box" -stroke "$edge" \
  -draw "rectangle 15,11 144,108" -interlace None -quality 92 JPEG:pvmulti.jpv

# The pointer: the frame the viewer lays over the chosen cell of a table page,
# a 4-pixel ring around the 128 x 96 box on black.
gm convert -size 160x120 xc:black -fill none -stroke '#ffd040' -strokewidth 4 \
  -draw "rectangle 12,8 147,111" -interlace None -quality 92 JPEG:frame
