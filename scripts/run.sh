#!/usr/bin/env bash
# The project's run command: sets up, builds and starts the game in its window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
exec "$build/app/tintaro" "$@"
