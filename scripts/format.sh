#!/usr/bin/env bash
# Formats every C++ file of ours in place with the committed .clang-format.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
git ls-files -co --exclude-standard -- '*.h' '*.cpp' | xargs -r clang-format -i
