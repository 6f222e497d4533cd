#!/usr/bin/env bash
# CONTRIBUTING.md stays true to the tree: every file or folder it names in backticks exists
# (names with a placeholder such as NAME, TARGET or <layer> stand for any), and the README
# links to it.
#   contributing_paths.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
missing=0
while IFS= read -r path; do
    case $path in *'<'* | *NAME* | *TARGET* | *'...'*) continue ;; esac
    # shellcheck disable=SC2086
    if ! compgen -G "$path" >/dev/null; then
        echo "contributing_paths: CONTRIBUTING.md names $path, which is not in the tree" >&2
        missing=$((missing + 1))
    fi
done < <(grep -oE '`[^` ]+`' CONTRIBUTING.md | tr -d '`' |
    grep -E '^(src|tests|tools|docs|scripts|data|res|installer|bench|scenarios|cmake)/' |
    sed -E 's/[,.:;]+$//' | sort -u)
grep -q '(CONTRIBUTING.md)' README.md || { echo "contributing_paths: the README does not link CONTRIBUTING.md" >&2; missing=$((missing + 1)); }
[ "$missing" -eq 0 ] || exit 1
echo ok
