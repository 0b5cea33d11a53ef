#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   scripts/setup.sh          packages to build and run the programs
#   scripts/setup.sh --test   also the test, benchmark, fuzz and reference tools
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkg-config
            libtiff-dev libjpeg62-turbo-dev zlib1g-dev
            qt6-base-dev qt6-translations-l10n fonts-nanum)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev
           clang libclang-rt-14-dev lld
           libtiff-tools imagemagick libleptonica-dev poppler-utils qpdf libimage-exiftool-perl img2pdf xvfb xauth xdotool)

wanted=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
    wanted+=("${test_pkgs[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if (( ${#missing[@]} )); then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
