#!/usr/bin/env bash
# Sets orientix.exe beside its floor (bench/floor_tray.cpp: a bare hidden window with a timer and
# a tray icon, built the same way) under Wine: the size of each executable, the time from the
# start to the tray icon (median of several starts), and the memory after a minute of running.
# Not part of scripts/test.
#
#   bench/measure-app.sh [starts] [seconds]     defaults: 7 starts, 60 seconds
#
# Uses the win64 build (built here when missing) and its Wine prefix; the maker's registry data
# for orientix.exe is set up for the run and removed afterwards.
set -euo pipefail
bench_dir=
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
starts=${1:-7}
seconds=${2:-60}

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target orientix kvd71a9 floor_tray launch_probe >/dev/null

export WINEPREFIX=${ORIENTIX_WINEPREFIX:-$root/build/win64/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=
cleanup() {
    "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKLM\Software\Korvane' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKCU\Software\Korvane' /f >/dev/null 2>&1 || true
    rm -rf "$bench_dir"
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM
if [ -z "${DISPLAY:-}" ]; then
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 20 num <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$num"
fi
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || { "$wine" wineboot -i </dev/null >/dev/null 2>&1; "$wineserver" -w; }
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # already running: fine
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

# A program folder as the installer leaves it, and the maker's components in the registry.
bench_dir=$WINEPREFIX/drive_c/orientix-bench
rm -rf "$bench_dir"
mkdir -p "$bench_dir"
cp build/win64/src/shell/orientix.exe build/win64/tools/KVD71A9.dll build/win64/bench/floor_tray.exe \
   build/win64/bench/launch_probe.exe "$bench_dir/"
cp -r data/* "$bench_dir/"
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1; }
reg 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /v DisplayName /t REG_SZ /d 'Shock Sensor Filter'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v InstPath /t REG_SZ /d 'C:\orientix-bench'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v DllName /t REG_SZ /d 'KVD71A9.dll'
reg 'HKLM\Software\Korvane\PXM' /v InstallDir /t REG_SZ /d 'C:\Program Files\Korvane\PXM'
reg 'HKLM\Software\Korvane\PXM' /v Type /t REG_DWORD /d 4

probe() { # class seconds program
    "$wine" 'C:\orientix-bench\launch_probe.exe' "$1" "$2" "$3" </dev/null 2>/dev/null | tr -d '\r'
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

resident=KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3
floor=OrientixBenchFloor
for name in orientix floor; do
    if [ $name = orientix ]; then class=$resident; exe='C:\orientix-bench\orientix.exe'
    else class=$floor; exe='C:\orientix-bench\floor_tray.exe'; fi
    times=()
    for _ in $(seq "$starts"); do
        times+=("$(probe "$class" 0 "$exe" | field startup_ms)")
    done
    eval "${name}_start=$(printf '%s\n' "${times[@]}" | median)"
done
# The minute of running, both at once.
probe "$resident" "$seconds" 'C:\orientix-bench\orientix.exe' >"$bench_dir/orientix.mem" &
first=$!
probe "$floor" "$seconds" 'C:\orientix-bench\floor_tray.exe' >"$bench_dir/floor.mem" &
second=$!
# Meanwhile, what Linux sees of the two Wine processes: resident and anonymous (heap) memory.
sleep $((seconds > 2 ? seconds - 2 : 0))
linux_memory() { # the program's file name
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        # The program itself, not the probe whose command line names it.
        if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1 | grep -q "orientix-bench.$1\$"; then
            awk '/^VmRSS|^RssAnon/ { printf "%s=%s ", $1, $2 }' "/proc/$pid/status"
            return
        fi
    done
}
orientix_linux=$(linux_memory orientix.exe)
floor_linux=$(linux_memory floor_tray.exe)
wait "$first" "$second"

echo "                         orientix.exe    floor_tray.exe"
printf "size (bytes)             %-15s %s\n" "$(stat -c %s build/win64/src/shell/orientix.exe)" \
    "$(stat -c %s build/win64/bench/floor_tray.exe)"
printf "start to tray icon (ms)  %-15s %s   (median of %s starts)\n" "$orientix_start" "$floor_start" "$starts"
for what in working_set_kb peak_working_set_kb pagefile_kb; do
    printf "%-24s %-15s %s   (after %s s)\n" "$what" "$(field $what <"$bench_dir/orientix.mem")" \
        "$(field $what <"$bench_dir/floor.mem")" "$seconds"
done
printf "%-24s %-15s %s\n" "Linux VmRSS (kB)" "$(echo "$orientix_linux" | field 'VmRSS:')" \
    "$(echo "$floor_linux" | field 'VmRSS:')"
printf "%-24s %-15s %s\n" "Linux RssAnon (kB)" "$(echo "$orientix_linux" | field 'RssAnon:')" \
    "$(echo "$floor_linux" | field 'RssAnon:')"
