# shellcheck shell=bash
# A private X server for Wine, sourced by scripts/test, the installer's tests and the benchmarks
# (scripts/wine-run starts its own, one per prefix, that outlives the launch).
#
# start_xvfb: starts Xvfb on a free display (Xvfb picks the number and tells it), exports
# DISPLAY and sets xvfb_pid, which the caller kills when done; returns 1 when it did not start.
start_xvfb() {
    local fifo num=
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 20 num <"$fifo" || true
    rm -f "$fifo"
    [ -n "$num" ] || return 1
    export DISPLAY=":$num"
}
