#!/usr/bin/env bash
# Runs an example with the programs of a build folder (default build/release), in English.
#
#   bash examples/run.sh [BUILD]        the sphere example: zebsolve answers its job-name dialogue from the
#                                       command line (job "sphere", command file "sphere.zeb") and writes
#                                       the listing sphere.lst and the far-field pattern file
#                                       sphere/sphere.pat in the job's folder, in BUILD/example
#   bash examples/run.sh BUILD NAME     the example of the folder examples/NAME (meridian, symmetry,
#                                       coupling, timedom, interpol, chain), copied to BUILD/examples/NAME
#                                       and run there by its own run.sh with the build's programs (BUILD/bin) on the PATH
# Either way the last line printed names the file that holds the results ("results: PATH (what it holds)").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build/release}" && pwd)"
export ZEB_DIR="$here/../messages" NO_EXIT_WAIT=1 NO_CONSOLE=1 VORNE_LANGUAGE=1
if [ $# -ge 2 ]; then
    name="$2"
    [ -f "$here/$name/run.sh" ] || { echo "no example $name in $here" >&2; exit 1; }
    work="$build/examples/$name"
    rm -rf "$work" && mkdir -p "$build/examples"
    cp -r "$here/$name" "$work"
    export PATH="$build/bin:$PATH"
    # The example's own script ends with the line naming the file of its results.
    bash "$work/run.sh"
    exit 0
fi
work="$build/example"
rm -rf "$work" && mkdir -p "$work"
cp "$here"/sphere.zeb "$work"/
cd "$work"
"$build"/bin/zebsolve sphere zeb </dev/null
echo "zebsolve ended with code 0; pattern file: $work/sphere/sphere.pat (far-field level in dB around the equator)"
echo "results: $work/sphere.lst (surface pressures, radiation impedance, far-field table)"
