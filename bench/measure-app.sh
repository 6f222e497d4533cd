#!/usr/bin/env bash
# Sets orientix.exe beside its two floors under Wine, in one run, and prints the figures and the
# start-up profile of bench/README.md. The floors are built as orientix.exe is (compiler, flags,
# manifest and resources, static runtime, stripped):
#   floor_tray.exe  the bare floor: a hidden window with a 500 ms timer and a tray icon
#   floor_fair.exe  the fair floor: that, plus every platform call Orientix cannot leave out at
#                   start-up and in each tick (bench/floor_fair.cpp)
# Not part of scripts/test.
#
#   bench/measure-app.sh [starts] [seconds]     defaults: 25 starts of each, 60 seconds
#
# Starts take turns (orientix, fair, bare; the next round begins with the next program) so that
# the machine's drift, and whatever a program leaves the next one to wait for, falls on all three
# alike; each figure is given as min and median, and the ratios both of the medians and as
# the median of the ratios of each round. The memory is read after all three have run side by
# side for the given seconds. Uses the win64 build (built here when missing) and its Wine prefix;
# the maker's registry data is set up for the run (with the KVD71A9.dll stand-in, as the
# end-to-end tests do) and removed afterwards.
set -euo pipefail
bench_dir=
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
. scripts/lib/xvfb.sh
starts=${1:-25}
seconds=${2:-60}

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j 6 --target orientix kvd71a9 floor_tray floor_fair launch_probe \
    >/dev/null

