#!/usr/bin/env bash
# Runs the example in this folder: zebsolve (on the PATH) answers its job-name dialogue from the command
# line (job "coupling", command file "coupling.zeb") and writes
# the listing coupling.lst: the surface pressures of the least-squares solution.
# ZEB_DIR names the folder of the message file zeb.msg.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
zebsolve coupling zeb </dev/null
echo "results: $PWD/coupling.lst (surface pressures of the least-squares solution)"
