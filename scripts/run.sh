#!/usr/bin/env bash
# The project's run command: sets up, builds and starts the game in its window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
if [ -x "$build/app/tintaro" ]; then
  exec "$build/app/tintaro" "$@"
fi
echo "run: everything is built; the game program itself does not exist yet (see README)."
