#!/usr/bin/env bash
# check_help.py against the built program folder, and against copies of it with one fault put
# into the English document each: the whole folder passes, and every fault is reported.
#
#   tests/installer/check_help_faults.sh PROGRAM_FOLDER STARTUP_H
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
startup_h=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# the case | a Python expression giving the document's new text from its text s | what the
# check must report ("-": nothing, it passes)
while IFS='|' read -r what edit expected; do
    rm -rf "$work/program"
    cp -r "$program" "$work/program"
    python3 - "$work/program/Readme.html" "$edit" <<'PY' || exit 2
import re, sys
path, edit = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    s = f.read()
changed = eval(edit)
if edit != "s" and changed == s:
    sys.exit(f"the edit {edit} changed nothing")
with open(path, "w", encoding="utf-8") as f:
    f.write(changed)
PY
    out=$(python3 "$here/check_help.py" "$work/program" "$startup_h" 2>&1)
    rc=$?
    if [ "$expected" = - ]; then
        [ $rc -eq 0 ] && ok=1 || ok=0
    else
        [ $rc -eq 1 ] && grep -qF -- "$expected" <<<"$out" && ok=1 || ok=0
    fi
    if [ $ok = 1 ]; then
        echo "  ok   $what"
    else
        echo "FAILED: $what: expected '$expected', exit code $rc:" >&2
        echo "$out" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
the documents as built|s|-
a link to another installed document|s.replace('</main>', '<a href="German/Readme.html">de</a></main>')|-
a picture as a file beside the document|re.sub(r'src="data:[^"]*"', 'src="tray-icons.png"', s)|broken picture tray-icons.png
a broken embedded picture|re.sub(r'src="data:image/png;base64,[^"]*"', 'src="data:image/png;base64,AAAA"', s)|broken picture data:image/png;base64,AAAA
no picture at all|re.sub(r'<img [^>]*>', '', s)|no picture at all
a link to a document that is not installed|s.replace('</main>', '<a href="detection.md">d</a></main>')|link to a file that is not installed: detection.md
a link out of the program folder|s.replace('</main>', '<a href="../Readme.html">up</a></main>')|link to a file that is not installed: ../Readme.html
a link to the web|s.replace('</main>', '<a href="https://example.com/">web</a></main>')|link out of the installation: https://example.com/
a stylesheet from elsewhere|s.replace('</head>', '<link rel="stylesheet" href="style.css"></head>')|link to a file that is not installed: style.css
a link to a missing anchor|s.replace('</main>', '<a href="#nowhere">x</a></main>')|link to a missing anchor: #nowhere
a step of a checklist gone|s.replace('<h3 id="is-it-paused">', '<h4 id="is-it-paused">')|lacks its step #is-it-paused
a checklist gone|s.replace('id="the-picture-turns-when-i-dont-want-it"', 'id="elsewhere"')|checklist #the-picture-turns-when-i-dont-want-it is missing
a start-up message misquoted|s.replace('Invalid environment. This', 'Invalid environments. This')|does not quote "Invalid environment.
the menu's Resume text not quoted|re.sub(r'Resume\s+Rotation', 'Continue', s)|does not quote "Resume Rotation"
developer material|s.replace('</main>', '<p>orientix-sim --trace</p></main>')|developer material in the text: orientix-sim
CASES

[ $failures -eq 0 ] || { echo "check_help_faults: $failures case(s) FAILED" >&2; exit 1; }
