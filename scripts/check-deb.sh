#!/bin/bash
# The Debian package, as a user gets it: scripts/package-deb.sh builds it in DEB_BUILD_DIR into a
# temporary folder, named rastrel-convert_VERSION_ARCH.deb; dpkg-deb lists exactly the program,
# the compressed manual page, the copyright file and the changelog; the program, run from a copy
# extracted with dpkg-deb -x, names the version and converts a bitmap into the same bytes as the
# native build NATIVE_BUILD_DIR; lintian reports no error and no warning; apt-get, simulating,
# would install it with what it depends on.
#   scripts/check-deb.sh NATIVE_BUILD_DIR DEB_BUILD_DIR
. "$(dirname "$0")/lib.sh"
lib_arguments 2 2 "$@"
native=$(cd "$1" && pwd) || exit 2
cd "$lib_root" || exit 2
lib_temp_folder

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt")
name=rastrel-convert_${version}_$(dpkg --print-architecture).deb
if ! deb=$(scripts/package-deb.sh "$2" "$tmp/out" 2>"$tmp/package.log" | tail -n 1); then
    echo "check-deb: scripts/package-deb.sh failed:" >&2
    cat "$tmp/package.log" >&2
    exit 1
fi
[ -s "$tmp/package.log" ] && fail "scripts/package-deb.sh printed more than the package's path:"$'\n'"$(cat "$tmp/package.log")"
made=$(cd "$tmp/out" && ls -- *.deb 2>/dev/null)
[ "$made" = "$name" ] && [ "$deb" = "$tmp/out/$name" ] || { echo "check-deb: made '${made:-nothing}' instead of $name" >&2; exit 1; }

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/rastrel-convert ./usr/share/doc/rastrel-convert/changelog.gz \
    ./usr/share/doc/rastrel-convert/copyright ./usr/share/man/man1/rastrel-convert.1.gz | sort)
[ "$listed" = "$expected" ] || fail "$name holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"

# The description names what the defaults leave out, so that a user looking for RLE finds it.
dpkg-deb -f "$deb" Description | grep -q -e '--all-bitmaps' || fail "the package's description does not name --all-bitmaps"

dpkg-deb -x "$deb" "$tmp/x" || fail "dpkg-deb -x $name failed"
program=$tmp/x/usr/bin/rastrel-convert
if [ -x "$program" ]; then
    shown=$("$program" --version 2>&1)
    [ "$shown" = "rastrel-convert $version" ] || fail "the packaged program's --version says '$shown'"
    mkdir "$tmp/a" "$tmp/b"
    cp tests/data/bmpsuite/g/pal8.bmp "$tmp/a/p.bmp"
    cp tests/data/bmpsuite/g/pal8.bmp "$tmp/b/p.bmp"
    "$program" -f P6 "$tmp/a/p.bmp" || fail "the packaged program did not convert a bitmap"
    "$native/tools/rastrel-convert" -f P6 "$tmp/b/p.bmp" || fail "the native build did not convert a bitmap"
    cmp -s "$tmp/a/p.ppm" "$tmp/b/p.ppm" || fail "the packaged program's output differs from the native build's"
else
    fail "no executable usr/bin/rastrel-convert in $name"
fi
man=$tmp/x/usr/share/man/man1/rastrel-convert.1.gz
[ -f "$man" ] && { gzip -dc "$man" | cmp -s - tools/rastrel-convert.1; } ||
    fail "the packaged manual page is not tools/rastrel-convert.1, compressed"
copyright=$tmp/x/usr/share/doc/rastrel-convert/copyright
# Every line of the licence, in the copyright file's indented form.
while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -qxF " $line" "$copyright" 2>/dev/null || { fail "the copyright file lacks the licence's line '$line'"; break; }
done <LICENSE

# Not as root, which lintian warns about. Its own temporary files go into ours, removed at exit,
# not into the system's temporary folder, where it leaves some behind.
mkdir -m 1777 "$tmp/lintian"
lint=(env TMPDIR="$tmp/lintian" lintian --fail-on error,warning --no-tag-display-limit "$deb")
[ "$(id -u)" -eq 0 ] && chmod -R a+rX "$tmp" && lint=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${lint[@]}")
out=$(cd "$tmp" && "${lint[@]}" 2>&1) || fail "lintian $name:"$'\n'"$out"

sim=$(apt-get install --simulate "$deb" 2>&1) && grep -q '^Inst rastrel-convert ' <<<"$sim" ||
    fail "apt-get install --simulate $name would not install it:"$'\n'"$sim"

[ $status -eq 0 ] && echo "check-deb: $name OK"
exit $status
