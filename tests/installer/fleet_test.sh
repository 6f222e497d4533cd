#!/usr/bin/env bash
# A fleet's view of a release: signatures that outlive their certificate, a release that comes
# out the same twice, and the computer start-up script (installer/fleet/OrientixStartup.cmd)
# installing, leaving alone, upgrading and removing Orientix under Wine as Group Policy runs it;
# and the installer's pages in German on a German machine.
#
#   tests/installer/fleet_test.sh [WIN64_BUILD_DIR]     (default build/win64, already built)
#
# The release is built here (scripts/release --version, an older version than the build's),
# signed with a code-signing certificate of the test's own authority and time-stamped by a
# time-stamping authority of the test's own on the loopback address (tsa.py, openssl ts). Exit
# code 0 when every check holds; each failed check says what was expected.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
test_name="fleet test"
# shellcheck source=tests/installer/checks.sh
. tests/installer/checks.sh fleet-test "${1:-build/win64}"

setup_new=$(ls "$build"/OrientixSetup-*-x64.exe 2>/dev/null | head -1)
[ -n "$setup_new" ] || die "no OrientixSetup-*-x64.exe in $build (build the win64 preset first)"
new_version=$(cat "$build/orientix-version.txt")
run_command=$build/tests/installer/run-command.exe
[ -f "$run_command" ] || die "$run_command is missing (build the win64 preset first)"
IFS=. read -r major minor patch <<<"$new_version"
if [ "$patch" -gt 0 ]; then old_version=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then old_version=$major.$((minor - 1)).0
else old_version=$((major - 1)).9.0; fi
rm -rf "$work"
mkdir -p "$work"

