#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the normal build's tests (g++), then every test again in
# an AddressSanitizer + UndefinedBehaviorSanitizer build with clang (both programs and their windows
# included, offscreen), then builds the libFuzzer targets with clang and runs each for a few seconds.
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

# The sanitizer build compiles with clang: in about half of g++'s time, and with its own warnings and
# sanitizer checks beside those of the normal build's g++.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
CXX=clang++ bash scripts/build.sh build-asan -DLUMI_CORE_ONLY=OFF -DLUMI_SANITIZE=ON -DLUMI_TESTS=ON -DLUMI_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j "$jobs")

# The README's fuzz configuration, configured and built whole exactly as the README gives it: the fuzz
# targets and the core libraries, every file of them compiled by clang (its tests and benchmarks are off,
# the builds above run those). Then each target meets mutated corpus files.
CXX=clang++ bash scripts/build.sh build-fuzz -DLUMI_CORE_ONLY=ON -DLUMI_FUZZ=ON -DLUMI_TESTS=OFF -DLUMI_BENCH=OFF
bash scripts/fuzz.sh build-fuzz 10
