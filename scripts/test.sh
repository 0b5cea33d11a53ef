#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the normal build's tests, then every test again in an
# AddressSanitizer + UndefinedBehaviorSanitizer build (both programs and their windows included, offscreen),
# then builds the libFuzzer targets with clang and runs each for a few seconds.
# Fails on any failing test, sanitizer or fuzzer finding, leaks included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
# The pictures the tests have ImageMagick make (pages turned by known angles) are made once for both
# builds: a fresh cache each run, its files named by what made them.
export LUMI_TOOL_CACHE="$PWD/build-tool-cache"
rm -rf "$LUMI_TOOL_CACHE"
bash scripts/build.sh build -DLUMI_TESTS=ON -DLUMI_BENCH=ON
(cd build && ctest --output-on-failure -j "$jobs")

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
bash scripts/build.sh build-asan -DLUMI_CORE_ONLY=OFF -DLUMI_SANITIZE=ON -DLUMI_TESTS=ON -DLUMI_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j "$jobs")

# The fuzz targets of the README's fuzz configuration (without its tests and benchmarks, which the builds
# above run), so that they keep compiling and meet mutated corpus files on every run. Only the targets and
# the libraries they use are built.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLUMI_CORE_ONLY=ON -DLUMI_FUZZ=ON -DLUMI_TESTS=OFF \
    -DLUMI_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target lumi_fuzz
bash scripts/fuzz.sh build-fuzz 10
