#!/usr/bin/env bash
# Makes the README's screenshots (docs/screenshots/*.png) by playing the sample content with the
# headless game: the home screen, a library tab, a picture in play and the completion panel.
# Needs a built tree (scripts/build.sh) and python3 (to turn a state dump into taps). Drawn with
# the GL renderer of the offscreen driver (Mesa), as the window draws.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

play() {
  "$build/app/tintaro" --headless --size 540x960 --data-dir "$work/data" \
    --accelerated --pictures-dir "$work/pictures" --script "$1" 2>>"$work/log.txt"
}

# The home screen, then the "Nature" tab of the library; the picture's regions for the next run.
cat >"$work/browse.txt" <<SCRIPT
wait 2
screenshot $out/home.png
tap 438 125
wait 1.5
drag 270 700 270 520 0.4
wait 1
screenshot $out/library.png
level 0 1
wait-loaded 30
wait 0.5
dump $work/level.json
SCRIPT
play "$work/browse.txt"

# Colour the picture: half of its colours, a zoom for the play shot, then the rest.
python3 - "$work/level.json" "$work/play.txt" "$out" <<'PYTHON'
import collections, json, sys
dump = json.load(open(sys.argv[1]))
taps = collections.defaultdict(list)
for region in dump["level"]["regions"]:
    if region["colorIndex"] >= 0:
        taps[region["colorIndex"]].append((region["numberX"], region["numberY"]))
colours = sorted(taps)
lines = ["wait 2", "level 0 1", "wait-loaded 30", "wait 0.5"]
def colour(c):
    lines.append("select-color %d" % c)
    lines.extend("tap-pixel %d %d" % xy for xy in taps[c])
half = colours[: max(1, len(colours) // 2)]
for c in half:
    colour(c)
lines += ["select-color %d" % colours[len(half)], "wait 0.5",
          "pinch 270 420 150 200 0.5", "wait 1", "screenshot %s/play.png" % sys.argv[3],
          "pinch 270 420 200 100 0.5", "wait 1"]
for c in colours[len(half):]:
    colour(c)
lines += ["wait 1.5", "screenshot %s/completed.png" % sys.argv[3], "quit"]
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PYTHON
play "$work/play.txt"
echo "screenshots written to $out"
