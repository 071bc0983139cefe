#!/usr/bin/env bash
# Makes the screenshots of a picture of the player's own in docs/screenshots/<W>x<H>/: the Create
# card, the photo converter's progress, the new picture leading My Works, and a refused file. The photo is one of
# the MATE desktop's backgrounds (Debian's mate-backgrounds, GPL-2+, as in the library), else a
# drawn one. The card starts in ~/Pictures (nothing is saved there). Needs a built tree
# (scripts/build.sh); run by scripts/readme-screenshots.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=${TINTARO_SCREENSHOT_SIZES:-"540x960 360x640 1080x1920 1280x720"}
photo=/usr/share/backgrounds/mate/nature/LadyBird.jpg
if [ ! -f "$photo" ]; then
  photo=$work/photo.jpg
  convert -size 900x600 gradient:skyblue-white -fill orange -draw "circle 600,200 600,110" \
    -fill darkgreen -draw "rectangle 0,420 900,600" "$photo"
fi

echo "shopping list" > "$work/notes.jpg"

for size in $sizes; do
  out=$root/docs/screenshots/$size
  mkdir -p "$out"
  rm -rf "$work/data"
  cat > "$work/create.txt" <<SCRIPT
wait 2
click TaskPanelClose
wait 0.5
click-if-shown close_button
wait 0.5
wait-idle 120
click nav_create
wait 0.6
screenshot $out/create.png
import $photo
wait 1
screenshot $out/create_progress.png
wait-import 120
wait 0.5
wait-idle 120
screenshot $out/my_works_created.png
click nav_create
wait 0.6
import $work/notes.jpg
wait-import 30
wait 0.3
screenshot $out/create_refused.png
SCRIPT
  "$build/app/tintaro" --headless --size "$size" --data-dir "$work/data" --accelerated \
    --pictures-dir "$HOME/Pictures" --loading-seconds 0 --script "$work/create.txt" \
    2>>"$work/log.txt"
done
