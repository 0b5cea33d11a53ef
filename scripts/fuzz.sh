#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds each, seeded with the corpus files of its
# format where ../shared/corpus lies beside the checkout (from nothing where it does not). The corpus is
# only read: new inputs go to a temporary folder, and a finding (crash, leak, timeout, memory beyond the
# targets' limits) is written to DIR/findings/ and fails the run.
#   scripts/fuzz.sh [DIR] [SECONDS]        DIR defaults to build-fuzz, SECONDS to 10
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${2:-10}
corpus=../shared/corpus

# The corpus folders that hold each target's format.
declare -A seeds=([tiff_reader]="libtiff scans" [jpeg_reader]="scans" [pdf_reader]="pdf")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/findings"
shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
if (( ${#targets[@]} == 0 )); then
    echo "fuzz: no targets in $dir/fuzz" >&2
    exit 1
fi
for target in "${targets[@]}"; do
    name=${target##*/fuzz_}
    folders=()
    for folder in ${seeds[$name]:-}; do
        if [[ -d $corpus/$folder ]]; then folders+=("$corpus/$folder"); fi
    done
    mkdir -p "$work/$name"
    echo "fuzz: $name for ${seconds} s, seeds: ${folders[*]:-none}"
    "$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$name-" "$work/$name" "${folders[@]}"
done
