#!/usr/bin/env bash
# The build's optional parts, configured afresh: without Google Benchmark the benchmarks are
# left out; without an installed GoogleTest package its sources are built; for orientix.exe
# without GoogleTest at all the tests are left out and the product is still there.
#   optional_parts.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "optional_parts: $*" >&2; [ -f "$work/log" ] && tail -n 20 "$work/log" >&2; exit 1; }
targets() { cmake --build "$1" --target help 2>/dev/null | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p'; }

cmake -S "$src" -B "$work/native" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/log" 2>&1 ||
    fail "no configure without Google Benchmark"
grep -q "Google Benchmark not found: the benchmarks are not built" "$work/log" || fail "no word on the benchmarks"
grep -q "GoogleTest: the installed package" "$work/log" || fail "the installed GoogleTest is not preferred"
targets "$work/native" | grep -qx tick_bench && fail "tick_bench without Google Benchmark"
targets "$work/native" | grep -qx virtual_tablet_tests || fail "no tests with GoogleTest installed"

if [ -f /usr/src/googletest/CMakeLists.txt ]; then
    cmake -S "$src" -B "$work/sources" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/log" 2>&1 ||
        fail "no configure with GoogleTest's sources only"
    grep -q "GoogleTest: built from /usr/src/googletest" "$work/log" || fail "the sources are not the fallback"
    targets "$work/sources" | grep -qx gtest || fail "GoogleTest's sources are not built"
fi

command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "no MinGW-w64: the win64 part is skipped"; exit 77; }
cmake -S "$src" -B "$work/win64" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DORIENTIX_GOOGLETEST_SOURCE="$work/none" >"$work/log" 2>&1 ||
    fail "orientix.exe cannot be configured without GoogleTest"
grep -q "the tests are not built" "$work/log" || fail "no word on the tests left out"
targets "$work/win64" | grep -qx orientix || fail "no orientix target"
targets "$work/win64" | grep -qx contract_tests && fail "tests without GoogleTest"
echo ok
