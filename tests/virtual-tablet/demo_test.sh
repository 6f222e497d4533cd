#!/usr/bin/env bash
# scripts/demo as a user calls it: its own usage, options with values passed on, paths taken
# from the caller's folder; what it says while it builds (a stand-in cmake prints a build's
# lines), and nothing when there is nothing to build; and (with BUILT=1, in the tree's own
# build/sim) the real run with nothing to build says nothing but the timeline.
#   demo_test.sh SOURCE_DIR ORIENTIX_SIM [BUILT]
set -uo pipefail
src=$1 sim=$2 built=${3:-0}
fail() { echo "demo_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A cmake that builds nothing: it prints what $FAKE_BUILD says and answers $FAKE_RC.
mkdir bin
cat >bin/cmake <<'FAKE'
#!/usr/bin/env bash
case " $* " in *" --build "*) [ -n "${FAKE_BUILD:-}" ] && printf '%s\n' "$FAKE_BUILD" ;; esac
exit "${FAKE_RC:-0}"
FAKE
chmod +x bin/cmake
demo() { PATH=$work/bin:$PATH ORIENTIX_DEMO_SIM=$sim "$src/scripts/demo" "$@"; }

out=$(demo --help) || fail "--help failed"
[[ $out == "usage: scripts/demo "* ]] || fail "--help prints another usage: $out"
demo --svg >/dev/null 2>"$work/err" && fail "--svg without a value was accepted"
grep -q -- "--svg needs a value" "$work/err" || fail "no word on the missing value: $(cat "$work/err")"

mkdir -p mine data
cp -r "$src/data/." data/
printf 'title Mine\n0s hold pitch 60\n1s end\n' >mine/one.scenario
out=$(FAKE_BUILD="[100%] Built target orientix-sim" demo --data data --svg pictures/one.svg mine/one.scenario) ||
    fail "relative scenario, --data and --svg: $out"
[[ $out == "# Mine"* ]] || fail "not the scenario given, or not quiet with nothing to build: $out"
[ -s pictures/one.svg ] || fail "no drawing where --svg said"
[[ $out == *"The drawing of this timeline: $work/pictures/one.svg" ]] || fail "drawing's path: $out"

build="[ 40%] Building CXX object src/CMakeFiles/orientix_core.dir/engine/RotationObserver.cpp.o
[ 97%] Linking CXX executable orientix-sim
[100%] Built target orientix-sim"
out=$(FAKE_BUILD=$build demo --svg one.svg mine/one.scenario) || fail "a build with work: $out"
[[ $out == "== building orientix-sim"* ]] || fail "the build is not announced: $out"
[[ $out == *"  [ 40%] compiling src/engine/RotationObserver.cpp"* ]] || fail "no file named: $out"
[[ $out == *"  [ 97%] linking executable orientix-sim"* ]] || fail "no link named: $out"
[[ $out == *"== built"*"# Mine"* ]] || fail "the timeline does not follow the build: $out"

out=$(FAKE_RC=1 FAKE_BUILD="main.cpp:1: error: oops" demo mine/one.scenario 2>&1) && fail "a failed build played"
[[ $out == *"main.cpp:1: error: oops"*"scripts/demo: the build failed"* ]] || fail "the failure is not shown: $out"

if [ "$built" = 1 ]; then
    out=$("$src/scripts/demo" --svg quiet.svg mine/one.scenario) || fail "the real demo failed: $out"
    [[ $out == "# Mine"* ]] || fail "a run with nothing to build is not quiet: $out"
fi
echo ok
