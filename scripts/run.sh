#!/usr/bin/env bash
# Sets up the machine, builds, and starts Lumidoc.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DLUMI_BENCH=OFF
if [[ -x build/lumidoc ]]; then
    exec build/lumidoc "$@"
fi
echo "Built. Lumidoc itself is not part of this build yet."
