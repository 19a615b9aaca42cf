#!/bin/bash
# The Windows package, from a cross BUILD_DIR that is already built: cpack makes, in a
# temporary folder, Rastrel-VERSION-win32.zip holding exactly Rastrel.exe, rastrel-convert.exe,
# LICENSE and README-Windows.txt in one folder; both exes are 32-bit PE files with no symbol
# table left (stripped) and large-address-aware, LICENSE is the project's, and every line of
# the read-me ends in CR LF.
#   scripts/check-package.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
build=$(cd "$1" && pwd) || exit 2
cd "$lib_root" || exit 2
lib_temp_folder

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=Rastrel-$version-win32
if ! (cd "$build" && cpack -G ZIP -B "$tmp/out" >"$tmp/cpack.log" 2>&1); then
    echo "check-package: cpack failed:" >&2
    cat "$tmp/cpack.log" >&2
    exit 1
fi
made=$(cd "$tmp/out" && ls -- *.zip 2>/dev/null)
if [ "$made" != "$name.zip" ]; then
    echo "check-package: cpack made '${made:-nothing}' instead of $name.zip" >&2
    exit 1
fi
zip=$tmp/out/$name.zip

# Names only, folders left out: unzip -l's table without its header and footer.
listed=$(unzip -l "$zip" | awk 'NR > 3 && $1 ~ /^-+$/ { exit } NR > 3 { print $4 }' | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/LICENSE" "$name/README-Windows.txt" "$name/Rastrel.exe" \
    "$name/rastrel-convert.exe" | sort)
[ "$listed" = "$expected" ] || fail "$name.zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"

unzip -q "$zip" -d "$tmp/x" || fail "cannot unzip $name.zip"
dir=$tmp/x/$name
for exe in Rastrel.exe rastrel-convert.exe; do
    [ -f "$dir/$exe" ] || continue
    header=$(i686-w64-mingw32-objdump -f "$dir/$exe" 2>&1)
    grep -q 'file format pei-i386' <<<"$header" || fail "$exe is not a 32-bit Windows program:"$'\n'"$header"
    grep -q 'HAS_SYMS' <<<"$header" && fail "$exe is not stripped: it has a symbol table"
    i686-w64-mingw32-objdump -p "$dir/$exe" | grep -q 'large address aware' ||
        fail "$exe is not large-address-aware"
    symbols=$(i686-w64-mingw32-nm "$dir/$exe" 2>&1)
    grep -q 'no symbols' <<<"$symbols" || fail "$exe is not stripped: nm lists $(wc -l <<<"$symbols") symbols"
done
if [ -f "$dir/LICENSE" ]; then
    cmp -s LICENSE "$dir/LICENSE" || fail "the LICENSE in $name.zip is not the project's"
fi
readme=$dir/README-Windows.txt
if [ -f "$readme" ]; then
    lines=$(grep -c '' "$readme")
    crlf=$(grep -c $'\r$' "$readme")
    newlines=$(tr -cd '\n' <"$readme" | wc -c)
    if [ "$lines" -eq 0 ] || [ "$crlf" -ne "$lines" ] || [ "$newlines" -ne "$lines" ]; then
        fail "README-Windows.txt: $((lines - crlf)) of its $lines lines do not end in CR LF"
    fi
fi
[ $status -eq 0 ] && echo "check-package: $name.zip OK"
exit $status
