#!/bin/sh
# Installs what building and testing Rastrel needs on Debian 12, when it is missing.
#   scripts/setup-debian.sh [run|test]
# "run" takes what building the Windows program and opening it under Wine needs; "test" (the
# default) adds the test tools: sanitizer runtimes, the benchmark's peers and its chart's
# matplotlib, Pillow (an oracle of the suite's test), strace (which shows a replaced output
# synced), groff, man and unzip for the release checks, dpkg-dev and lintian for the Debian
# package. Root or sudo.
set -e
what=${1:-test}
sudo_=""
[ "$(id -u)" -eq 0 ] || sudo_=sudo

packages="wine wine32:i386 fonts-wine g++-mingw-w64-i686-posix g++ cmake make googletest
    xvfb python3-xlib locales fonts-ipafont-gothic ca-certificates"
if [ "$what" = test ]; then
    packages="$packages clang-14 libclang-rt-14-dev netpbm imagemagick python3-pil python3-matplotlib hyperfine
        time e2fsprogs util-linux strace groff-base man-db unzip dpkg-dev lintian"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo_ dpkg --add-architecture i386
    $sudo_ apt-get update -q
    # shellcheck disable=SC2086
    $sudo_ apt-get install -y -q --no-install-recommends $missing
fi

# Wine takes its ANSI code page from the locale: without ja_JP.UTF-8 it runs with code page 1252
# and every Japanese text of the program comes out as question marks.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    $sudo_ sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    $sudo_ locale-gen
fi
