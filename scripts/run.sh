#!/usr/bin/env bash
# Sets up the machine, builds, and starts Lumidoc (arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the programs: a machine set up to run them needs no test or benchmark libraries.
bash scripts/build.sh build -DLUMI_TESTS=OFF -DLUMI_BENCH=OFF
exec build/lumidoc "$@"
