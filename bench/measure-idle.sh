#!/usr/bin/env bash
# The CPU that orientix.exe costs under Wine per hour in the states that only a message ends,
# beside the bare floor with its 500 ms timer and the same floor without a timer, in one run:
#   orientix idle       running, not paused, [Power] StopTimerWhenIdle off (the timer runs)
#   orientix paused     paused (the stored choice), the gain control off, the option off
#   paused, option on   the same with [Power] StopTimerWhenIdle=1 (no timer while paused)
#   notebook            a convertible in notebook mode (the button driver's values), not paused,
#                       the gain control off, the option off
#   notebook, option on the same with StopTimerWhenIdle=1 (no timer; the loop waits on the
#                       values' change notifications)
#   floor, timer        floor_tray.exe
#   floor, no timer     floor_tray.exe /notimer
# Each runs alone for the given seconds (after a settling time), in turns over the rounds, so
# that wineserver's CPU in each window is that program's: the figure is the program's process
# plus wineserver, in CPU seconds per hour. Another user's session cannot be made under Wine
# (no console switch); the simulated machine covers it (bench/power). Not part of scripts/test.
#
#   bench/measure-idle.sh [rounds] [seconds]     defaults: 3 rounds of 30 seconds
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
. scripts/lib/xvfb.sh
rounds=${1:-3}
seconds=${2:-30}
settle=5

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j 4 --target orientix kvd71a9 floor_tray >/dev/null

export WINEPREFIX=${ORIENTIX_WINEPREFIX:-$root/build/win64/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=
bench_dir=
running=
cleanup() {
    [ -z "$running" ] || kill "$running" 2>/dev/null || true
    "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\Kvkeydrv' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKLM\Software\Korvane' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKCU\Software\Korvane' /f >/dev/null 2>&1 || true
    [ -z "$bench_dir" ] || rm -rf "$bench_dir"
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM
if [ -z "${DISPLAY:-}" ]; then
    start_xvfb || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
fi
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || { "$wine" wineboot -i </dev/null >/dev/null 2>&1; "$wineserver" -w; }
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

bench_dir=$WINEPREFIX/drive_c/orientix-idle
rm -rf "$bench_dir"
mkdir -p "$bench_dir"
cp build/win64/src/shell/orientix.exe build/win64/tools/KVD71A9.dll \
   build/win64/bench/floor_tray.exe "$bench_dir/"
cp -r data/* "$bench_dir/"
shipped_ini=$(cat "$bench_dir/English/setting.ini")
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1; }
reg 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /v DisplayName /t REG_SZ /d 'Shock Sensor Filter'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v InstPath /t REG_SZ /d 'C:\orientix-idle'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v DllName /t REG_SZ /d 'KVD71A9.dll'
reg 'HKLM\Software\Korvane\PXM' /v InstallDir /t REG_SZ /d 'C:\Program Files\Korvane\PXM'
reg 'HKLM\Software\Korvane\PXM' /v Type /t REG_DWORD /d 4

ticks_per_s=$(getconf CLK_TCK)
cpu_of() { # pid: user + system ticks
    if [ -n "$1" ] && [ -r "/proc/$1/stat" ]; then
        awk '{ print $14 + $15 }' "/proc/$1/stat"
    else
        echo 0
    fi
}
server_pid() {
    for p in /proc/[0-9]*; do
        case $(readlink "$p/exe" 2>/dev/null) in */wineserver*) ;; *) continue ;; esac
        if
           tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
            basename "$p"
            return
        fi
    done
}
buttons='HKLM\SYSTEM\CurrentControlSet\Services\Kvkeydrv\Parameters\Buttons'
# The settings of one orientix run: gain off, the option as given, paused or not, a slate or a
# convertible in notebook mode.
prepare_orientix() { # option paused [notebook]
    printf '%s' "$shipped_ini" | sed 's/^EnableGainControl=1/EnableGainControl=0/' \
        >"$bench_dir/English/setting.ini"
    if [ "$1" = 1 ]; then
        printf '\r\n[Power]\r\nStopTimerWhenIdle=1\r\n' >>"$bench_dir/English/setting.ini"
    fi
    reg 'HKCU\Software\Korvane\Orientix' /v Pause /t REG_DWORD /d "$2"
    if [ "${3:-0}" = 1 ]; then
        reg 'HKLM\Software\Korvane\PXM' /v Type /t REG_DWORD /d 2
        reg "$buttons" /v RotateBtnIndex /t REG_DWORD /d 3
        reg "$buttons" /v DockBtnIndex /t REG_DWORD /d 4
        for b in 3 4; do
            reg "$buttons\\$b" /v SwitchState1 /t REG_DWORD /d 1
            reg "$buttons\\$b" /v SwitchState2 /t REG_DWORD /d 0
            reg "$buttons\\$b" /v SwitchReportState /t REG_DWORD /d 0
        done
    else
        reg 'HKLM\Software\Korvane\PXM' /v Type /t REG_DWORD /d 4
        "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\Kvkeydrv' /f >/dev/null 2>&1 || true
    fi
}
measure() { # label exe [arguments]: CPU ticks of the program and of wineserver in the window
    local label=$1 exe=$2
    shift 2
    "$wine" "C:\\orientix-idle\\$exe" "$@" </dev/null >/dev/null 2>&1 &
    running=$!
    sleep "$settle"
    local server
    server=$(server_pid)
    local p0 s0 p1 s1
    p0=$(cpu_of "$running")
    s0=$(cpu_of "$server")
    sleep "$seconds"
    p1=$(cpu_of "$running")
    s1=$(cpu_of "$server")
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    running=
    sleep 1
    echo "$label $((p1 - p0)) $((s1 - s0))"
}

