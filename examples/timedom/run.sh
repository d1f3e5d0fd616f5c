#!/usr/bin/env bash
# Runs the example in this folder: zebsolve (on the PATH) answers its job-name dialogue from the command
# line (job "timedom", command file "timedom.zeb") and writes
# the listing timedom.lst and the histories timedom.info (step, time, node, incident, scattered, total pressure).
# ZEB_DIR names the folder of the message file zeb.msg.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
zebsolve timedom zeb </dev/null
echo "results: $PWD/timedom.info (histories: step, time, node, incident, scattered, total pressure)"
