#!/bin/bash
# The native side of a release, on a native BUILD_DIR that is already built: the manual page
# passes groff with every warning on and renders with man; `cmake --install` into a fresh
# prefix yields exactly bin/rastrel-convert (the program, runnable) and
# share/man/man1/rastrel-convert.1, where man finds it by name. One version everywhere: CMake's
# project version is what --version and the manual page name (the ZIP and the Debian package
# are named from it by CPack), and the about box and the version record of the Windows program
# give its major and minor numbers as "ver.M.mm", "Ver M.mm" and M,m,p,0.
#   scripts/check-release.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
build=$(cd "$1" && pwd) || exit 2
cd "$lib_root" || exit 2
page=tools/rastrel-convert.1
lib_temp_folder

# groff -z formats without output: anything it prints is a warning or an error.
if ! out=$(groff -man -ww -z "$page" 2>&1) || [ -n "$out" ]; then
    fail "groff -man -ww -z $page is not silent:"$'\n'"$out"
fi
# Rendered, the page has its headings and no macro left over as text.
if ! text=$(MANWIDTH=80 man -l "$page" 2>&1); then
    fail "man -l $page failed:"$'\n'"$text"
elif ! grep -qx 'SYNOPSIS' <<<"$text" || grep -q '^ *\.[A-Za-z]' <<<"$text"; then
    fail "man -l $page does not render as a manual page:"$'\n'"$text"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
if [ -z "$version" ] || [ -z "${patch:-}" ]; then
    fail "no project version M.m.p in $build/CMakeCache.txt"
else
    shown=$("$build/tools/rastrel-convert" --version 2>&1)
    [ "$shown" = "rastrel-convert $version" ] || fail "rastrel-convert --version says '$shown', not $version"
    grep -q "^\.TH .* \"Rastrel $version\" " "$page" || fail "$page does not name Rastrel $version in .TH"
    short=$major.$(printf %02d "$minor")
    rc=resources/rastrel.rc
    for text in "ver.$short " "\"Ver $short\"" "FILEVERSION $major, $minor, $patch, 0" \
        "PRODUCTVERSION $major, $minor, $patch, 0"; do
        grep -qF "$text" "$rc" || fail "$rc does not hold $text for version $version"
    done
fi

if ! cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
    fail "cmake --install $build failed:"$'\n'"$(cat "$tmp/install.log")"
else
    installed=$(cd "$tmp/prefix" && find . ! -type d | sort)
    expected=$'./bin/rastrel-convert\n./share/man/man1/rastrel-convert.1'
    [ "$installed" = "$expected" ] ||
        fail "cmake --install installed"$'\n'"$installed"$'\n'"instead of"$'\n'"$expected"
    if [ -x "$tmp/prefix/bin/rastrel-convert" ]; then
        "$tmp/prefix/bin/rastrel-convert" --version >/dev/null 2>&1 ||
            fail "the installed rastrel-convert --version failed"
    else
        fail "no executable bin/rastrel-convert installed"
    fi
    if [ -f "$tmp/prefix/share/man/man1/rastrel-convert.1" ]; then
        cmp -s "$page" "$tmp/prefix/share/man/man1/rastrel-convert.1" ||
            fail "the installed manual page differs from $page"
        MANPATH=$tmp/prefix/share/man man -w rastrel-convert >/dev/null 2>&1 ||
            fail "man does not find rastrel-convert under the installed prefix"
    fi
fi
[ $status -eq 0 ] && echo "check-release: manual page and native install OK"
exit $status
