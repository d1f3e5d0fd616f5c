#!/usr/bin/env bash
# Runs the example in this folder: zebsolve (on the PATH) answers its job-name dialogue from the command
# line (job "meridian", command file "meridian.zeb") and writes
# the listing meridian.lst: the surface pressures of both load cases and their far-field tables.
# ZEB_DIR names the folder of the message file zeb.msg.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
zebsolve meridian zeb </dev/null
echo "results: $PWD/meridian.lst (surface pressures and far-field tables of both load cases)"
