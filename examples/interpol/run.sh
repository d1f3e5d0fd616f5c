#!/usr/bin/env bash
# Runs the two-frequency interpolation in this folder with zebsolve and zebap (on the PATH); ZEB_DIR names
# the folder of the message file zeb.msg. Every run is the job "interpol" (command file interpol.zeb):
#  1. at each bound frequency f1 = 230 and f2 = 250 Hz, the storage run (storage.zeb with its FREQUENC value
#     set to the bound) leaves interpol/interpol.mata and interpol/interpol.matb; zebap turns MATB into
#     MATBX, MATBY and MATBZ; the four are renamed with the bound's suffix f1 or f2: interpol.mataf1,
#     interpol.matbxf1, interpol.matbyf1, interpol.matbzf1 (f2 for the upper bound); each storage run's
#     listing is kept as interpol_f1.lst and interpol_f2.lst;
#  2. the frequency run (frequency.zeb) at 238.7324 Hz reads the eight bound files, interpolates the
#     system and solves it; MATRICES REMOVAL deletes the bound files after use. Its listing: interpol.lst.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
bounds=(230 250)
for bound in 1 2; do
    # The storage run at the bound frequency: the record after FREQUENC takes the bound's value.
    sed "/^FREQUENC/{n;s/.*/${bounds[bound - 1]}/}" storage.zeb >interpol.zeb
    zebsolve interpol zeb </dev/null
    zebap interpol zeb </dev/null
    mv interpol/interpol.mata "interpol/interpol.mataf$bound"
    for c in x y z; do mv "interpol/interpol.matb$c" "interpol/interpol.matb${c}f$bound"; done
    mv interpol.lst "interpol_f$bound.lst"
done
cp frequency.zeb interpol.zeb
zebsolve interpol zeb </dev/null
echo "results: $PWD/interpol.lst (surface pressures of the interpolated system at 238.7324 Hz)"
