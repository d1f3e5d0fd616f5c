#!/usr/bin/env bash
# Compares the example case's listing and pattern file of this tree with those of another revision:
# builds REV (default: the first parent of HEAD) in a scratch worktree, runs examples/sphere.zeb with
# both solvers and prints the difference, ignoring only what changes from run to run (dates, clock
# times, CPU seconds). Exit status 0 when the two are the same.
#
#   scripts/compare-example.sh [REV] [BUILD]     BUILD: this tree's build folder (default build/release)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rev="${1:-HEAD~1}"
build="$(cd "${2:-$here/build/release}" && pwd)"
scratch="$(mktemp -d)"
trap 'git -C "$here" worktree remove --force "$scratch/src" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

git -C "$here" worktree add --detach "$scratch/src" "$rev" >/dev/null 2>&1
{ cmake -S "$scratch/src" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DZEB_TESTS=OFF &&
    cmake --build "$scratch/build" -j "$(nproc)" --target zebsolve wavsrc; } >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; exit 2; }

run() {  # run SOURCE BUILD: the example's outputs, normalised, into BUILD/example
    bash "$1/examples/run.sh" "$2" >/dev/null
    for f in sphere.lst sphere/sphere.pat; do
        sed -E -e 's#[0-9]{2}/[0-9]{2}/[0-9]{2}#MM/DD/YY#g' -e 's#[0-9]{2}:[0-9]{2}:[0-9]{2}#HH:MM:SS#g' \
            -e 's#[0-9]+\.[0-9]{2} s$#T s#' "$2/example/$f" >"$2/example/$(basename "$f").norm"
    done
}
run "$scratch/src" "$scratch/build"
run "$here" "$build"
status=0
for f in sphere.lst.norm sphere.pat.norm; do
    if ! diff -u "$scratch/build/example/$f" "$build/example/$f"; then status=1; fi
done
[ $status = 0 ] && echo "listing and pattern file identical to $rev apart from dates, times and CPU seconds"
exit $status
