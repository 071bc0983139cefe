#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots/<W>x<H>/ by playing the sample content with the
# headless game at four window shapes (portrait phone, small phone, large phone, landscape
# desktop): the task panel and its tips panel, the home screen, a library tab, My Works, the
# level-selected popup of a locked picture, the settings popup, the Discover screen, a picture in
# play and the completion panel, the splash, the start-up overlay and its sign-in question, the
# share panel and the leaderboard, and from the library a detailed mandala in play and a finished
# one (then, by scripts/create-screenshots.sh, the Create card, its progress and the new picture in
# My Works). The README shows some of them. Needs a built tree (scripts/build.sh) and python3 (to turn a state
# dump into taps).
# Drawn with the GL renderer of the offscreen driver (Mesa), as the window draws.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=${TINTARO_SCREENSHOT_SIZES:-"540x960 360x640 1080x1920 1280x720"}

for size in $sizes; do
  out=$root/docs/screenshots/$size
  mkdir -p "$out"
  rm -rf "$work/data" "$work/pictures"
  play() {
    "$build/app/tintaro" --headless --size "$size" --data-dir "$work/data" \
      --accelerated --pictures-dir "$work/pictures" --loading-seconds "${LOADING:-0}" \
      --script "$1" 2>>"$work/log.txt"
  }
  # Window pixels of a point given in canvas units from the top-left corner: the canvas matches
  # a 1080 x 1920 reference half by width, half by height.
  python3 - "$size" "$out" "$work/browse.txt" <<'PYTHON'
import math, sys
w, h = map(int, sys.argv[1].split("x"))
out, script = sys.argv[2], sys.argv[3]
s = math.sqrt((w / 1080) * (h / 1920))
px = lambda x, y: "%d %d" % (round(x * s), round(y * s))
lines = ["wait 2", "screenshot %s/tasks.png" % out,
         "click TaskGoAhead_1_1", "wait 0.5", "screenshot %s/tips.png" % out,
         "click TipsClose", "click TaskPanelClose", "wait 0.5",
         # The daily reward, when it is offered, opens at start-up too.
         "click-if-shown close_button", "wait 0.5", "wait-idle 120",
         "screenshot %s/home.png" % out,
         # The "Nature" tab (the fourth, 250 units wide) under the 190-unit top bar.
         # Thumbnails load in the background: the shots wait until they are drawn.
         "tap " + px(3 * 250 + 125, 190 + 60), "wait 1", "wait-idle 120",
         "drag %s %s 0.4" % (px(w / s / 2, h / s * 0.7), px(w / s / 2, h / s * 0.55)), "wait 1", "wait-idle 120",
         "screenshot %s/library.png" % out,
         "level 0 3", "wait 1", "wait-idle 120", "screenshot %s/level_popup.png" % out,
         "click SelectLevelPopup/frame/card/close_button", "wait 0.5",
         "click settings_button", "wait 0.6", "screenshot %s/settings.png" % out,
         "click settings_popup/frame/card/close_button", "wait 0.5",
         # The Discover screen: its banner pictures load in the background.
         "click nav_discover", "wait 1", "wait-idle 120", "screenshot %s/discover.png" % out,
         "click nav_library", "wait 0.5",
         "level 0 1", "wait-loaded 30", "wait 0.5", "dump %s.level.json" % script]
open(script, "w").write("\n".join(lines) + "\n")
PYTHON
  play "$work/browse.txt"

  # The shell and sharing: the splash, the start-up overlay (its bar runs 15 s; it waits while
  # the sign-in question is up), the share panel and the leaderboard of a signed-out player.
  rm -rf "$work/data"
  cat >"$work/shell.txt" <<SCRIPT
frames 20
screenshot $out/splash.png
wait 1.3
screenshot $out/loading.png
click shell_leaderboard
wait 0.4
screenshot $out/login_question.png
click login_question/panel/card/cancel_button
wait 3
click-if-shown TaskPanelClose
click-if-shown close_button
wait 0.5
click settings_button
wait 0.6
click share_app
wait 1
screenshot $out/share.png
click share_close_button
wait 0.5
click settings_button
wait 0.6
click leaderboard
wait 1
screenshot $out/leaderboard.png
quit
SCRIPT
  LOADING=15 play "$work/shell.txt"

  # Colour the picture: half of its colours, a zoom for the play shot, then the rest; then My
  # Works, which now holds the picture.
  python3 - "$work/browse.txt.level.json" "$work/play.txt" "$out" "$size" <<'PYTHON'