export WINEPREFIX=${ORIENTIX_WINEPREFIX:-$root/build/win64/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=
cleanup() {
    "$wine" reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKLM\Software\Korvane' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKCU\Software\Korvane' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKCU\Software\Wine\Debug' /f >/dev/null 2>&1 || true
    rm -rf "$bench_dir"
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
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # already running: fine
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

# A program folder as the installer leaves it, and the maker's components in the registry.
bench_dir=$WINEPREFIX/drive_c/orientix-bench
rm -rf "$bench_dir"
mkdir -p "$bench_dir"
cp build/win64/src/shell/orientix.exe build/win64/tools/KVD71A9.dll build/win64/bench/floor_tray.exe \
   build/win64/bench/floor_fair.exe build/win64/bench/launch_probe.exe "$bench_dir/"
cp -r data/* "$bench_dir/"
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1; }
reg 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /v DisplayName /t REG_SZ /d 'Shock Sensor Filter'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v InstPath /t REG_SZ /d 'C:\orientix-bench'
reg 'HKLM\SOFTWARE\Korvane\KVD71A9' /v DllName /t REG_SZ /d 'KVD71A9.dll'
reg 'HKLM\Software\Korvane\PXM' /v InstallDir /t REG_SZ /d 'C:\Program Files\Korvane\PXM'
reg 'HKLM\Software\Korvane\PXM' /v Type /t REG_DWORD /d 4

programs=(orientix fair bare)
declare -A exe=([orientix]=orientix.exe [fair]=floor_fair.exe [bare]=floor_tray.exe)
declare -A class=([orientix]=KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3 [fair]=OrientixBenchFairFloor
                  [bare]=OrientixBenchFloor)
declare -A mutex=([orientix]=KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3 [fair]=OrientixBenchFairFloor)

probe() { # program seconds [arguments]
    local name=$1 run=$2
    shift 2
    local args=()
    [ -z "${mutex[$name]:-}" ] || args=(--mutex "${mutex[$name]}")
    "$wine" 'C:\orientix-bench\launch_probe.exe' "${args[@]}" "${class[$name]}" "$run" \
        "C:\\orientix-bench\\${exe[$name]}" "$@" </dev/null 2>/dev/null | tr -d '\r'
}
field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p"; }
# min and median of the numbers on stdin
stats() { sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f %.1f", a[1], (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# What each executable is and imports.
echo "== executables"
for name in "${programs[@]}"; do
    file=$bench_dir/${exe[$name]}
    printf "%-16s %7s bytes  imports: %s\n" "${exe[$name]}" "$(stat -c %s "$file")" \
        "$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
done

# The starts, taking turns.
declare -A startup window_at mutex_at
for name in "${programs[@]}"; do startup[$name]=; window_at[$name]=; mutex_at[$name]=; done
rounds_vs_fair=
rounds_vs_bare=
for round in $(seq "$starts"); do
    declare -A this=()
    # Each round starts with another program, so that none always follows the same one.
    order=("${programs[@]:round % 3}" "${programs[@]:0:round % 3}")
    for name in "${order[@]}"; do
        line=$(probe "$name" 0)
        this[$name]=$(echo "$line" | field startup_ms)
        startup[$name]+="${this[$name]} "
        window_at[$name]+="$(echo "$line" | field window_ms) "
        mutex_at[$name]+="$(echo "$line" | field mutex_ms) "
    done
    rounds_vs_fair+="$(ratio "${this[orientix]}" "${this[fair]}") "
    rounds_vs_bare+="$(ratio "${this[orientix]}" "${this[bare]}") "
done
median_of() { tr ' ' '\n' | grep . | stats | cut -d' ' -f2; }
ratio_median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
echo
echo "== start to tray icon under Wine, ms ($starts starts of each, taking turns)"
printf "%-16s %9s %9s   %s\n" program min median "milestones (median): mutex, window, icon"
for name in "${programs[@]}"; do
    read -r lo mid <<<"$(echo "${startup[$name]}" | tr ' ' '\n' | grep . | stats)"
    printf "%-16s %9s %9s   %s, %s, %s\n" "${exe[$name]}" "$lo" "$mid" \
        "$( [ -n "${mutex[$name]:-}" ] && echo "${mutex_at[$name]}" | median_of || echo -)" \
        "$(echo "${window_at[$name]}" | median_of)" "$mid"
    eval "median_$name=$mid min_$name=$lo"
done
printf "orientix / fair floor: %s of the medians, %s of the minima, %s median of the rounds' ratios\n" \
    "$(ratio "$median_orientix" "$median_fair")" "$(ratio "$min_orientix" "$min_fair")" \
    "$(echo "$rounds_vs_fair" | ratio_median)"
printf "orientix / bare floor: %s of the medians, %s of the minima, %s median of the rounds' ratios\n" \
    "$(ratio "$median_orientix" "$median_bare")" "$(ratio "$min_orientix" "$min_bare")" \
    "$(echo "$rounds_vs_bare" | ratio_median)"
printf "fair floor / bare floor: %s of the medians, %s of the minima (what the unavoidable calls cost)\n" \
    "$(ratio "$median_fair" "$median_bare")" "$(ratio "$min_fair" "$min_bare")"

# The fair floor's own steps: what each group of unavoidable calls costs.
echo
profiles=$(( starts < 5 ? starts : 5 ))
echo "== the fair floor's start-up steps (median of $profiles profiled starts)"
for i in $(seq "$profiles"); do
    probe fair 0 /profile "C:\\orientix-bench\\fair-$i.prof" >/dev/null
done
printf "%-66s %9s %9s %9s\n" step at_ms own_ms private_kb
cat "$bench_dir"/fair-*.prof | tr -d '\r' | awk -F'\t' '
    { if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      k = ++count[$1]; at[$1, k] = $2 / 1000; own[$1, k] = $3 / 1000; kb[$1, k] = $4 }
    function median(arr, name, c,    i, j, t, v) {
        for (i = 1; i <= c; i++) v[i] = arr[name, i]
        for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
    }
    END { for (i = 1; i <= n; i++) { s = order[i]
        printf "%-66s %9.1f %9.1f %9d\n", s, median(at, s, count[s]), median(own, s, count[s]), median(kb, s, count[s]) } }'

# Both programs' steps, from Wine's relay trace of the calls that open each step (the same
# calls in both, so the trace's cost falls alike; it slows the loading of DLLs most).
echo
echo "== start-up steps of orientix.exe and the fair floor, ms (relay trace, median of $profiles starts each)"
reg 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
    /d 'SetDllDirectoryW;InitCommonControls;CreateMutexW;LoadLibraryW;GetVersionExW;SetProcessShutdownParameters;RegisterClassExW;Shell_NotifyIconW'
steps() { # program's file name, relay trace: one line of name=ms
    awk -v exe="$(echo "$1" | tr 'A-Z' 'a-z')" '
        BEGIN { n = split("entry objects instance sensor library display texts window create icon", names, " ") }
        { line = tolower($0); split($0, f, ":"); t = (f[1] + 0) * 1000 }
        pid == "" && index(line, "loaded l\"c:\\\\orientix-bench\\\\" exe "\"") { pid = f[2]; at["entry"] = t; next }
        pid == "" || f[2] != pid { next }
        { mark("call kernel32.setdlldirectoryw", "objects"); mark("call comctl32.initcommoncontrols", "instance")
          mark("ret  kernel32.createmutexw", "sensor")
          if (index(line, "kvd71a9")) mark("call kernel32.loadlibraryw", "library")
          mark("call kernel32.getversionexw", "display"); mark("call kernel32.setprocessshutdownparameters", "texts")
          mark("call user32.registerclassexw", "window")
          if (index(line, "msg=wm_create")) mark("call window proc", "create")
          mark("call shell32.shell_notifyiconw", "icon"); mark("ret  shell32.shell_notifyiconw", "shown") }
        function mark(text, name) { if (!(name in at) && index(line, text)) at[name] = t }
        END { for (i = 1; i <= n; i++) { s = names[i]; e = i < n ? names[i + 1] : "shown"
                  printf "%s=%d ", s, (s in at && e in at) ? at[e] - at[s] : -1 }
              printf "total=%d\n", ("shown" in at) ? at["shown"] - at["entry"] : -1 }' "$2"
}
for i in $(seq "$profiles"); do
    for name in orientix fair; do
        reg 'HKCU\Software\Wine\Debug' /v RelayFromInclude /t REG_SZ /d "${exe[$name]}"
        WINEDEBUG=+timestamp,+pid,+relay,+loaddll "$wine" 'C:\orientix-bench\launch_probe.exe' \
            --mutex "${mutex[$name]}" "${class[$name]}" 0 "C:\\orientix-bench\\${exe[$name]}" \
            </dev/null 2>"$bench_dir/relay.txt" >/dev/null || true
        steps "${exe[$name]}" "$bench_dir/relay.txt" >>"$bench_dir/$name.steps"
    done
done
"$wine" reg delete 'HKCU\Software\Wine\Debug' /f >/dev/null 2>&1 || true
printf "%-58s %12s %14s\n" "step (from the call that opens it)" orientix.exe floor_fair.exe
while read -r key label; do
    printf "%-58s %12s %14s\n" "$label" \
        "$(sed -n "s/.*\b$key=\(-\?[0-9]*\).*/\1/p" "$bench_dir/orientix.steps" | stats | cut -d' ' -f2)" \
        "$(sed -n "s/.*\b$key=\(-\?[0-9]*\).*/\1/p" "$bench_dir/fair.steps" | stats | cut -d' ' -f2)"
done <<'STEPS'
entry process start to the first call (loader, DLLs, runtime)
objects process-wide objects (trace level, product type)
instance common controls, input method, messages, mutex
sensor sensor: driver key, volume, drive; library path
library access library: load, bind, enable
display display binding, run settings (setting.ini)
texts shutdown level, tray images, texts
window window class, window creation up to WM_CREATE
create stored choices, session notification, timer
icon Shell_NotifyIconW (the tray icon)
total process start to tray icon
STEPS

# The memory, all three side by side.
echo
echo "== memory after $seconds s, all three running side by side"
for name in "${programs[@]}"; do
    probe "$name" "$seconds" >"$bench_dir/$name.mem" &
done
# Meanwhile, what Linux sees of each Wine process: its anonymous memory by what holds it.
sleep $((seconds > 5 ? seconds - 5 : 0))
for name in "${programs[@]}"; do : >"$bench_dir/$name.smaps"; done
# One pass over the processes, the programs themselves, not the probes whose command lines name
# them.
for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    program=$( { tr '\0' '\n' <"/proc/$pid/cmdline" | head -1; } 2>/dev/null || true)
    for name in "${programs[@]}"; do
        case $program in
        *orientix-bench?"${exe[$name]}") ;;
        *) continue ;;
        esac
        awk '
            /^[0-9a-f]+-[0-9a-f]+ / { path = $6; next }
            /^Anonymous:/ {
                if (path ~ /orientix-bench/) { n = path; sub(/.*\//, "", n); what = n }
                else if (path ~ /x86_64-windows/) what = "Wine DLLs (PE)"
                else if (path ~ /\.so/) what = "Wine and Linux .so"
                else if (path == "[heap]") what = "Unix-side heap"
                else if (path == "") what = "unnamed (Windows heaps, stacks)"
                else what = path
                kb[what] += $2; total += $2 }
            END { for (w in kb) printf "%s=%d\n", w, kb[w]; printf "total=%d\n", total }' \
            "/proc/$pid/smaps" >"$bench_dir/$name.smaps" 2>/dev/null || true
    done
done
wait $(jobs -p | grep -v "^${xvfb_pid:-x}\$")
printf "%-33s %15s %15s %15s\n" "" orientix.exe floor_fair.exe floor_tray.exe
for what in pagefile_kb working_set_kb; do
    printf "%-33s" "$what"
    for name in "${programs[@]}"; do printf " %15s" "$(field $what <"$bench_dir/$name.mem")"; done
    echo
done
echo "anonymous memory by what holds it (Linux smaps, kB):"
# Only what holds memory in one of them: the files mapped read-only hold none.
cat "$bench_dir"/*.smaps | grep -v '=0$' | cut -d= -f1 | sort -u | grep -v '^total$' | while read -r what; do
    printf "  %-31s" "$what"
    for name in "${programs[@]}"; do
        printf " %15s" "$(grep -F "$what=" "$bench_dir/$name.smaps" | head -1 | cut -d= -f2)"
    done
    echo
done
p_orientix=$(field pagefile_kb <"$bench_dir/orientix.mem")
p_fair=$(field pagefile_kb <"$bench_dir/fair.mem")
p_bare=$(field pagefile_kb <"$bench_dir/bare.mem")
printf "private memory, orientix / fair floor: %s; orientix / bare floor: %s; fair / bare: %s\n" \
    "$(ratio "$p_orientix" "$p_fair")" "$(ratio "$p_orientix" "$p_bare")" "$(ratio "$p_fair" "$p_bare")"

# What each loads: the imports, and what they and the manifest pull in.
echo
echo "== libraries each loads (Wine's loaddll trace, one start of 1 s)"
for name in "${programs[@]}"; do
    args=()
    [ -z "${mutex[$name]:-}" ] || args=(--mutex "${mutex[$name]}")
    WINEDEBUG=+pid,+loaddll "$wine" 'C:\orientix-bench\launch_probe.exe' "${args[@]}" \
        "${class[$name]}" 1 "C:\\orientix-bench\\${exe[$name]}" </dev/null 2>"$bench_dir/$name.dll" \
        >/dev/null || true
    # The lines of the program's own process: the one that loaded its executable.
    printf "%-16s %s\n" "${exe[$name]}" "$(awk -v exe="${exe[$name]}" '
        /:loaddll:.* Loaded L"/ {
            pid = substr($0, 1, 4); file = $0; sub(/.* Loaded L"/, "", file); sub(/".*/, "", file)
            sub(/.*\\/, "", file)
            if (file == exe) mine = pid
            if (pid == mine && file != exe) printf "%s ", file }' "$bench_dir/$name.dll")"
done
