#!/usr/bin/env bash
# scripts/release installs what it needs, as scripts/demo and scripts/test do: a package that is
# missing is installed (apt-get, through sudo when not root) before anything is built, nothing is
# installed when all is there, and a failed install stops the release with a word on it. The
# package manager and cmake are stand-ins here: nothing is installed and nothing is built.
#   release_install.sh SOURCE_DIR
set -uo pipefail
src=$1
fail() { echo "release_install: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
# dpkg -s PACKAGE: installed unless named in $MISSING.
cat >"$work/bin/dpkg" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = -s ] || exit 2
case " ${MISSING:-} " in *" $2 "*) exit 1 ;; esac
exit 0
FAKE
# apt-get and sudo: each call recorded; apt-get answers $APT_RC.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
exit "${APT_RC:-0}"
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
echo "sudo $1" >>"$CALLS"
"$@"
FAKE
# cmake: the release goes no further than its configure step.
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "cmake" >>"$CALLS"
exit 1
FAKE
chmod +x "$work/bin/"*

release() { # MISSING APT_RC
    : >"$work/calls"
    PATH=$work/bin:$PATH CALLS=$work/calls MISSING=$1 APT_RC=$2 SOURCE_DATE_EPOCH=946684800 \
        "$src/scripts/release" --build-dir "$work/build" --out "$work/dist" >"$work/out" 2>&1
}

release "nsis pandoc" 0 && fail "the stand-in cmake fails, yet the release succeeded"
grep -q "^== installing: nsis pandoc$" "$work/out" || fail "the install is not announced: $(cat "$work/out")"
grep -q "^apt-get install -y -q --no-install-recommends nsis pandoc$" "$work/calls" ||
    fail "not installed: $(cat "$work/calls")"
if [ "$(id -u)" -eq 0 ]; then first="apt-get update -q"; else first="sudo apt-get"; fi
[ "$(head -n 1 "$work/calls")" = "$first" ] ||
    fail "not '$first' first: $(cat "$work/calls")"
[ "$(tail -n 1 "$work/calls")" = cmake ] || fail "the build does not come after the install: $(cat "$work/calls")"
grep -q "apt-get install" "$work/out" && fail "an apt-get line for the user to run: $(cat "$work/out")"

release "" 0
grep -q apt-get "$work/calls" && fail "apt-get called with nothing missing: $(cat "$work/calls")"
grep -q "^cmake$" "$work/calls" || fail "nothing missing, and no build: $(cat "$work/out")"

release "zip" 100 && fail "a failed install did not stop the release"
grep -q "scripts/release: could not install zip" "$work/out" || fail "no word on the failed install: $(cat "$work/out")"
grep -q "^cmake$" "$work/calls" && fail "built after a failed install"
echo ok