import collections, json, math, sys
dump = json.load(open(sys.argv[1]))
out = sys.argv[3]
w, h = map(int, sys.argv[4].split("x"))
taps = collections.defaultdict(list)
for region in dump["level"]["regions"]:
    if region["colorIndex"] >= 0:
        taps[region["colorIndex"]].append((region["numberX"], region["numberY"]))
colours = sorted(taps)
lines = ["wait 2", "click TaskPanelClose", "level 0 1", "wait-loaded 30", "wait 0.5"]
def colour(c):
    lines.append("select-color %d" % c)
    lines.extend("tap-pixel %d %d" % xy for xy in taps[c])
half = colours[: max(1, len(colours) // 2)]
for c in half:
    colour(c)
# Pinch in the middle of the picture view (the upper part of a portrait screen, the left part of
# a landscape one).
cx, cy = (w // 2, h * 7 // 16) if h >= w else (w * 3 // 10, h // 2)
d = min(w, h) // 4
lines += ["select-color %d" % colours[len(half)], "wait 0.5",
          "pinch %d %d %d %d 0.5" % (cx, cy, d, d * 4 // 3), "wait 1",
          "screenshot %s/play.png" % out,
          "pinch %d %d %d %d 0.5" % (cx, cy, d * 4 // 3, d * 2 // 3), "wait 1"]
for c in colours[len(half):]:
    colour(c)
lines += ["wait 1.5", "screenshot %s/completed.png" % out, "click done_button", "wait 0.6",
          "click nav_my_works", "wait 1", "wait-idle 120", "screenshot %s/my_works.png" % out, "quit"]
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PYTHON
  play "$work/play.txt"

  # The library's detail: a mandala of some 200 regions half coloured and zoomed in, and a
  # smaller mandala finished. Each level's regions come from a dump of its own run.
  mandalas=$(python3 -c "import json; c=json.load(open('$build/game_catalogue.json'))['categories']; print([x['displayName'] for x in c].index('Mandalas'))")
  for n in 0 1; do
    rm -rf "$work/data"
    printf 'wait 2\nlevel %s %s\nwait-loaded 30\nwait 0.5\ndump %s\nquit\n' "$mandalas" "$n" \
      "$work/mandala_$n.json" >"$work/dump.txt"
    play "$work/dump.txt"
  done
  python3 - "$work" "$out" "$size" "$mandalas" <<'PYTHON'
import collections, json, sys
work, out, size, category = sys.argv[1:5]
w, h = map(int, size.split("x"))
def taps(n):
    dump = json.load(open("%s/mandala_%d.json" % (work, n)))
    by = collections.defaultdict(list)
    for region in dump["level"]["regions"]:
        if region["colorIndex"] >= 0:
            by[region["colorIndex"]].append((region["numberX"], region["numberY"]))
    return by
def colour(lines, by, colours):
    for c in colours:
        lines.append("select-color %d" % c)
        lines.extend("tap-pixel %d %d" % xy for xy in by[c])
detail = taps(1)
colours = sorted(detail)
lines = ["wait 2", "level %s 1" % category, "wait-loaded 30", "wait 0.5"]
colour(lines, detail, colours[: len(colours) * 3 // 5])
cx, cy = (w // 2, h * 7 // 16) if h >= w else (w * 3 // 10, h // 2)
d = min(w, h) // 4
lines += ["select-color %d" % colours[len(colours) * 3 // 5], "wait 0.5",
          "pinch %d %d %d %d 0.5" % (cx, cy, d, d * 2), "wait 1",
          "screenshot %s/detail_play.png" % out, "quit"]
open(work + "/detail.txt", "w").write("\n".join(lines) + "\n")
finished = taps(0)
lines = ["wait 2", "level %s 0" % category, "wait-loaded 30", "wait 0.5"]
colour(lines, finished, sorted(finished))
# Long enough for the coins of the award to land.
lines += ["wait 4", "screenshot %s/mandala_completed.png" % out, "quit"]
open(work + "/mandala.txt", "w").write("\n".join(lines) + "\n")
PYTHON
  rm -rf "$work/data"
  play "$work/detail.txt"
  rm -rf "$work/data"
  play "$work/mandala.txt"
  echo "screenshots written to $out"
done

# A picture of the player's own: the Create card, its progress and My Works.
TINTARO_SCREENSHOT_SIZES="$sizes" bash "$root/scripts/create-screenshots.sh"
