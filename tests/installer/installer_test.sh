#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix of its own (build/installer-test/prefix), as an
# administrator would use it: silent install, the logon start, the Help item, the help
# launcher's refusals, a refused downgrade, an uninstall while Orientix runs (with programs
# planted in the temporary folders, never run), installs into a folder of the user's and into one
# whose name holds &, ^, % and !, an upgrade from an older release (built here with
# scripts/release --version), and install, uninstall and upgrade while copies that cannot be
# ended hold files: exit code 3010, and what is left for the restart done by the prefix's next
# start, never undoing a later install or removal. The log and its exit code lines, unknown
# switches refused. The help:
# both documents as headless Chromium shows them (check_help.py), and the one the launcher opens,
# from the Help item and from the Start menu, on an English and on a German machine. The choice
# page (the steadier rotation, the idle timer, the pause mark, asking before a turn), interactively and by its switches, kept by an
# upgrade.
#
#   tests/installer/installer_test.sh [WIN64_BUILD_DIR]     (default build/win64, already built)
#
# The maker's components that orientix.exe needs to become resident (the shock-sensor driver's
# service key, the stand-in KVD71A9.dll and its key, the system manager's product type) are put
# into the prefix by this test, never by the installer. A stand-in browser (the stand-in
# launcher, which records its command line) is registered for .html. Exit code 0 when every
# check holds; each failed check prints what was expected and what was found.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
test_name="installer test"
# shellcheck source=tests/installer/checks.sh
. tests/installer/checks.sh installer-test "${1:-build/win64}"

setup_new=$(ls "$build"/OrientixSetup-*-x64.exe 2>/dev/null | head -1)
[ -n "$setup_new" ] || die "no OrientixSetup-*-x64.exe in $build (build the win64 preset first)"
new_version=$(cat "$build/orientix-version.txt")
program=$build/installer/program
for f in "$build/tools/KVD71A9.dll" "$build/tools/doclauncher/DocLauncher.exe" \
         "$build/tests/installer/post-command.exe" "$build/tests/installer/hold-file.exe" \
         "$build/tests/installer/run-command.exe" "$build/installer/shellstart/ShellStart.exe" \
         "$program/orientix.exe"; do
    [ -f "$f" ] || die "$f is missing (build the win64 preset first)"
done

# An older release to upgrade from: the same sources as an earlier version, with an earlier time
# on every file, so that a replaced file can be told from a kept one.
IFS=. read -r major minor patch <<<"$new_version"
if [ "$patch" -gt 0 ]; then old_version=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then old_version=$major.$((minor - 1)).0
else old_version=$((major - 1)).9.0; fi
mkdir -p "$work"
# It is signed, with a code-signing certificate of a certificate authority made here.
section "a certificate authority of the test's own, and its code-signing certificate"
ca=$work/ca
rm -rf "$ca"
mkdir -p "$ca"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orientix Test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$ca/ca.key" -out "$ca/ca.pem" >/dev/null 2>&1 &&
openssl req -newkey rsa:2048 -nodes -subj "/CN=Korvane (test)" -keyout "$ca/sign.key" \
    -out "$ca/sign.csr" >/dev/null 2>&1 &&
openssl x509 -req -in "$ca/sign.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial -days 2 \
    -extfile <(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n') \
    -out "$ca/sign.pem" >/dev/null 2>&1 || die "openssl could not make the test's certificates"
section "building Orientix $old_version to upgrade from, signed"
SOURCE_DATE_EPOCH=946684800 scripts/release --version "$old_version" --build-dir "$work/old" \
    --out "$work/old/dist" --sign-cert "$ca/sign.pem" --sign-key "$ca/sign.key" \
    >"$work/old-release.log" 2>&1 ||
    { cat "$work/old-release.log" >&2; die "scripts/release --version $old_version failed"; }
setup_old=$work/old/dist/OrientixSetup-$old_version-x64.exe

# --- a fresh prefix with an X server and a primed server ----------------------------------
trap stop_prefix EXIT
section "fresh prefix $prefix"
start_prefix

w() { "$wine" "$@" </dev/null 2>>"$log"; }
drive_c=$prefix/drive_c
instdir_win='C:\Program Files\Korvane\Orientix'
instdir=$drive_c/Program\ Files/Korvane/Orientix
exe_win="$instdir_win\\orientix.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orientix'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
user_key='HKCU\Software\Korvane\Orientix'
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orientix.lnk"
help_shortcut_win='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Orientix Help.lnk'
help_shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orientix Help.lnk"

# The system default language of a Wine process follows its Unix locale: German, French and
# English machines, with locales built here (no system locale needs to be installed).
locales=$work/locales
mkdir -p "$locales"
for locale in de_DE fr_FR; do
    [ -f "$locales/$locale.UTF-8/LC_CTYPE" ] ||
        localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" >/dev/null 2>&1 ||
        [ -f "$locales/$locale.UTF-8/LC_CTYPE" ] || die "could not build the locale $locale"
done
w_on() { # english|german|french, program, arguments...: wine as on such a machine
    local language=$1; shift
    local machine=(LC_ALL=C.UTF-8)
    case $language in
        german) machine=(LOCPATH="$locales" LC_ALL=de_DE.UTF-8) ;;
        french) machine=(LOCPATH="$locales" LC_ALL=fr_FR.UTF-8) ;;
    esac
    env "${machine[@]}" "$wine" "$@" </dev/null 2>>"$log"
}

# The data of one registry value ("" when absent), and whether a key exists.
# reg query, asked again when Wine could not start reg.exe at all (seen once, just after a
# refused setup ended: "Application could not be started ... ShellExecuteEx failed"): at once,
# the next start being the sign that it can, for up to 10 seconds.
reg_query() {
    local out rc end=$((SECONDS + 10))
    while :; do
        out=$(w reg query "$@")
        rc=$?
        [[ $out == *"Application could not be started"* ]] && [ $SECONDS -lt $end ] || break
    done
    [ -z "$out" ] || printf '%s\n' "$out"
    return $rc
}
reg_value() { reg_query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"; }
reg_has_key() { reg_query "$1" >/dev/null 2>&1; }

# The maker's installation and an administrator's machine values, test-only.
mkdir -p "$drive_c/OrientixTest/maker" "$drive_c/OrientixTest/browser"
cp "$build/tools/KVD71A9.dll" "$drive_c/OrientixTest/maker/"
cp "$build/tools/doclauncher/DocLauncher.exe" "$drive_c/OrientixTest/browser/browser.exe"
cp "$build/tests/installer/post-command.exe" "$build/tests/installer/hold-file.exe" \
   "$build/tests/installer/run-command.exe" "$build/installer/shellstart/ShellStart.exe" \
   "$drive_c/OrientixTest/"
cat >"$work/machine.reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\KVGLDisk]
"DisplayName"="Korvane Shock Sensor Filter"

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\KVD71A9]
"InstPath"="C:\\OrientixTest\\maker"
"DllName"="KVD71A9.dll"

