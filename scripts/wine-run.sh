#!/bin/sh
# Runs a program of the Windows build under Wine (wine64), with the Qt,
# libjpeg-turbo and MinGW runtime DLLs on its path: CTest's emulator for the
# cross-built test programs (CMAKE_CROSSCOMPILING_EMULATOR).
#   wine-run.sh WINEPREFIX CACHE PROGRAM.exe [ARGS...]
#   wine-run.sh WINEPREFIX CACHE --start   makes the prefix (once, set to
#                                          Windows 10) and keeps one Wine
#                                          server running for the test run
#                                          and an Xvfb screen for Wine's own
#                                          windows (Qt's event dispatcher
#                                          makes one even offscreen)
#   wine-run.sh WINEPREFIX CACHE --stop    ends that server and screen
# A Wine start costs seconds; with the server kept running, each test
# program pays it once, not the server's start and the prefix's check too.
set -eu
WINEPREFIX=$1
cache=$2
shift 2
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko to offer to install, no menu entries written.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

# Z: is the Linux root in every Wine prefix.
windows_path() {
    printf 'Z:%s' "$1" | tr '/' '\\'
}

case "${1:-}" in
--start)
    if [ ! -f "$WINEPREFIX/.tilvane-win10" ]; then
        mkdir -p "$WINEPREFIX"
        # A fresh prefix reports Windows 7 to Qt.
        DISPLAY='' "$wine" wineboot --init >/dev/null 2>&1 || true
        "$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
        "$wineserver" -w
        touch "$WINEPREFIX/.tilvane-win10"
    fi
    rm -f "$WINEPREFIX/.display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WINEPREFIX/.display" >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX/.xvfb-pid"
    for _ in $(seq 50); do
        [ -s "$WINEPREFIX/.display" ] && break
        sleep 0.2
    done
    DISPLAY=:$(cat "$WINEPREFIX/.display") "$wineserver" -p
    exit 0
    ;;
--stop)
    "$wineserver" -k 2>/dev/null || true
    if [ -f "$WINEPREFIX/.xvfb-pid" ]; then
        kill "$(cat "$WINEPREFIX/.xvfb-pid")" 2>/dev/null || true
        rm -f "$WINEPREFIX/.xvfb-pid" "$WINEPREFIX/.display"
    fi
    exit 0
    ;;
esac

if [ -s "$WINEPREFIX/.display" ]; then
    DISPLAY=:$(cat "$WINEPREFIX/.display")
    export DISPLAY
fi

gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
WINEPATH="$(windows_path "$cache/qt/bin");$(windows_path "$cache/libjpeg-turbo/bin")"
WINEPATH="$WINEPATH;$(windows_path /usr/x86_64-w64-mingw32/lib);$(windows_path "$gcc_runtime")"
export WINEPATH
exec "$wine" "$@"
