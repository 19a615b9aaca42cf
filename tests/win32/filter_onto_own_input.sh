#!/bin/sh
# rastrel-convert.exe as a filter started from a Unix shell under Wine, whose standard handles
# Wine makes from the shell's descriptors: GetFileInformationByHandle fails on them, and the
# program must still tell one file from another. Onto its own input (1<> opens without
# truncating), it refuses and leaves the bitmap as it was; onto a copy of the same size, or a
# new file, it converts.
#   filter_onto_own_input.sh RASTREL_CONVERT_EXE BITMAP WORK_FOLDER
set -u
[ $# -eq 3 ] || { echo "usage: filter_onto_own_input.sh RASTREL_CONVERT_EXE BITMAP WORK_FOLDER"; exit 2; }
[ -n "${WINEPREFIX:-}" ] || { echo "no Wine prefix: run under scripts/test-windows.sh"; exit 2; }
exe=$1
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

cp "$2" io.bmp && cp "$2" same-size.bmp && cp "$2" original.bmp || exit 1

wine "$exe" -f P5 - <io.bmp 1<>io.bmp 2>errors.txt
status=$?
[ "$status" -eq 1 ] || fail "onto its own input: exit $status, not 1"
cmp -s io.bmp original.bmp || fail "onto its own input: io.bmp was overwritten"
grep -q "^rastrel-convert: -: the output would replace the input" errors.txt ||
    fail "onto its own input: $(cat errors.txt)"

wine "$exe" -f P5 - <io.bmp >new.pgm 2>errors.txt
status=$?
[ "$status" -eq 0 ] || fail "into a new file: exit $status, $(cat errors.txt)"
head -c 2 new.pgm | grep -q P5 || fail "into a new file: no P5 written"

# Another file of the same size: only its identity tells it apart.
wine "$exe" -f P5 - <io.bmp 1<>same-size.bmp 2>errors.txt
status=$?
[ "$status" -eq 0 ] || fail "onto another file of the same size: exit $status, $(cat errors.txt)"
head -c 2 same-size.bmp | grep -q P5 || fail "onto another file of the same size: not converted"

[ "$failed" -eq 0 ] && echo "passed: the filter onto its own input, a new file and a copy"
exit "$failed"
