#!/usr/bin/env bash
# Runs the example in this folder: zebsolve (on the PATH) answers its job-name dialogue from the command
# line (job "symmetry", command file "symmetry.zeb") and writes
# the listing symmetry.lst: the four decomposition cases, the recombined surface pressures and the far-field table.
# ZEB_DIR names the folder of the message file zeb.msg.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
zebsolve symmetry zeb </dev/null
echo "results: $PWD/symmetry.lst (the recombined surface pressures and the far-field table)"