# --- the authorities ------------------------------------------------------------------------
section "a certificate authority, a code-signing certificate of a day and a time-stamping authority"
ca=$work/ca
mkdir -p "$ca/queries"
make_cert() { # name, subject, extended key use, days
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$2" -keyout "$ca/$1.key" -out "$ca/$1.csr" \
        >/dev/null 2>&1 &&
    openssl x509 -req -in "$ca/$1.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
        -days "$4" -out "$ca/$1.pem" \
        -extfile <(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3") \
        >/dev/null 2>&1
}
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Orientix Fleet Test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$ca/ca.key" -out "$ca/ca.pem" >/dev/null 2>&1 &&
make_cert sign "Korvane (test)" codeSigning 1 &&
make_cert tsa "Orientix Test TSA" critical,timeStamping 30 || die "openssl could not make the certificates"
# Two days on, the code-signing certificate has expired; the authority's have not.
after_expiry=$(( $(date +%s) + 2 * 86400 ))
echo 01 >"$ca/tsa.serial"
cat >"$ca/tsa.cnf" <<EOF
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = $ca/tsa.serial
signer_cert = $ca/tsa.pem
certs = $ca/tsa.pem
signer_key = $ca/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
coproc tsa { exec python3 "$root/tests/installer/tsa.py" "$ca/tsa.cnf" "$ca/queries" 2>"$work/tsa.log"; }
tsa_pid=$tsa_PID
cleanup() {
    kill "$tsa_pid" 2>/dev/null
    stop_prefix
}
trap cleanup EXIT
read -r -t 20 -u "${tsa[0]}" tsa_port || die "the time-stamping authority did not start: $(cat "$work/tsa.log")"
tsa_url=http://127.0.0.1:$tsa_port

# --- a signed, time-stamped release ---------------------------------------------------------
section "Orientix $old_version, signed and time-stamped by $tsa_url"
release=$work/release
SOURCE_DATE_EPOCH=946684800 scripts/release --version "$old_version" --build-dir "$release" \
    --out "$work/signed" --sign-cert "$ca/sign.pem" --sign-key "$ca/sign.key" --timestamp "$tsa_url" \
    >"$work/signed-release.log" 2>&1 ||
    { tail -30 "$work/signed-release.log" >&2; die "the signed scripts/release failed"; }
setup_old=$work/signed/OrientixSetup-$old_version-x64.exe
mkdir -p "$work/zip"
unzip -q -o "$work/signed/Orientix-$old_version-x64.zip" -d "$work/zip" || die "cannot unpack the zip"
# The uninstaller goes into the installer signed; the installed copy is verified below.
signed_files=("$setup_old" "$work/zip/Orientix/orientix.exe" "$work/zip/Orientix/DocLauncher.exe"
              "$release/installer/setup-files/ShellStart.exe")

verify() { # file, [unix time]: the signature and its time stamp, by the test's authority
    local out
    out=$(osslsigncode verify -CAfile "$ca/ca.pem" -TSA-CAfile "$ca/ca.pem" ${2:+-time "$2"} \
          -in "$1" 2>&1) || return 1
    grep -q "^Timestamp Server Signature verification: ok" <<<"$out" &&
        grep -q "^Signature verification: ok" <<<"$out" && grep -qF "Korvane (test)" <<<"$out"
}
every() { # command, files...: the command holds for each file
    local command=$1 f ok=0; shift
    for f in "$@"; do "$command" "$f" || { echo "    not for $f" >&2; ok=1; }; done
    return $ok
}
verify_later() { verify "$1" "$after_expiry"; }
sha256_queries() { # every query the authority was sent asks for a SHA-256 imprint
    local q n=0
    for q in "$ca"/queries/query-*.tsq; do
        [ -f "$q" ] || continue
        openssl ts -query -in "$q" -text 2>/dev/null | grep -q "Hash Algorithm: sha256" || return 1
        n=$((n + 1))
    done
    echo "    $n time-stamp queries, each for a SHA-256 imprint"
    [ "$n" -ge ${#signed_files[@]} ]
}
check "the release says it is signed with time stamps" grep -q "time-stamped by $tsa_url" "$work/signed-release.log"
check "each signature was time-stamped with a SHA-256 query" sha256_queries
check "the installer, orientix.exe, DocLauncher.exe and ShellStart.exe: signature and time stamp verified" \
    every verify "${signed_files[@]}"
check "verified two days on, after the code-signing certificate expired, by the time stamp" \
    every verify_later "${signed_files[@]}"
# The same file signed without a time stamp does not outlive the certificate: the check above
# would see it.
cp "$work/zip/Orientix/orientix.exe" "$work/untimed.exe"
ORIENTIX_SIGN_CERT=$ca/sign.pem ORIENTIX_SIGN_KEY=$ca/sign.key scripts/sign "$work/untimed.exe" ||
    die "scripts/sign failed without a time stamp"
check "signed without a time stamp, a file stops verifying when the certificate expires" eval \
    '! osslsigncode verify -CAfile "$ca/ca.pem" -time "$after_expiry" -in "$work/untimed.exe" 2>/dev/null | grep -q "^Signature verification: ok"'
kill "$tsa_pid" 2>/dev/null
wait "$tsa_pid" 2>/dev/null
check "a time-stamping authority that does not answer fails the release" eval \
    '! SOURCE_DATE_EPOCH=946684800 scripts/release --version "$old_version" --build-dir "$release" --out "$work/unanswered" --sign-cert "$ca/sign.pem" --sign-key "$ca/sign.key" --timestamp "$tsa_url" >"$work/unanswered.log" 2>&1 && [ ! -e "$work/unanswered/OrientixSetup-$old_version-x64.exe" ]'

# --- unsigned, the same twice ---------------------------------------------------------------
section "Orientix $old_version unsigned, twice"
for run in 1 2; do
    SOURCE_DATE_EPOCH=946684800 scripts/release --version "$old_version" --build-dir "$release" \
        --out "$work/unsigned-$run" >"$work/unsigned-$run.log" 2>&1 ||
        { tail -30 "$work/unsigned-$run.log" >&2; die "the unsigned scripts/release failed"; }
done
same_release() {
    local f ok=0
    for f in "OrientixSetup-$old_version-x64.exe" "Orientix-$old_version-x64.zip" SHA256SUMS; do
        cmp "$work/unsigned-1/$f" "$work/unsigned-2/$f" || ok=1
    done
    return $ok
}
check "two unsigned releases are the same, byte for byte" same_release
check "the unsigned release says so and carries no signature" eval \
    'grep -q UNSIGNED "$work/unsigned-1.log" && ! osslsigncode verify -in "$work/unsigned-1/OrientixSetup-$old_version-x64.exe" >/dev/null 2>&1'
# cmd.exe finds labels reliably only in a script with CR LF line ends.
crlf_only() { ! grep -qv $'\r$' "$1"; }
check "the release carries the start-up script, with CR LF line ends" eval \
    'cmp "$work/unsigned-1/OrientixStartup.cmd" "$root/installer/fleet/OrientixStartup.cmd" && crlf_only "$work/unsigned-1/OrientixStartup.cmd"'

# --- the start-up script under Wine, as Group Policy runs it (SYSTEM's cmd, waiting) ----------
section "fresh prefix $prefix"
start_prefix
w() { "$wine" "$@" </dev/null 2>>"$log"; }
drive_c=$prefix/drive_c
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orientix'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
instdir=$drive_c/Program\ Files/Korvane/Orientix
reg_value() { w reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"; }
# The deployment share and the log folder, with blanks in their names as shares often have.
share=$drive_c/Deploy\ share
logs=$drive_c/Fleet\ logs
mkdir -p "$share" "$logs" "$drive_c/OrientixTest"
cp "$work/unsigned-1/OrientixStartup.cmd" "$share/"
cp "$work/unsigned-1/OrientixSetup-$old_version-x64.exe" "$setup_new" "$share/"
cp "$run_command" "$drive_c/OrientixTest/"
computer=$(w cmd /c 'echo %COMPUTERNAME%' | tr -d '\r')
machine_log=$logs/$computer.log
# Runs the script as a start-up script is run (cmd /c, waited for): its exit code in full.
startup() { # arguments, as the Group Policy Object's script parameters
    w "$drive_c/OrientixTest/run-command.exe" \
        "C:\\windows\\system32\\cmd.exe /d /c \"\"C:\\Deploy share\\OrientixStartup.cmd\" $*\"" |
        tr -d '\r' | sed -n 's/^exit code //p'
}
old_arg="\"C:\\Deploy share\\OrientixSetup-$old_version-x64.exe\""
new_arg="\"C:\\Deploy share\\$(basename "$setup_new")\""
logs_arg='"C:\Fleet logs"'
said() { tail -n 1 "$machine_log" | tr -d '\r' | grep -qF -- "$1"; }
installed_is() { [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$1" ]; }

section "the start-up script: install, nothing to do, upgrade, refused downgrade, removal"
rc=$(startup "$old_arg" "$logs_arg")
check "not installed: installs $old_version, exit code 0, says so" \
    eval '[ "$rc" = 0 ] && installed_is "$old_version" && [ -f "$instdir/orientix.exe" ] && said "the installer exited with 0" && grep -qF "Orientix is not installed: running C:\\Deploy share\\OrientixSetup-$old_version-x64.exe /S /LOG=C:\\Fleet logs\\$computer-setup.log" "$machine_log"'
touch -d @946684800 "$instdir/orientix.exe"
rc=$(startup "$old_arg" "$logs_arg")
check "the same version installed: the installer is not run, exit code 0" \
    eval '[ "$rc" = 0 ] && said "Orientix $old_version is installed: nothing to do" && [ "$(stat -c %Y "$instdir/orientix.exe")" = 946684800 ]'
rc=$(startup "$new_arg" "$logs_arg" /ROTATION=steadier /IDLETIMER=stop)
check "another version on the share: upgrades to $new_version with the switches given, exit code 0" \
    eval '[ "$rc" = 0 ] && installed_is "$new_version" && [ "$(reg_value "$uninstall_key" SteadierRotation)/$(reg_value "$uninstall_key" StopTimerWhenIdle)" = 0x1/0x1 ] && said "the installer exited with 0"'
rc=$(startup "$old_arg" "$logs_arg")
check "an older version on the share: the installer's refusal and its exit code 2 pass through" \
    eval '[ "$rc" = 2 ] && installed_is "$new_version" && said "the installer exited with 2"'
rc=$(startup /REMOVE "$logs_arg")
check "/REMOVE: Orientix and the folders its install made are gone, exit code 0" \
    eval '[ "$rc" = 0 ] && [ -z "$(reg_value "$uninstall_key" DisplayVersion)" ] && [ -z "$(reg_value "$run_key" Orientix)" ] && [ ! -e "$drive_c/Program Files/Korvane" ] && said "the uninstaller exited with 0"'
rc=$(startup /REMOVE "$logs_arg")
check "/REMOVE with nothing installed: exit code 0, says so" \
    eval '[ "$rc" = 0 ] && said "Orientix is not installed: nothing to remove"'

section "the start-up script's refusals"
# The uninstaller's folder as recorded names one every user may write: nothing is run from there.
mkdir -p "$drive_c/users/Public/Apps"
cp "$drive_c/OrientixTest/run-command.exe" "$drive_c/users/Public/Apps/Uninstall.exe"
rc=$(startup "$old_arg" "$logs_arg")
[ "$rc" = 0 ] || fail "could not install $old_version again (exit code $rc)"
removal_folder=$(reg_value "$uninstall_key" RemovalFolder)
w reg add "$uninstall_key" /v RemovalFolder /d 'C:\users\Public\Apps' /f >/dev/null 2>&1
rc=$(startup /REMOVE "$logs_arg")
check "/REMOVE with an uninstaller's folder outside the protected one: nothing is run from there, exit code 2" \
    eval '[ "$rc" = 2 ] && installed_is "$old_version" && said "not removed here"'
w reg add "$uninstall_key" /v RemovalFolder /d "$removal_folder" /f >/dev/null 2>&1
rc=$(startup /REMOVE "$logs_arg")
check "/REMOVE from the recorded protected folder again: removed, exit code 0" \
    eval '[ "$rc" = 0 ] && [ -z "$(reg_value "$uninstall_key" DisplayVersion)" ] && [ ! -e "$instdir" ]'
cp "$share/OrientixSetup-$old_version-x64.exe" "$share/Setup.exe"
while IFS='|' read -r what arguments expected; do
    before=$(wc -l <"$machine_log")
    rc=$(startup "$arguments")
    check "$what: exit code 2, $expected" \
        eval '[ "$rc" = 2 ] && { [ "$expected" = "a usage line" ] || { [ "$(wc -l <"$machine_log")" -gt "$before" ] && said "$expected"; }; }'
done <<EOF2
an installer not named by its version|"C:\\Deploy share\\Setup.exe" $logs_arg|is not named OrientixSetup-VERSION-x64.exe
an installer that is not there|"C:\\Deploy share\\OrientixSetup-9.9.9-x64.exe" $logs_arg|cannot find the installer
no log folder|$old_arg|a usage line
a log folder that does not exist|$old_arg "C:\\No such folder"|a usage line
EOF2

section "the installer speaks the system's language: German on a German machine, else English"
# A Wine process's system language follows its Unix locale, built here.
for locale in de_DE fr_FR; do
    localedef -i $locale -f UTF-8 "$work/$locale.UTF-8" >/dev/null 2>&1 ||
        [ -f "$work/$locale.UTF-8/LC_CTYPE" ] || die "could not build the locale $locale"
done
cp "$build/tests/installer/post-command.exe" "$drive_c/OrientixTest/"
page_has() { w "$drive_c/OrientixTest/post-command.exe" '#32770' has "$1"; }
next_page() { w "$drive_c/OrientixTest/post-command.exe" '#32770' 1; }
while IFS='|' read -r locale language next other_next choices other_choice; do
    LOCPATH=$work LC_ALL=$locale.UTF-8 "$wine" "$setup_new" </dev/null >/dev/null 2>>"$log" &
    setup_pid=$!
    check "on a $locale machine the welcome page is $language (\"$next\")" \
        eval 'wait_for 30 page_has "$next" && ! page_has "$other_next"'
    next_page
    IFS=';' read -r -a texts <<<"$choices"
    check "on a $locale machine the choice page is $language: ${texts[*]}" eval \
        'wait_for 20 page_has "${texts[0]}" && every page_has "${texts[@]}" && ! page_has "$other_choice"'
    w taskkill /f /im "$(basename "$setup_new")" >/dev/null 2>&1
    wait "$setup_pid" 2>/dev/null
done <<'EOF2'
de_DE|German|&Weiter >|&Next >|&Ruhigere Drehung;&Akku sparen, solange sich nichts drehen kann;Wählen Sie, wie Orientix das Bild dreht. Ohne Häkchen arbeitet Orientix wie ausgeliefert.|&Steadier rotation
fr_FR|English|&Next >|&Weiter >|&Steadier rotation;Save &battery while nothing can turn;Choose how Orientix turns the picture. Unchecked is Orientix as delivered.|&Ruhigere Drehung
EOF2

echo
if [ "$failures" -eq 0 ]; then echo "fleet test: all checks passed (${SECONDS}s)"; exit 0; fi
echo "fleet test: $failures check(s) FAILED (${SECONDS}s)" >&2
exit 1
