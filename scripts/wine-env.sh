# Sourced by the scripts that run Windows builds: sets up Wine for Rastrel's tests.
#   . scripts/wine-env.sh BUILD_DIR
# Exports the Wine settings (32-bit prefix in BUILD_DIR/wineprefix, Japanese locale so that the
# narrow calls use code page 932), starts a private Xvfb when there is no DISPLAY (or when
# RASTREL_XVFB=1), makes the prefix once, and adds wine_env_cleanup to the caller's EXIT trap.
# Returns 1, having said why, when Xvfb does not come up: callers write
#   . scripts/wine-env.sh BUILD_DIR || exit 1
wine_build=$(cd "$1" && pwd)
export LANG=ja_JP.UTF-8 LC_MESSAGES=C
unset LC_ALL
export WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX=${WINEPREFIX:-$wine_build/wineprefix}

wine_env_cleanup() {
    wineserver -k 2>/dev/null
    [ -n "${wine_xvfb_pid:-}" ] && kill "$wine_xvfb_pid" 2>/dev/null
    wine_xvfb_pid=""
}
# The caller's own EXIT handler, if it has one, still runs after ours.
wine_env_exit_handler() {
    eval "set -- $(trap -p EXIT)"
    printf '%s' "${3:-}"
}
wine_env_previous_exit=$(wine_env_exit_handler)
trap "wine_env_cleanup; ${wine_env_previous_exit:-:}" EXIT

if [ -z "${DISPLAY:-}" ] || [ "${RASTREL_XVFB:-0}" = 1 ]; then
    rm -f "$wine_build/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$wine_build/display" 2>"$wine_build/xvfb.log" &
    wine_xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$wine_build/display" ] && break; sleep 0.1; done
    if [ ! -s "$wine_build/display" ]; then
        echo "wine-env: Xvfb did not come up within 10 s (its log: $wine_build/xvfb.log)" >&2
        return 1
    fi
    export DISPLAY=:$(cat "$wine_build/display")
fi

if [ ! -f "$WINEPREFIX/.rastrel-ready" ]; then
    wineboot -i >"$wine_build/wineboot.log" 2>&1
    wineserver -w
    # No crash dialog (a crash ends the process with an exit code), and one virtual desktop that
    # every process of the prefix shares, so Wine draws caption, menu bar and borders and an
    # observer process sees the program's windows.
    cat >"$wine_build/prefix.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="800x600"
REG
    (cd "$wine_build" && wine regedit /S prefix.reg)
    wineserver -w
    # Debian's Wine does not find its own Marlett: caption buttons would show letters.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    touch "$WINEPREFIX/.rastrel-ready"
fi

# One server for the whole run: otherwise it stops a few seconds after each program ends, and a
# test starting just then meets a server that is going away ("Connection reset by peer").
wineserver -p
