#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
# clang builds the fuzz targets (its libFuzzer and sanitizer runtimes come with it), libomp-dev is
# clang's OpenMP. libopenblas-dev brings Debian's pthread build of OpenBLAS, whose thread count the solver
# sets to the cores free at each stage; the OpenMP build (libopenblas-openmp-dev) was no faster beside the
# element pass and the field loops and, on more threads than free cores, its factorisation was three times
# slower still. libopenblas0-openmp, the OpenMP build's library alone, installs beside it (in its own folder,
# below the pthread build in the alternatives for libblas.so.3, 95 against 100), so that the thread tests run
# on it too: its count setter also sets OpenMP's. libxxhash-dev gives the XXH64 checksums of the record of the
# case.
packages=(cmake make g++ clang libomp-dev libopenblas-dev libopenblas0-openmp libgtest-dev libgmock-dev libbenchmark-dev
          libxxhash-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
