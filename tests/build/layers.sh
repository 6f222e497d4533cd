#!/usr/bin/env bash
# The layers of src/ depend one way: shell -> engine -> devices -> support -> cclib -> platform.
# A file includes headers of its own layer and of the layers to its right only; <windows.h> is
# included in src/platform/win32/ alone, and no file outside src/platform/sim/ includes the
# simulation. Each breach is named with its file and line.
#   layers.sh SOURCE_DIR
set -uo pipefail
cd "$1/src" || exit 2
find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort | xargs awk '
    BEGIN {
        n = split("shell engine devices support cclib platform", names, " ")
        for (i = 1; i <= n; i++) rank[names[i]] = i
    }
    FNR == 1 { split(FILENAME, parts, "/"); layer = parts[1] }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        target = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
        path = target
        sub(/".*/, "", path)
        sub(/\/.*/, "", target)
        if ((layer in rank) && (target in rank) && rank[target] < rank[layer]) {
            printf "layers: %s:%d: %s includes %s, a layer above it\n", FILENAME, FNR, layer, target
            breaches++
        }
        if (path ~ /^platform\/sim\// && FILENAME !~ /^platform\/sim\//) {
            printf "layers: %s:%d: only src/platform/sim/ knows the simulation\n", FILENAME, FNR
            breaches++
        }
    }
    tolower($0) ~ /^[ \t]*#[ \t]*include[ \t]*<windows\.h>/ && FILENAME !~ /^platform\/win32\// {
        printf "layers: %s:%d: <windows.h> outside src/platform/win32/\n", FILENAME, FNR
        breaches++
    }
    END { if (breaches) exit 1; print "ok" }'
