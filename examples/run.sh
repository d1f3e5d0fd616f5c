#!/usr/bin/env bash
# Runs the example case with the solver of a build folder: zebsolve answers its job-name dialogue from the
# command line (job "sphere", command file "sphere.zeb"), writes the listing sphere.lst and the far-field
# pattern file sphere/sphere.pat in the job's folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build/release}" && pwd)"
work="$build/example"
rm -rf "$work" && mkdir -p "$work"
cp "$here"/sphere.zeb "$work"/
cd "$work"
export ZEB_DIR="$here/../messages" NO_EXIT_WAIT=1 NO_CONSOLE=1
"$build"/solver/zebsolve sphere zeb </dev/null
echo "zebsolve ended with code 0"
echo "listing:      $work/sphere.lst (surface pressures, radiation impedance, far-field table)"
echo "pattern file: $work/sphere/sphere.pat (far-field level in dB around the equator)"
