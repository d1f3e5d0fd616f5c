#!/usr/bin/env bash
# Runs the structural chain in this folder with zebsolve and zebvorlink (on the PATH) and perl; ZEB_DIR
# names the folder of the message file zeb.msg. Every run is the job "chain" (command file chain.zeb):
#  1. zebsolve with GENERATI PRE-VOR writes chain/chain.mata (the inverted fluid matrix), chain/chain.matb
#     (the element records), and PRESB, PRESM, VECS when the case has them (listing chain.lst, kept as
#     chain_pre.lst);
#  2. zebvorlink turns them into the coupling matrices chain/chain.matbx, chain.matby and chain.matbz,
#     which the structural package reads (listing chain.lstef);
#  3. the structural package computes the displacements and writes chain.vecux, chain.vecuy and
#     chain.vecuz in this folder, and for the monostatic diagram chain.uxmono, chain.uymono and
#     chain.uzmono: structure.pl plays it for a rigid-body motion along z of the radiation case, the
#     structure held still under the waves (its arguments: the job, the nodes, the motion of the radiation
#     case, the motion under a wave of 1 Pa, the THETA of each monostatic direction);
#  4. zebsolve with GENERATI POST-VOR sums the surface pressure from the coupling matrices and the
#     displacements, and the monostatic pressures (listing chain.lst); its commands are those of chain.zeb
#     with GENERATI POST-VOR, in the copy chain.post (the second word of the command line names the
#     command file's extension), so that chain.zeb itself is never edited. The edit takes the GENERATI
#     record in every spelling the solver reads (the keyword and its mode shortened or the keyword longer,
#     either case: `GENERATION PRE-VOR` as zebvorrun writes it), so that steps 3 and 4 also follow a run
#     of `zebvorrun chain 238.7324`, which does steps 1 and 2 on chain.zeb itself.
set -euo pipefail
cd "$(dirname "$0")"
export VORNE_LANGUAGE=1 NO_EXIT_WAIT=1 NO_CONSOLE=1
zebsolve chain zeb </dev/null
mv chain.lst chain_pre.lst
zebvorlink chain zeb </dev/null
perl structure.pl chain 74 1.0e-6 0 0 45 90 135 180
sed -E 's/^([[:blank:]]*(G|GE|GEN|GENE|GENER|GENERA|GENERAT|GENERATI[[:alpha:]]*)[[:blank:],]+)(PR|PRE|PRE-|PRE-V|PRE-VO|PRE-VOR)([[:blank:],*]|$)/\1POST-VOR\4/I' chain.zeb >chain.post
zebsolve chain post </dev/null
rm chain.post
echo "results: $PWD/chain.lst (surface pressures and monostatic table of the post-generation)"
