#!/usr/bin/env bash
# Runs the skew set through the programs' three roads (Z on the whole page, the batch step's middle third,
# Shift+Z on a region) and prints the set's score tables, ours beside Leptonica's every reading and its
# confident ones (confidence 3 or more, else 0), kind by kind.
#   bench/skewset/score.sh [BUILD_DIR] [SET_DIR]
set -euo pipefail
build=${1:-build}
set_dir=${2:-$(dirname "$0")/../../../shared/skewset}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/lumi_skewset" "$set_dir" "$out"
for road in z third region; do
    case $road in
        z) title="Z, the whole page" ;;
        third) title="the batch step's middle third" ;;
        region) title="Shift+Z, a region" ;;
    esac
    echo "== $title: ours | Leptonica, every reading | Leptonica, confident"
    # The kind column once, then n, straight, crooked, left, worse, mean r, max r of each reader.
    paste <("$set_dir/score.py" "$out/ours_$road") \
          <("$set_dir/score.py" "$out/lept_$road" | cut -c36-) \
          <("$set_dir/score.py" "$out/leptc_$road" | cut -c36-) | tr '\t' '|'
    echo
done