declare -A program_ticks server_ticks
labels=("orientix idle" "orientix paused" "paused, option on" "notebook" "notebook, option on"
        "floor, timer" "floor, no timer")
for label in "${labels[@]}"; do program_ticks[$label]=0; server_ticks[$label]=0; done
for round in $(seq "$rounds"); do
    for label in "${labels[@]}"; do
        case $label in
        "orientix idle") prepare_orientix 0 0; line=$(measure x orientix.exe) ;;
        "orientix paused") prepare_orientix 0 1; line=$(measure x orientix.exe) ;;
        "paused, option on") prepare_orientix 1 1; line=$(measure x orientix.exe) ;;
        "notebook") prepare_orientix 0 0 1; line=$(measure x orientix.exe) ;;
        "notebook, option on") prepare_orientix 1 0 1; line=$(measure x orientix.exe) ;;
        "floor, timer") line=$(measure x floor_tray.exe) ;;
        "floor, no timer") line=$(measure x floor_tray.exe /notimer) ;;
        esac
        read -r _ p s <<<"$line"
        program_ticks[$label]=$((program_ticks[$label] + p))
        server_ticks[$label]=$((server_ticks[$label] + s))
    done
done

total=$((rounds * seconds))
echo "== CPU seconds per hour under Wine ($rounds rounds of $seconds s each, alone in turns)"
printf "%-20s %10s %12s %8s %18s\n" program process wineserver total "/ floor, no timer"
per_hour() { awk -v t="$1" -v hz="$ticks_per_s" -v s="$total" 'BEGIN { printf "%.1f", t / hz / s * 3600 }'; }
floor_total=$((program_ticks["floor, no timer"] + server_ticks["floor, no timer"]))
for label in "${labels[@]}"; do
    all=$((program_ticks[$label] + server_ticks[$label]))
    printf "%-20s %10s %12s %8s %18s\n" "$label" "$(per_hour "${program_ticks[$label]}")" \
        "$(per_hour "${server_ticks[$label]}")" "$(per_hour "$all")" \
        "$(awk -v a="$all" -v b="$floor_total" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }')"
done