[HKEY_LOCAL_MACHINE\Software\Korvane\PXM]
"InstallDir"="C:\\Program Files\\Korvane\\PXM"
"Type"=dword:00000004

[HKEY_LOCAL_MACHINE\Software\Korvane\Orientix]
"DebugLevel"=dword:00000001
"DisableTTIconColorChange"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Classes\.html]
@="OrientixTest.Browser"

[HKEY_LOCAL_MACHINE\Software\Classes\OrientixTest.Browser\shell\open\command]
@="\"C:\\OrientixTest\\browser\\browser.exe\" \"%1\""
EOF
w regedit /S "$(w winepath -w "$work/machine.reg" | tr -d '\r')" ||
    die "could not set up the maker's registry data"
browser_log=$drive_c/OrientixTest/browser/browser.log

# --- helpers for the program as a user runs it ---------------------------------------------
resident_pid=
# The command of the Run value, as Windows starts it at logon: the quoted path, started.
start_from_run_value() {
    local command
    command=$(reg_value "$run_key" Orientix)
    [ "$command" = "\"$exe_win\"" ] ||
        { fail "Run value: expected \"$exe_win\" (quoted), found '$command'"; return 1; }
    w reg delete "$user_key" /v InitStatus /f >/dev/null 2>&1
    "$wine" "${command//\"/}" </dev/null >/dev/null 2>>"$log" &
    resident_pid=$!
    # InitStatus 0 is written when the main window is created: the copy is resident.
    wait_for 20 init_status_is 0x0 ||
        { fail "the Run command started no resident copy (InitStatus '$(reg_value "$user_key" InitStatus)')"; return 1; }
    kill -0 "$resident_pid" 2>/dev/null || { fail "the resident copy ended at once"; return 1; }
}
init_status_is() { [ "$(reg_value "$user_key" InitStatus)" = "$1" ]; }
resident_ended() { ! kill -0 "$resident_pid" 2>/dev/null; }

