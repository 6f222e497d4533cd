#!/usr/bin/env bash
# scripts/demo as a user calls it: its own usage, options with values passed on, paths taken
# from the caller's folder, and (with BUILT=1, in the tree's own build/sim) a run with nothing
# to build says nothing but the timeline.
#   demo_test.sh SOURCE_DIR ORIENTIX_SIM [BUILT]
set -uo pipefail
src=$1 sim=$2 built=${3:-0}
fail() { echo "demo_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

out=$("$src/scripts/demo" --help) || fail "--help failed"
[[ $out == "usage: scripts/demo "* ]] || fail "--help prints another usage: $out"
"$src/scripts/demo" --svg >/dev/null 2>"$work/err" && fail "--svg without a value was accepted"
grep -q -- "--svg needs a value" "$work/err" || fail "no word on the missing value: $(cat "$work/err")"

mkdir -p mine data
cp -r "$src/data/." data/
printf 'title Mine\n0s hold pitch 60\n1s end\n' >mine/one.scenario
out=$(ORIENTIX_DEMO_SIM=$sim "$src/scripts/demo" --data data --svg pictures/one.svg mine/one.scenario) ||
    fail "relative scenario, --data and --svg: $out"
[[ $out == "# Mine"* ]] || fail "not the scenario given: $out"
[ -s pictures/one.svg ] || fail "no drawing where --svg said"
[[ $out == *"The drawing of this timeline: $work/pictures/one.svg" ]] || fail "drawing's path: $out"

if [ "$built" = 1 ]; then
    out=$("$src/scripts/demo" --svg quiet.svg mine/one.scenario) || fail "the real demo failed: $out"
    [[ $out == "# Mine"* ]] || fail "a run with nothing to build is not quiet: $out"
fi
echo ok
