# The checks the installer's tests share: sourced after test_name is set.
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
