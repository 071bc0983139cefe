#!/usr/bin/env bash
# The project's test command: sets up, builds and runs every test with CTest; then builds the
# libraries and unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer in a folder
# of their own and runs them there too, since some faults only show as memory errors. The second
# build leaves out what the first already covered and what costs the most to build under the
# sanitizers: the sample content, the benchmarks and the level maker (so the end-to-end tests,
# which need the level maker, are skipped there). TINTARO_SANITIZER_TESTS=0 skips it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TINTARO_BUILD_DIR:-$root/build}
# A build folder made here (as on CI's fresh clone) is optimised as usual but without debug
# information, which is a third of the compile time and which no test reads, and with the
# standard headers precompiled (a third of the rest); an existing folder keeps its own settings
# (and its compiler cache, which cannot store units built with precompiled headers).
configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
    -DTINTARO_PCH=ON)
fi
# Each phase prints its wall and CPU time, so a CI log shows where the run's time goes.
TIMEFORMAT='test.sh: %R s wall, %U s user, %S s sys'
echo "test.sh: build $build"
time bash "$root/scripts/build.sh" "${configure[@]}"
echo "test.sh: tests in $build"
time (cd "$build" && ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@")

if [ "${TINTARO_SANITIZER_TESTS:-1}" != 0 ]; then
  sanitized=${TINTARO_SANITIZER_BUILD_DIR:-$build-sanitize}
  fresh=()
  [ -f "$sanitized/CMakeCache.txt" ] || fresh=(-DTINTARO_PCH=ON)
  # -O1 with line tables only: about half the compile time of the default -O2 -g, and readable
  # reports.
  echo "test.sh: build $sanitized"
  time TINTARO_BUILD_DIR=$sanitized bash "$root/scripts/build.sh" -DTINTARO_SANITIZE=address,undefined \
    -DTINTARO_CONTENT=OFF -DTINTARO_BENCH=OFF -DTINTARO_TOOLS=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" "${fresh[@]}"
  # The GL cases run Mesa's driver, which leaks inside itself and is unloaded before
  # LeakSanitizer can name it; the exact renderer's cases cover our drawing code there.
  echo "test.sh: tests in $sanitized"
  time (cd "$sanitized" && ctest --output-on-failure --timeout 300 -j "$(nproc)" -E Accelerated "$@")
fi