same_files() { # folder a, folder b (except Uninstall.exe): the same names and contents
    diff <(cd "$1" && find . -type f ! -name Uninstall.exe | sort) \
         <(cd "$2" && find . -type f ! -name Uninstall.exe | sort) >&2 &&
    diff -r -q -x Uninstall.exe "$1" "$2" >&2
}
estimated_size_fits() {
    local kb bytes
    kb=$(( $(reg_value "$uninstall_key" EstimatedSize) ))
    bytes=$(find "$instdir" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    [ "$kb" -gt 0 ] && [ $((kb - bytes / 1024)) -ge -4 ] && [ $((kb - bytes / 1024)) -le 4 ] ||
        { echo "EstimatedSize $kb KB, files $((bytes / 1024)) KB" >&2; return 1; }
}
arp_entries() { reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
                grep -c '^    DisplayName    REG_SZ    Orientix$'; }
install_silently() { # setup: expects exit code 0
    w "$1" /S >/dev/null
    local rc=$?
    [ $rc -eq 0 ] || { fail "$(basename "$1") /S exited with $rc"; return 1; }
}
win_path() { w winepath -w "$1" | tr -d '\r'; }
# A command line run as a software-distribution tool runs it (CreateProcess, waiting): prints its
# exit code in full (a Linux caller of wine sees only the low byte, 3010 as 194).
run_command_line() {
    w "$drive_c/OrientixTest/run-command.exe" "$1" | tr -d '\r' | sed -n 's/^exit code //p'
}
# The registered quiet uninstall command: it returns when the removal is done, with its code.
uninstall_silently() { # expected exit code (0)
    local rc
    rc=$(run_command_line "$(reg_value "$uninstall_key" QuietUninstallString)")
    [ "$rc" = "${1:-0}" ] || { fail "the quiet uninstall command exited with '$rc', expected ${1:-0}"; return 1; }
}
setup_with_code() { # setup, expected exit code, arguments...
    local setup=$1 expected=$2 rc
    shift 2
    rc=$(run_command_line "\"$(win_path "$setup")\" $*")
    [ "$rc" = "$expected" ] || { fail "$(basename "$setup") $* exited with '$rc', expected $expected"; return 1; }
}

# Copies that cannot be ended. One refused at start-up for want of the sensor driver keeps its
# message box up, and its file busy (a running program may be renamed, not replaced); the end
# switch finds no resident window to end. hold-file.exe holds a file as a process of another
# session may, so that it can not even be renamed.
held_pids=()
# The prefix's processes as Windows lists them: name, parent, id.
processes() { w wmic process get Name,ParentProcessId,ProcessId | iconv -f UTF-16 -t UTF-8 | tr -d '\r'; }
explorers() { processes | awk 'tolower($1) == "explorer.exe" { print $3 }'; }
no_copy_runs() { ! processes | awk 'tolower($1) == "orientix.exe"' | grep -q .; }
hold_at_box() {
    # A copy still ending (the one the shell started, say) would take this start for a second
    # one, which only hands over to it.
    wait_for 15 no_copy_runs || fail "a copy of orientix.exe still runs before the refused start"
    w reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\KVGLDisk' /f >/dev/null
    w reg delete "$user_key" /v InitStatus /f >/dev/null 2>&1
    "$wine" "$exe_win" </dev/null >/dev/null 2>>"$log" &
    held_pids+=($!)
    wait_for 20 init_status_is 0x1 ||
        fail "a start without the sensor driver did not stop at its message box"
    w regedit /S "$(win_path "$work/machine.reg")"
}
hold_open() { # name in the program folder
    rm -f "$drive_c/OrientixTest/held"
    "$wine" "$drive_c/OrientixTest/hold-file.exe" "$instdir_win\\$1" 'C:\OrientixTest\held' \
        </dev/null >/dev/null 2>>"$log" &
    held_pids+=($!)
    wait_for 20 test -f "$drive_c/OrientixTest/held" || fail "hold-file.exe could not hold $1"
}
# What waits for the restart: the sources of PendingFileRenameOperations, one Unix path a line.
session_manager='HKLM\System\CurrentControlSet\Control\Session Manager'
pending_files() {
    reg_value "$session_manager" PendingFileRenameOperations | sed 's/\\0/\n/g' |
        sed -n 's/^\\??\\[Cc]:/C:/p' | sed "s|^C:|$drive_c|; s|\\\\|/|g; s|/\$||"
}
# A restart of the machine: every process ends, and the next session starts with wineboot, which
# carries out the renames and removals left for it, as Windows does while it boots.
restart_prefix() {
    "$wineserver" -k </dev/null >/dev/null 2>&1
    "$wineserver" -w </dev/null >/dev/null 2>&1
    local pid
    for pid in "${held_pids[@]}"; do wait "$pid" 2>/dev/null; done
    held_pids=()
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" wineboot -r </dev/null >>"$log" 2>&1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}
crc32() { python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"; }
none_exists() { local f; for f in "$@"; do [ ! -e "$f" ] || { echo "    $f is left" >&2; return 1; }; done; }
# The program folder holds the release's files and the uninstaller, nothing else: no file moved
# aside, no new file waiting.
only_release_files() {
    diff <(cd "$program" && find . -type f | sort) <(cd "$instdir" && find . -type f | sort) >&2 &&
    [ -f "$(removal_exe)" ] && cmp -s "$program/orientix.exe" "$instdir/orientix.exe" &&
    cmp -s "$program/DocLauncher.exe" "$instdir/DocLauncher.exe"
}

# The uninstaller, in its own folder (a Unix path), as the registered quiet command names it.
removal_folders=$drive_c/windows/Installer
removal_exe() {
    local command
    command=$(reg_value "$uninstall_key" QuietUninstallString)
    command=${command#\"}
    command=${command%%\"*}
    [ -n "$command" ] && win_unix "$command"
}
win_unix() { w winepath -u "$1" | tr -d '\r'; }
# The log of install and removal in its default place (UTF-16LE; UTF-8 here).
default_log=$drive_c/windows/logs/Orientix-Setup.log
log_text() { iconv -f UTF-16 -t UTF-8 "${1:-$default_log}" | tr -d '\r'; }
log_has() { # text, [log]: a line of the log holds the text
    # grep reads it to the end: grep -q would stop at the first match, and the conversion still
    # writing the rest would end on a broken pipe, which pipefail takes for a failure.
    log_text "${2:-}" | grep -F -- "$1" >/dev/null || { echo "    the log has no line with: $1" >&2; return 1; }
}
no_removal_folder_left() { [ -z "$(ls -A "$removal_folders" 2>/dev/null)" ]; }

# The choice page's lines. Every "section|key=value" of a setting.ini (UTF-16LE with its
# byte-order mark, or ASCII), sorted, without comments and blank lines.
ini_entries() { # file
    if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = fffe ]; then
        iconv -f UTF-16LE -t UTF-8 "$1" | sed '1s/^\xef\xbb\xbf//'
    else
        cat "$1"
    fi | tr -d '\r' | awk '/^[ \t]*(;|$)/ { next }
                          /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
                          { print section "|" $0 }' | sort
}
# The recommended lines of docs/detection.md (its first ini block), as ini_entries gives them.
doc_lines() {
    awk '/^```ini$/ { on = 1; next } on && /^```/ { exit } on' "$root/docs/detection.md" |
        tr -d '\r' | awk '/^[ \t]*(;|$)/ { next }
                          /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
                          { print section "|" $0 }'
}
# What a shipped setting.ini holds with the choices: the steadier lines over its own (1 or 0),
# [Power] StopTimerWhenIdle=1 and GainInterval=10000, [System] ShowPauseMark=1 and [Offer] AskBeforeTurn=1 (1 or 0; the
# last two 0 when not given).
with_choices() { # shipped file, steadier, stop the idle timer[, pause mark, ask before turning]
    local lines=""
    [ "$2" = 1 ] && lines=$(doc_lines)
    [ "$3" = 1 ] && lines=$(printf '%s\nPower|StopTimerWhenIdle=1\nPower|GainInterval=10000' "$lines")
    [ "${4:-0}" = 1 ] && lines=$(printf '%s\nSystem|ShowPauseMark=1' "$lines")
    [ "${5:-0}" = 1 ] && lines=$(printf '%s\nOffer|AskBeforeTurn=1' "$lines")
    ini_entries "$1" | LINES_OVER="$lines" awk '
        BEGIN { n = split(ENVIRON["LINES_OVER"], e, "\n")
                for (i = 1; i <= n; i++) if (e[i] != "") { k = e[i]; sub(/=.*/, "", k); over[k] = e[i] } }
        { k = $0; sub(/=.*/, "", k); if (k in over) { print over[k]; done[k] = 1 } else print }
        END { for (k in over) if (!(k in done)) print over[k] }' | sort
}
has_choices() { # language, steadier, stop the idle timer[, pause mark, ask]: the installed setting.ini
    diff <(with_choices "$program/$1/setting.ini" "$2" "$3" "${4:-0}" "${5:-0}") \
        <(ini_entries "$instdir/$1/setting.ini") >&2
}
recorded_choices() { # "0x1/0x0/0x0/0x0": SteadierRotation/StopTimerWhenIdle/ShowPauseMark/AskBeforeTurn
    local found
    found="$(reg_value "$uninstall_key" SteadierRotation)/$(reg_value "$uninstall_key" StopTimerWhenIdle)"
    found="$found/$(reg_value "$uninstall_key" ShowPauseMark)/$(reg_value "$uninstall_key" AskBeforeTurn)"
    [ "$found" = "$1" ] || { echo "    recorded choices $found, expected $1" >&2; return 1; }
}
# The installed setting.ini scored alone on the motion corpus gives the recommended row of
# docs/detection.md's table (the sim build's orientix-sim plays the installed data folder).
sim=$root/build/sim/tools/virtual-tablet/orientix-sim
installed_scores_as_documented() {
    rm -rf "$work/scored"
    mkdir -p "$work/scored"
    cp "$instdir/Language.ini" "$work/scored/"
    find "$instdir" -mindepth 1 -maxdepth 1 -type d -exec cp -r {} "$work/scored/" \;
    local printed documented want got
    # Its progress lines are kept out of the test's output, and shown when it fails.
    printed=$("$sim" --score --row "Orientix, seed defaults" --data "$work/scored" \
              "$root/scenarios/motion" 2>"$work/scored.err") || { cat "$work/scored.err" >&2; return 1; }
    documented=$(sed -n '/^<!-- detection-score/,/^<!-- \/detection-score -->/p' "$root/docs/detection.md")
    # The figures on the corpus as it is: the documented row's worst over the dimensions, in the
    # columns after them, is no part of this score.
    want=$(printf '%s\n' "$documented" | grep '^| detection' | cut -d'|' -f1-10
           printf '%s\n' "$documented" | sed -n 's/^| recommended[^|]*|//p' | cut -d'|' -f1-8)
    got=$(printf '%s\n' "$printed" | grep '^| detection' | cut -d'|' -f1-10
          printf '%s\n' "$printed" | sed -n 's/^| Orientix, seed defaults |//p' | cut -d'|' -f1-8)
    [ -n "$want" ] && [ "$want" = "$got" ] ||
        { printf 'docs/detection.md, recommended:\n%s\ninstalled:\n%s\n' "$want" "$got" >&2; return 1; }
}

# --- 1. a fresh install of this version ----------------------------------------------------
section "install $(basename "$setup_new") silently"
install_silently "$setup_new"
check "the program folder holds the release's files and the uninstaller" \
    eval 'same_files "$program" "$instdir" && [ -f "$(removal_exe)" ]'
check "without a switch: the rotation as delivered, recorded" recorded_choices 0x0/0x0/0x0/0x0
check "Run value is the quoted path" test "$(reg_value "$run_key" Orientix)" = "\"$exe_win\""
check "Programs and Features: name, version, publisher" test \
    "$(reg_value "$uninstall_key" DisplayName)/$(reg_value "$uninstall_key" DisplayVersion)/$(reg_value "$uninstall_key" Publisher)" \
    = "Orientix/$new_version/Korvane"
# The uninstaller runs in place from a folder of its own under C:\windows\Installer, named by a
# GUID, that holds nothing else; the command names no other folder.
registered_in_place() {
    local quiet plain folder
    quiet=$(reg_value "$uninstall_key" QuietUninstallString)
    plain=$(reg_value "$uninstall_key" UninstallString)
    folder=$(reg_value "$uninstall_key" RemovalFolder)
    [[ $folder =~ ^'C:\windows\Installer\Orientix-{'[0-9A-F-]{36}'}'$ ]] &&
    [ "$quiet" = "\"$folder\\Uninstall.exe\" /S _?=$folder" ] &&
    [ "$plain" = "\"$folder\\Uninstall.exe\" _?=$folder" ] &&
    [ "$(ls -A "$(win_unix "$folder")")" = Uninstall.exe ] ||
        { echo "    RemovalFolder '$folder', quiet '$quiet', plain '$plain'" >&2; return 1; }
}
check "Programs and Features: uninstall commands, the uninstaller in place in a folder of its own" \
    registered_in_place
check "the log: every file put down, and the exit code" eval \
    'log_has "Put down $instdir_win\\orientix.exe" && log_has "Put down $instdir_win\\German\\setting.ini" &&
     [ "$(log_text | tail -1)" = "Exit code 0: Orientix $new_version is installed." ]'
check "the folder it made is recorded: the maker's" test \
    "$(reg_value "$uninstall_key" CreatedFolder)" = 'C:\Program Files\Korvane'
check "Programs and Features: size of the installed files" estimated_size_fits
check "Start-menu entry" test -f "$shortcut"
check "Start-menu entry for the help" test -f "$help_shortcut"
version_record() { # file, version: the launcher's version record names it and the version
    local texts
    texts=$(strings -e l "$1")
    grep -qxF "$2" <<<"$texts" && grep -qxF DocLauncher.exe <<<"$texts" && grep -qxF Orientix <<<"$texts"
}
check "DocLauncher.exe carries Orientix's version record" \
    version_record "$instdir/DocLauncher.exe" "$new_version"
check "the installed help documents, as headless Chromium shows them, are whole" \
    python3 "$root/tests/installer/check_help.py" "$instdir" "$root/src/shell/Startup.h"

section "the logon start, the Help item, the help launcher"
start_from_run_value && check "the Run command starts a resident copy" true
w "$drive_c/OrientixTest/post-command.exe" KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3 400
check "the Help item opens Readme.html of the program folder in the default browser" \
    wait_for 15 grep -sqF "\"$instdir_win\\Readme.html\"" "$browser_log"
lines() { if [ -f "$browser_log" ]; then wc -l <"$browser_log"; else echo 0; fi; }
more_lines_than() { [ "$(lines)" -gt "$1" ]; }
last_opened() { tail -n 1 "$browser_log" 2>/dev/null | cut -f 1 | tr -d '\r'; }
# The browser was asked once more than before, and last for this document (a Windows path).
opens() { # lines before, document
    wait_for 15 more_lines_than "$1" && [[ $(last_opened) == *"\"$2\"" ]] ||
        { echo "    the browser was asked for: $(last_opened)" >&2; return 1; }
}

# The Start menu's "Orientix Help", opened as the shell opens a shortcut, on each kind of machine.
for language in english german; do
    if [ $language = german ]; then document="$instdir_win\\German\\Readme.html"
    else document="$instdir_win\\Readme.html"; fi
    before=$(lines)
    w_on $language start /wait "$help_shortcut_win"
    check "\"Orientix Help\" in the Start menu opens $document on a $language machine" \
        opens "$before" "$document"
done

# The Help item of a copy running on a German machine opens the German document.
w "$exe_win" /e
wait_for 15 resident_ended || fail "orientix.exe /e did not end the copy started at logon"
before=$(lines)
w reg delete "$user_key" /v InitStatus /f >/dev/null 2>&1
w_on german "$exe_win" >/dev/null &
resident_pid=$!
if wait_for 20 init_status_is 0x0; then
    w "$drive_c/OrientixTest/post-command.exe" KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3 400
    check "the Help item of Orientix on a German machine opens German\\Readme.html" \
        opens "$before" "$instdir_win\\German\\Readme.html"
else
    fail "Orientix did not start on a German machine (InitStatus '$(reg_value "$user_key" InitStatus)')"
fi
w "$exe_win" /e
wait_for 15 resident_ended || fail "orientix.exe /e did not end the copy on the German machine"
start_from_run_value

# Which document the launcher picks: that of the language folder Orientix takes its texts from,
# else the English one beside the launcher: when that folder has no document, when its name is
# no plain folder name, or when Orientix would not take its texts from it. On a copy of the
# program folder, so that the installation stays as installed.
scratch_win='C:\OrientixTest\help'
scratch=$drive_c/OrientixTest/help
# machine | the case | what the copy holds (a shell command run in it) | the document opened
while IFS='|' read -r language what setup expected; do
    rm -rf "$scratch"
    cp -a "$instdir" "$scratch"
    (cd "$scratch" && eval "$setup")
    before=$(lines)
    w_on "$language" "$scratch_win\\DocLauncher.exe" Readme.html
    rc=$?
    check "launcher on a $language machine, $what: opens $expected" \
        eval '[ $rc -eq 0 ] && opens "$before" "$scratch_win\\$expected"'
done <<'CASES'
english|as installed|true|Readme.html
german|as installed|true|German\Readme.html
french|as installed, Default English|true|Readme.html
german|only the German entry|printf '[Folder]\r\n0x0407=German\r\n' >Language.ini|German\Readme.html
french|Default German|printf '[Folder]\r\nDefault=German\r\n' >Language.ini|German\Readme.html
german|no German setting.ini (English texts)|rm German/setting.ini|Readme.html
german|no German document|rm German/Readme.html|Readme.html
german|no German folder|rm -r German|Readme.html
german|the entry a subfolder path|mkdir Sub && mv German Sub/ && printf '[Folder]\r\n0x0407=Sub\\German\r\n' >Language.ini|Readme.html
german|the entry a parent step|printf '[Folder]\r\n0x0407=..\\help\\German\r\nDefault=English\r\n' >Language.ini|Readme.html
german|the entry an absolute path|printf '[Folder]\r\n0x0407=C:\\Program Files\\Korvane\\Orientix\\German\r\n' >Language.ini|Readme.html
german|no Language.ini|rm Language.ini|Readme.html
CASES
rm -rf "$scratch"
no_browser_runs() { ! processes | awk 'tolower($1) == "browser.exe"' | grep -q .; }
# name of the case | arguments | exit code
while IFS='|' read -r what args expected; do
    before=$(lines)
    eval "set -- $args"
    w "$instdir_win\\DocLauncher.exe" "$@"
    rc=$?
    if [ "$expected" = 0 ]; then
        check "launcher opens: $what" eval '[ $rc -eq 0 ] && wait_for 10 more_lines_than "$before"'
    else
        # A browser the launcher started has its process by the time the launcher ends, and has
        # written its line once that has ended.
        wait_for 10 no_browser_runs || fail "a browser still runs after the launcher refused: $what"
        check "launcher refuses ($expected): $what" eval '[ $rc -eq $expected ] && [ "$(lines)" -eq "$before" ]'
        [ $rc -eq "$expected" ] || echo "    exit code $rc" >&2
    fi
done <<'EOF'
the help document|Readme.html|0
the help document in other case|README.HTML|0
no argument||1
two arguments|Readme.html extra|1
a parent folder|'..\Orientix\Readme.html'|1
a subfolder|'English\setting.ini'|1
an absolute path|'C:\windows\win.ini'|1
a rooted path|'\Readme.html'|1
a forward slash|/Readme.html|1
a drive-relative name|'C:Readme.html'|1
a stream|Readme.html:x|1
a trailing dot|Readme.html.|1
a wildcard|'*.html'|1
a program beside it|orientix.exe|1
another file beside it|Language.ini|1
a document that is not there|Missing.html|2
EOF

section "a downgrade is refused"
w "$setup_old" /S >/dev/null
rc=$?
check "the older installer exits with 2" test $rc -eq 2
check "nothing changed: version, files, the running copy" eval \
    '[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$new_version" ] && same_files "$program" "$instdir" && ! resident_ended'

section "uninstall silently while Orientix runs, with programs planted in the temporary folders"
# What another account could put beforehand where a removal might look for a copy of itself: in
# the temporary folder of SYSTEM (C:\windows\temp, which every user may write) and in this user's,
# under the earlier removal's name and the names NSIS gives its own copy. Each is the stand-in
# launcher, which records every start beside itself.
temp_win=$(w cmd /c echo %TEMP% | tr -d '\r')
planted=()
for folder in "$(win_unix "$temp_win")" "$drive_c/windows/temp"; do
    for name in Orientix-Uninstall.exe Uninstall.exe '~nsuA.tmp/Au_.exe' '~nsuA.tmp/Un_A.exe'; do
        mkdir -p "$(dirname "$folder/$name")"
        cp "$build/tools/doclauncher/DocLauncher.exe" "$folder/$name"
        planted+=("$folder/$name")
    done
done
temp_listing() { find "$(win_unix "$temp_win")" "$drive_c/windows/temp" | sort; }
temp_before=$(temp_listing)
user_choices=$(reg_query "$user_key" | tr -d '\r' | grep -v InitStatus)
uninstall_silently
planted_untouched() {
    local f
    for f in "${planted[@]}"; do
        cmp -s "$build/tools/doclauncher/DocLauncher.exe" "$f" && [ ! -e "${f%.exe}.log" ] ||
            { echo "    $f was changed or run" >&2; return 1; }
    done
    diff <(echo "$temp_before") <(temp_listing) >&2
}
check "no planted program was run or replaced, nothing was put into the temporary folders" planted_untouched
check "the log ends with the exit code; the uninstaller's own folder goes once it has ended" eval \
    'log_has "Exit code 0: Orientix is removed." && wait_for 15 no_removal_folder_left'
for f in "${planted[@]}"; do rm -rf "$(dirname "$f")/~nsuA.tmp" "$f"; done
check "the running copy was ended" wait_for 15 resident_ended
check "the program folder and the maker's folder are gone" eval '[ ! -e "$instdir" ] && [ ! -e "$drive_c/Program Files/Korvane" ]'
check "Run value, Start-menu entries and uninstaller key are gone" eval \
    '[ -z "$(reg_value "$run_key" Orientix)" ] && [ ! -e "$shortcut" ] && [ ! -e "$help_shortcut" ] && ! reg_has_key "$uninstall_key"'
check "the user's choices stay" eval \
    '[ -n "$(reg_value "$user_key" Pause)" ] && [ "$(reg_query "$user_key" | tr -d "\r" | grep -v InitStatus)" = "$user_choices" ]'
check "DebugLevel and DisableTTIconColorChange stay" test \
    "$(reg_value 'HKLM\Software\Korvane\Orientix' DebugLevel)/$(reg_value 'HKLM\Software\Korvane\Orientix' DisableTTIconColorChange)" = "0x1/0x1"
check "the maker's keys stay" reg_has_key 'HKLM\SOFTWARE\Korvane\KVD71A9'

section "/D= into a folder of the user's that is empty"
mkdir -p "$drive_c/Tools"
setup_with_code "$setup_new" 0 /S '/D=C:\Tools\Orientix'
check "installed there" eval '[ -f "$drive_c/Tools/Orientix/orientix.exe" ] && [ "$(reg_value "$uninstall_key" CreatedFolder)" = "C:\Tools\Orientix" ]'
uninstall_silently 0
check "the uninstall takes the folder it made, not the user's empty one" eval \
    '[ ! -e "$drive_c/Tools/Orientix" ] && [ -d "$drive_c/Tools" ] && ! reg_has_key "$uninstall_key"'
rmdir "$drive_c/Tools"

section "/D= into a folder whose name holds &, ^, % and !"
# The characters a command processor reads (and an environment variable's name between the
# percent signs): the registered commands name no such folder, nothing reads them as commands.
odd_win='C:\Apps & Tools ^%OS%!\Orientix'
odd="$drive_c/Apps & Tools ^%OS%!/Orientix"
mkdir -p "$drive_c/Apps"
printf 'the user'"'"'s own\r\n' >"$drive_c/Apps/Readme.html"
setup_with_code "$setup_new" 0 /S "/D=$odd_win"
check "installed there, the folder recorded as given" eval \
    '[ -f "$odd/orientix.exe" ] && [ "$(reg_value "$uninstall_key" InstallLocation)" = "$odd_win" ] && registered_in_place'
# Its removal as Programs and Features starts it: the registered UninstallString, its pages
# clicked through ("Uninstall", and "Close" once the page says "Completed": the button is there,
# disabled, from the start), the command waiting for the end.
"$wine" "$drive_c/OrientixTest/run-command.exe" "$(reg_value "$uninstall_key" UninstallString)" \
    </dev/null 2>>"$log" | tr -d '\r' >"$work/interactive-removal.out" &
removal_pid=$!
has_button() { w "$drive_c/OrientixTest/post-command.exe" '#32770' has "$1"; }
press() { w "$drive_c/OrientixTest/post-command.exe" '#32770' 1; }
if wait_for 30 has_button '&Uninstall' && press && wait_for 60 has_button Completed && press &&
    wait_for 30 eval "! kill -0 $removal_pid 2>/dev/null"; then
    check "the registered UninstallString, clicked through, returns 0 when done" \
        grep -qx 'exit code 0' "$work/interactive-removal.out"
else
    fail "the uninstaller's pages did not come, or it did not end"
    kill "$removal_pid" 2>/dev/null
fi
wait "$removal_pid" 2>/dev/null
check "its removal takes that folder and the one it made, and no file of the user's beside them" eval \
    '[ ! -e "$drive_c/Apps & Tools ^%OS%!" ] && [ -f "$drive_c/Apps/Readme.html" ] && ! reg_has_key "$uninstall_key" &&
     [ -z "$(reg_value "$run_key" Orientix)" ]'
rm -r "$drive_c/Apps"

# --- 2. an upgrade from the older release --------------------------------------------------
section "upgrade from $old_version to $new_version"
install_silently "$setup_old"
check "$old_version installed" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$old_version"
rm -rf "$work/zip"
unzip -q "$work/old/dist/Orientix-$old_version-x64.zip" -d "$work/zip"
check "the release's zip holds the files its installer put down; SHA256SUMS fits" eval \
    'same_files "$work/zip/Orientix" "$instdir" && (cd "$work/old/dist" && sha256sum --quiet -c SHA256SUMS)'
# Each signature, verified with the test's authority as the one trusted.
signed_by_the_test_ca() {
    local f out
    for f in "$@"; do
        out=$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$f" 2>&1) &&
            grep -q "Signature verification: ok" <<<"$out" && grep -qF "Korvane (test)" <<<"$out" ||
            { echo "    $f: $(grep -i 'verif\|error' <<<"$out" | head -3)" >&2; return 1; }
    done
}
check "the release says it is signed" grep -q "signed: orientix.exe" "$work/old-release.log"
check "signed and verified: the installer, the installed orientix.exe, DocLauncher.exe, Uninstall.exe, the carried ShellStart.exe" \
    signed_by_the_test_ca "$setup_old" "$instdir/orientix.exe" "$instdir/DocLauncher.exe" "$(removal_exe)" \
    "$work/old/installer/setup-files/ShellStart.exe"
check "a signature made by another authority is refused" eval \
    '! osslsigncode verify -CAfile /etc/ssl/certs/ca-certificates.crt -in "$instdir/orientix.exe" >/dev/null 2>&1'
printf '; edited by the administrator\r\n' >>"$instdir/German/setting.ini"
edited=$(sha256sum <"$instdir/German/setting.ini")

section "upgrade with the copy of $old_version running"
start_from_run_value
install_silently "$setup_new"
check "the running copy of $old_version was ended" wait_for 15 resident_ended
check "one entry in Programs and Features, of $new_version" test \
    "$(arp_entries)/$(reg_value "$uninstall_key" DisplayVersion)" = "1/$new_version"
# Replaced: the new release's content and time (the older release's files are from 2000).
replaced() {
    local f
    for f in orientix.exe DocLauncher.exe Readme.html German/Readme.html Language.ini English/setting.ini; do
        cmp -s "$program/$f" "$instdir/$f" && [ "$instdir/$f" -nt "$work/old/installer/program/$f" ] ||
            { echo "    $f not replaced" >&2; return 1; }
    done
}
check "the program files and the unedited English setting.ini are replaced" replaced
check "the administrator's edited German setting.ini is kept" test \
    "$(sha256sum <"$instdir/German/setting.ini")" = "$edited"
check "the Run value and the Start-menu entry remain" eval \
    '[ "$(reg_value "$run_key" Orientix)" = "\"$exe_win\"" ] && [ -f "$shortcut" ]'
start_from_run_value && check "at the next logon the Run command starts $new_version" \
    cmp -s "$program/orientix.exe" "$instdir/orientix.exe"
w "$exe_win" /e
check "orientix.exe /e ends it" wait_for 15 resident_ended

section "an interactive install with the steadier rotation starts Orientix for the user at the end"
# Next on the welcome page, "Steadier rotation" checked and Install on the choice page, and
# Finish, with "Start Orientix now" checked, once the files are down and the finish page is up.
# The running orientix.exe's parent, as Windows records it, is the desktop's explorer.exe, which
# ran before the installer (an explorer.exe that the installer started would be a new one).
started_by_the_shell() {
    local table parent
    table=$(processes)
    parent=$(awk 'tolower($1) == "orientix.exe" { print $2 }' <<<"$table")
    [ -n "$parent" ] && grep -qx "$parent" <<<"$shell_pids" ||
        { echo "    orientix.exe's parent is process '$parent', the shell's: $shell_pids" >&2; echo "$table" >&2; return 1; }
}
w reg delete "$user_key" /v InitStatus /f >/dev/null 2>&1
touch "$work/before-setup"
# Wine closes a desktop, and ends its explorer.exe, a second after the last program with a window
# there ended, where a user's shell stays. On a slow machine the installer's own start would then
# open a new desktop: a window of the user's (Notepad) keeps this one open for the section.
"$wine" notepad </dev/null >/dev/null 2>>"$log" &
notepad_pid=$!
desktop_with_notepad() { processes | awk 'tolower($1) == "notepad.exe" { n = 1 } tolower($1) == "explorer.exe" { e = 1 } END { exit !(n && e) }'; }
wait_for 30 desktop_with_notepad || fail "Notepad did not start on the desktop"
shell_pids=$(explorers)
"$wine" "$setup_new" </dev/null >/dev/null 2>>"$log" &
setup_pid=$!
click() { w "$drive_c/OrientixTest/post-command.exe" '#32770' 1; }
tick_steadier() { w "$drive_c/OrientixTest/post-command.exe" '#32770' click '&Steadier rotation'; }
uninstaller_written() { find "$removal_folders" -name Uninstall.exe -newer "$work/before-setup" | grep -q .; }
# Whether the installer's page with that control is up. The install runs on after it writes the
# uninstaller, for longer on a slow or busy machine: a click before the finish page is up is lost.
page_has() { w "$drive_c/OrientixTest/post-command.exe" '#32770' has "$1"; }
if wait_for 20 click && wait_for 20 tick_steadier && click && wait_for 60 uninstaller_written &&
    wait_for 60 page_has 'Start Orientix now'; then
    click
    check "the installer ends with 0" eval 'wait_for 20 eval "! kill -0 $setup_pid 2>/dev/null" && wait $setup_pid'
    check "Orientix runs for the user" wait_for 20 init_status_is 0x0
    check "started by the desktop shell, not by the installer" started_by_the_shell
    check "the Run value, the entry and the files are those of $new_version" eval \
        '[ "$(reg_value "$run_key" Orientix)" = "\"$exe_win\"" ] && [ "$(arp_entries)/$(reg_value "$uninstall_key" DisplayVersion)" = "1/$new_version" ] && cmp -s "$program/orientix.exe" "$instdir/orientix.exe"'
    check "the page's choice is recorded and the English setting.ini holds the recommended lines" \
        eval 'recorded_choices 0x1/0x0/0x0/0x0 && has_choices English 1 0'
    check "the administrator's edited German setting.ini is still kept, without them" test \
        "$(sha256sum <"$instdir/German/setting.ini")" = "$edited"
    if [ -x "$sim" ]; then # the motion corpus plays on an English machine
        check "the page's steadier setting.ini scores the recommended row of docs/detection.md" \
            installed_scores_as_documented
    fi
    w "$exe_win" /e
    # Ended before the next section starts a copy of its own, which would meet this one. Under
    # Wine the copy the shell started can outlive the desktop process that started it, and then
    # the window search of a later process (the end switch's too) no longer finds it; it is then
    # ended as a restart of the machine would end it.
    wait_for 10 no_copy_runs || w taskkill /f /im orientix.exe >/dev/null 2>&1
    wait_for 10 no_copy_runs || fail "the copy the shell started could not be ended"
    # "Show the user guide" goes the same way: the shell opens it with the user's browser.
    before=$(lines)
    w "$drive_c/OrientixTest/ShellStart.exe" "$instdir_win\\Readme.html"
    rc=$?
    check "ShellStart.exe has the shell open the guide in the user's default browser" eval \
        '[ $rc -eq 0 ] && wait_for 10 more_lines_than "$before" && tail -1 "$browser_log" | grep -qF "\"$instdir_win\\Readme.html\""'
    w "$drive_c/OrientixTest/ShellStart.exe"
    rc=$?
    check "ShellStart.exe without a file exits with 1" test $rc -eq 1
else
    fail "the interactive installer showed no page to click"
    kill "$setup_pid" 2>/dev/null
fi
w taskkill /f /im notepad.exe >/dev/null 2>&1 || kill "$notepad_pid" 2>/dev/null
wait "$notepad_pid" 2>/dev/null

# --- 3. copies that cannot be ended: the work completes at the next restart ------------------
section "install over a copy at its box, and files held open: the new ones take their place at the restart"
# As if the installed release had shipped another English\setting.ini: its own CRC recorded.
printf '; shipped by an earlier release\r\n' >>"$instdir/English/setting.ini"
w reg add "$uninstall_key" /v 'SettingIniCrc English' /d "$(crc32 "$instdir/English/setting.ini")" /f >/dev/null
hold_at_box
hold_open orientix.exe
hold_open 'English\setting.ini'
# The delivered rotation again (the interactive install above chose the steadier one), so that
# the files are the release's own.
setup_with_code "$setup_new" 3010 /S /ROTATION=delivered /IDLETIMER=keep
check "the new files wait beside the held ones, for the restart" eval \
    '[ -f "$instdir/orientix.exe.new" ] && pending_files | grep -qxF "$instdir/orientix.exe.new" &&
     pending_files | grep -qxF "$instdir/English/setting.ini.new"'
restart_prefix
check "after the restart: the release's files, nothing moved aside, nothing waiting" eval \
    'only_release_files && [ -z "$(pending_files)" ] && cmp -s "$program/English/setting.ini" "$instdir/English/setting.ini"'
# The CRC-32 recorded must be that of the file now there, or the next upgrade would take the
# shipped file for an administrator's edit and keep it.
check "the record of English\setting.ini is the CRC of the file put down at the restart" test \
    "$(reg_value "$uninstall_key" 'SettingIniCrc English')" = "$(crc32 "$instdir/English/setting.ini")"

section "an interactive install over a file held open offers the restart"
hold_open orientix.exe
touch "$work/before-setup"
"$wine" "$setup_new" </dev/null >/dev/null 2>>"$log" &
setup_pid=$!
# Next on the welcome page; the choice page, once it is up (its box ticked and back), as it was.
if wait_for 20 click && wait_for 20 tick_steadier && tick_steadier && click &&
    wait_for 60 uninstaller_written && wait_for 60 page_has 'I want to manually reboot later'; then
    # The finish page now asks for the restart, "later" chosen: Finish leaves it for later.
    click
    if wait_for 20 eval "! kill -0 $setup_pid 2>/dev/null"; then
        wait $setup_pid
        rc=$?
        check "the installer ends with 3010 (a Linux caller of wine sees its low byte, 194)" test $rc -eq 194
    else
        fail "the interactive installer did not end"
        kill "$setup_pid" 2>/dev/null
    fi
    check "the new orientix.exe waits for the restart" test -f "$instdir/orientix.exe.new"
else
    fail "the interactive installer showed no page to click"
    kill "$setup_pid" 2>/dev/null
fi
restart_prefix
check "after the restart: the release's files, nothing waiting" eval 'only_release_files && [ -z "$(pending_files)" ]'

section "uninstall with a copy at its box and a file held open"
hold_at_box
hold_open Readme.html
uninstall_silently 3010
check "on return the entry, Run value and Start-menu entry are gone, and every free file" eval \
    '! reg_has_key "$uninstall_key" && [ -z "$(reg_value "$run_key" Orientix)" ] && [ ! -e "$shortcut" ] &&
     none_exists "$instdir/Language.ini" "$instdir/DocLauncher.exe" "$instdir/English" "$instdir/Uninstall.exe"'
left=$(pending_files)
check "the busy files and the folders wait for the restart" eval \
    'grep -qxF "$instdir/Readme.html" <<<"$left" && grep -qxF "$instdir" <<<"$left" && grep -qxF "$drive_c/Program Files/Korvane" <<<"$left" ||
     { echo "    waiting for the restart:"; echo "$left"; false; } >&2'
restart_prefix
mapfile -t left_list <<<"$left"
check "after the restart nothing is left: the folders, the moved-aside copy, the uninstaller" eval \
    'none_exists "$instdir" "$drive_c/Program Files/Korvane" "${left_list[@]}" && [ -z "$(pending_files)" ]'

section "upgrade from $old_version with its copy at its box and a file held open"
install_silently "$setup_old"
hold_at_box
hold_open DocLauncher.exe
setup_with_code "$setup_new" 3010 /S
check "one entry, of $new_version; the program already replaced (the busy one moved aside)" eval \
    '[ "$(arp_entries)/$(reg_value "$uninstall_key" DisplayVersion)" = "1/$new_version" ] && cmp -s "$program/orientix.exe" "$instdir/orientix.exe"'
restart_prefix
check "after the restart: the release's files, nothing moved aside, nothing waiting" eval \
    'only_release_files && [ -z "$(pending_files)" ]'
start_from_run_value && check "at the next logon the Run command starts $new_version" \
    cmp -s "$program/orientix.exe" "$instdir/orientix.exe"
w "$exe_win" /e
wait_for 15 resident_ended

uninstall_silently
check "the last uninstall leaves nothing either" eval '[ ! -e "$instdir" ] && [ ! -e "$drive_c/Program Files/Korvane" ] && ! reg_has_key "$uninstall_key"'

section "a new file left waiting by an earlier run does not replace a later one at the restart"
install_silently "$setup_old"
hold_open orientix.exe
setup_with_code "$setup_old" 3010 /S
# The holder ends before any restart; the next install finds nothing busy.
kill "${held_pids[@]}" 2>/dev/null
wait "${held_pids[@]}" 2>/dev/null
held_pids=()
setup_with_code "$setup_new" 0 /S
restart_prefix
check "after the restart: the files of $new_version" only_release_files
uninstall_silently
check "and its uninstall leaves nothing" eval '[ ! -e "$instdir" ] && [ ! -e "$drive_c/Program Files/Korvane" ] && ! reg_has_key "$uninstall_key"'

section "a removal's deletion left for the restart does not take a later install's file"
install_silently "$setup_new"
hold_open orientix.exe
uninstall_silently 3010
# The holder ends before the reinstall, which then finds nothing busy.
kill "${held_pids[@]}" 2>/dev/null
wait "${held_pids[@]}" 2>/dev/null
held_pids=()
setup_with_code "$setup_new" 0 /S
check "the install cancelled the deletion of orientix.exe, and says so" eval \
    'log_has "Cancelled an earlier run'"'"'s deletion of $instdir_win\\orientix.exe at the next restart" &&
     ! pending_files | grep -qxF "$instdir/orientix.exe"'
restart_prefix
check "after the restart: the files of $new_version" only_release_files
start_from_run_value && check "and the Run command starts it" true
w "$exe_win" /e
wait_for 15 resident_ended

section "an install's new file left for the restart does not come back into a removed folder"
hold_open orientix.exe
setup_with_code "$setup_new" 3010 /S
uninstall_silently 3010
check "the removal cancelled the rename of orientix.exe.new, and says so" \
    log_has "Cancelled an earlier run's renaming of $instdir_win\\orientix.exe.new to $instdir_win\\orientix.exe"
restart_prefix
check "after the restart nothing of Orientix is left" eval \
    'none_exists "$instdir" "$drive_c/Program Files/Korvane" && [ -z "$(pending_files)" ] && no_removal_folder_left'

section "a removal while a file an install moved aside is still in use waits for the restart"
install_silently "$setup_new"
hold_at_box
setup_with_code "$setup_new" 3010 /S
uninstall_silently 3010
check "the removal says what waits" \
    log_has "moved aside by an earlier run, is still in use: removed at the next restart"
restart_prefix
check "after the restart nothing of Orientix is left" eval \
    'none_exists "$instdir" "$drive_c/Program Files/Korvane" && [ -z "$(pending_files)" ]'

# --- 3. the choice page's switches ---------------------------------------------------------
section "the choice page's switches, silently, kept by an upgrade"
w "$setup_new" /S /ROTATION=sideways >/dev/null
rc=$?
check "an unknown choice is refused with 2 and installs nothing" eval \
    '[ $rc -eq 2 ] && [ ! -e "$instdir" ] && ! reg_has_key "$uninstall_key"'
# A typo and a switch it does not know, with the log in a place of the administrator's.
mkdir -p "$drive_c/OrientixTest/my logs"
my_log=$drive_c/OrientixTest/my\ logs/setup.log
rc=$(run_command_line "\"$(win_path "$setup_new")\" /S /ROTATON=delivered /FOO /LOG=\"C:\\OrientixTest\\my logs\\setup.log\"")
check "an unknown switch is refused with 2, installs nothing, and the log given says which" eval \
    '[ "$rc" = 2 ] && [ ! -e "$instdir" ] && ! reg_has_key "$uninstall_key" &&
     [ "$(log_text "$my_log" | tail -1 | cut -d "(" -f 1)" = "Exit code 2: the switch /ROTATON=delivered is not known " ]'
w "$setup_new" /S /PAUSEMARK=blink >/dev/null
rc=$?
check "an unknown pause mark choice is refused with 2 and installs nothing" eval \
    '[ $rc -eq 2 ] && [ ! -e "$instdir" ] && ! reg_has_key "$uninstall_key"'
w "$setup_old" /S /ROTATION=steadier /IDLETIMER=stop /PAUSEMARK=show /ASKTURN=ask >/dev/null
rc=$?
check "$old_version /S /ROTATION=steadier /IDLETIMER=stop /PAUSEMARK=show /ASKTURN=ask: installed, the choices recorded" eval \
    '[ $rc -eq 0 ] && recorded_choices 0x1/0x1/0x1/0x1'
check "each setting.ini holds the recommended lines of docs/detection.md, the battery choice's, ShowPauseMark=1 and AskBeforeTurn=1" \
    eval 'has_choices English 1 1 1 1 && has_choices German 1 1 1 1'
check "the German setting.ini stays UTF-16LE with its byte-order mark" test \
    "$(head -c 2 "$instdir/German/setting.ini" | od -An -tx1 | tr -d ' ')" = fffe
install_silently "$setup_new"
check "the upgrade to $new_version without a switch keeps the choices" eval \
    '[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$new_version" ] && recorded_choices 0x1/0x1/0x1/0x1 && has_choices English 1 1 1 1 && has_choices German 1 1 1 1'
# One switch changes its own choice and keeps the others; the file that turns without asking
# is the one the score of the recommended row speaks of.
w "$setup_new" /S /ASKTURN=turn >/dev/null
rc=$?
check "/ASKTURN=turn alone: asking is off, the other choices kept" eval \
    '[ $rc -eq 0 ] && recorded_choices 0x1/0x1/0x1/0x0 && has_choices English 1 1 1 0 && has_choices German 1 1 1 0'
if [ -x "$sim" ]; then
    check "the installed steadier setting.ini scores the recommended row of docs/detection.md" \
        installed_scores_as_documented
else
    echo "  skipped: the score of the installed setting.ini (no $sim: build the sim preset)"
fi
printf '; edited by the administrator\r\n' >>"$instdir/English/setting.ini"
edited=$(sha256sum <"$instdir/English/setting.ini")
w "$setup_new" /S /ROTATION=delivered /IDLETIMER=keep /PAUSEMARK=hide /ASKTURN=turn >/dev/null
rc=$?
check "/ROTATION=delivered /IDLETIMER=keep /PAUSEMARK=hide /ASKTURN=turn: recorded, and the German setting.ini with the installer's lines is the shipped one again" \
    eval '[ $rc -eq 0 ] && recorded_choices 0x0/0x0/0x0/0x0 && cmp -s "$program/German/setting.ini" "$instdir/German/setting.ini"'
check "the administrator's edited English setting.ini is kept" test \
    "$(sha256sum <"$instdir/English/setting.ini")" = "$edited"
check "the log says it is kept without the choices" \
    log_has "Kept $instdir_win\\English\\setting.ini as an administrator edited it: its lines stay"
folder=$(reg_value "$uninstall_key" RemovalFolder)
rc=$(run_command_line "\"$folder\\Uninstall.exe\" /S /FOO _?=$folder")
check "the uninstaller refuses a switch it does not know with 2, and removes nothing" eval \
    '[ "$rc" = 2 ] && reg_has_key "$uninstall_key" && [ -f "$instdir/orientix.exe" ] &&
     log_has "Exit code 2: the switch /FOO is not known"'
uninstall_silently
check "the third uninstall leaves nothing" eval '[ ! -e "$instdir" ] && ! reg_has_key "$uninstall_key"'

echo
if [ $failures -gt 0 ]; then
    echo "installer test: $failures check(s) FAILED (Wine's output: $log)" >&2
    exit 1
fi
echo "installer test: every check holds"
