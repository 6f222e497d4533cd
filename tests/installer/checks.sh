# shellcheck shell=bash
# What the installer's tests share: sourced from the checkout's top folder, after test_name is
# set, with the name of the test's own folder under build/ and the win64 build's folder:
#
#   . tests/installer/checks.sh installer-test "${1:-build/win64}"
root=$(pwd)
. scripts/lib/xvfb.sh
build=$(realpath -m "$2")
work=$root/build/$1
prefix=$work/prefix
wine=${ORIENTIX_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
log=$work/wine.log

failures=0
section() { echo "== $* (at ${SECONDS}s)"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
die() { echo "$test_name: $*" >&2; exit 2; }
check() { # description, command...: a check that must hold
    local what=$1; shift
    if "$@"; then echo "  ok   $what"; else fail "$what"; fi
}
# Polls a command for up to $1 seconds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# The test's fresh Wine prefix, an X server of its own unless one is given (DISPLAY), and a
# persistent, primed server: a launch then costs about 0.1 s. stop_prefix ends them.
xvfb_pid=
prefix_started=0
start_prefix() {
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
    export LC_ALL=C.UTF-8 # an English machine, unless a check runs as on another
    prefix_started=1
    "$wineserver" -k </dev/null >/dev/null 2>&1
    rm -rf "$prefix"
    mkdir -p "$prefix"
    : >"$log"
    if [ -z "${DISPLAY:-}" ]; then
        start_xvfb || die "Xvfb did not start"
    fi
    "$wine" wineboot -i </dev/null >>"$log" 2>&1
    "$wineserver" -w </dev/null >/dev/null 2>&1
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}
stop_prefix() {
    [ $prefix_started -eq 0 ] || "$wineserver" -k </dev/null >/dev/null 2>&1
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
}
