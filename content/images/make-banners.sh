#!/usr/bin/env bash
# Makes the Discover banner pictures (banner_*.jpg, 900 x 340) from the thumbnails of a content
# build (<build>/content-work/*.thumb.png: the line art on the left half, the coloured picture on
# the right; Twemoji pictures are CC BY 4.0, the mandalas generated). Needs ImageMagick. The pictures are committed; run this again only to change them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=${1:-$here/../../build/content-work}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
half() {  # half FILE left|right OUT
  local x=0
  [ "$2" = right ] && x=152
  convert "$work/$1.thumb.png" -crop 152x150+$x+0 +repage -resize 200x200 "$3"
}
card() {  # card IN OUT: the picture on a white card
  convert "$1" -bordercolor white -border 12 "$2"
}
banner() {  # banner OUT TOP BOTTOM TITLE SUBTITLE CARD...
  local out=$1 top=$2 bottom=$3 title=$4 subtitle=$5
  shift 5
  convert -size 900x340 gradient:"$top"-"$bottom" -rotate 0 "$tmp/bg.png"
  local x=900
  for c in "$@"; do x=$((x - 224 - 14)); done
  local args=() i=0
  for c in "$@"; do
    args+=("$c" -geometry "+$((x + i * 238))+58" -composite)
    i=$((i + 1))
  done
  convert "$tmp/bg.png" "${args[@]}" \
    -font "$font" -fill white -pointsize 44 -annotate +34+130 "$title" \
    -pointsize 24 -fill '#FFFFFFDD' -annotate +36+180 "$subtitle" \
    -quality 86 "$out"
}
half 010_cat_face left "$tmp/cat_l.png"; card "$tmp/cat_l.png" "$tmp/c1.png"
half 010_cat_face right "$tmp/cat_r.png"; card "$tmp/cat_r.png" "$tmp/c2.png"
banner "$here/banner_1.jpg" '#B03BA8' '#6A3FC8' 'Tap. Fill.' 'Numbers into colours' "$tmp/c1.png" "$tmp/c2.png"
half 010_hibiscus right "$tmp/h.png"; card "$tmp/h.png" "$tmp/c3.png"
half 160_savanna right "$tmp/s.png"; card "$tmp/s.png" "$tmp/c4.png"
banner "$here/banner_2.jpg" '#E2693C' '#C8356A' 'New every day' 'A fresh picture daily' "$tmp/c3.png" "$tmp/c4.png"
half 070_mandala_106 left "$tmp/m1.png"; card "$tmp/m1.png" "$tmp/c5.png"
half 090_mandala_109 right "$tmp/m2.png"; card "$tmp/m2.png" "$tmp/c6.png"
banner "$here/banner_3.jpg" '#2E7D8C' '#33408F' 'Mandalas' 'Slow down, colour in' "$tmp/c5.png" "$tmp/c6.png"
