#!/usr/bin/env bash
# Runs the example case with the solver of a build folder: zebsolve answers its job-name dialogue
# from the command line (job "piston", command file "piston.zeb") and writes piston.lst.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build/release}" && pwd)"
work="$build/example"
rm -rf "$work" && mkdir -p "$work"
cp "$here"/piston.zeb "$work"/
cd "$work"
export ZEB_DIR="$here/../messages" NO_EXIT_WAIT=1 NO_CONSOLE=1
"$build"/solver/zebsolve piston zeb </dev/null
echo "zebsolve ended with code 0; listing: $work/piston.lst"
