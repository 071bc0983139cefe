#!/usr/bin/env bash
# Draws the task panel's pictures into app/assets/Sprites/ (committed; run again after changing
# them): task icons as a white glyph on a rounded tile in the app's colours, and the two chain
# badges "zhu" (the main chain) and "zhi" (the other chains). Needs ImageMagick and DejaVu Sans.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/app/assets/Sprites"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$out"

# tile NAME GLYPH COLOUR
tile() {
  convert -size 128x128 xc:none -fill "$3" -draw "roundrectangle 4,4 123,123 28,28" \
    -font "$font" -pointsize 76 -fill white -gravity center -annotate +0+2 "$2" \
    -define png:exclude-chunks=date,time "$out/$1.png"
}
# badge NAME GLYPH COLOUR
badge() {
  convert -size 64x64 xc:none -fill white -draw "circle 32,32 32,1" -fill "$3" \
    -draw "circle 32,32 32,6" -font "$font" -pointsize 34 -fill white -gravity center \
    -annotate +0+1 "$2" -define png:exclude-chunks=date,time "$out/$1.png"
}

accent='#b73bad'; gold='#f0a818'; rose='#e0567a'; leaf='#3fa66b'; sky='#3b8fd9'; ink='#5a4f7a'
tile brush '✎' "$accent"
tile star '★' "$gold"
tile heart '♥' "$rose"
tile flower '✿' "$rose"
tile leaf '☘' "$leaf"
tile sun '☀' "$gold"
tile compass '✦' "$sky"
tile share '✉' "$sky"
tile picture '▣' "$ink"
tile check '✔' "$leaf"
tile bulb '☼' "$accent"
tile trophy '♛' "$gold"
badge zhu '★' "$gold"
badge zhi '◆' "$accent"
