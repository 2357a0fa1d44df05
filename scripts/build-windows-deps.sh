#!/bin/sh
# Builds what the Windows build of Tilvane needs and Debian ships no MinGW
# build of: libjpeg-turbo and Qt 6.4.2 (qtbase), both from Debian 12's own
# source packages (`apt-get source`, checked by apt against the signed
# index), cross-compiled with MinGW-w64 for x86_64-w64-mingw32 and installed
# into a cache folder outside the checkout:
#
#   ${TILVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tilvane-windows}
#     mingw-w64-x86_64.cmake   the MinGW toolchain file (both builds and the game's)
#     libjpeg-turbo/           libjpeg-62.dll, its headers and CMake package
#     qt/                      Qt: bin/*.dll, plugins/, lib/cmake/Qt6/qt.toolchain.cmake
#     */.tilvane-stamp         what each was built from and with
#     *.log                    the last build's log
#
# Each is built in a temporary folder and moved into place only when
# complete, with a stamp of its version and options: a folder whose stamp
# matches is kept, a missing one or one built otherwise is built again.
# Deleting the cache costs only time (about 35 minutes on two idle cores, Qt
# nearly all of it). Usage: scripts/build-windows-deps.sh (prints the Qt
# prefix on its last line). Needs `scripts/install-deps.sh windows` first.
set -eu

cache=${TILVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tilvane-windows}
jobs=${JOBS:-2}
host=x86_64-w64-mingw32
qt_upstream=6.4.2
jpeg_upstream=2.1.5
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# One build at a time in the cache (two checkouts, or CI beside a developer).
exec 9>"$cache/.lock"
if ! flock -n 9; then
    echo "Waiting for another build in $cache..."
    flock 9
fi

toolchain=$cache/mingw-w64-x86_64.cmake
toolchain_text="# Written by Tilvane's scripts/build-windows-deps.sh: MinGW-w64 (POSIX threads)
# for 64-bit Windows, finding libraries in MinGW's folder and this cache only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/$host \${CMAKE_CURRENT_LIST_DIR}/libjpeg-turbo)
list(APPEND CMAKE_PREFIX_PATH \${CMAKE_CURRENT_LIST_DIR}/libjpeg-turbo)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
if [ ! -f "$toolchain" ] || [ "$(cat "$toolchain")" != "$toolchain_text" ]; then
    printf '%s\n' "$toolchain_text" >"$toolchain.tmp"
    mv "$toolchain.tmp" "$toolchain"
fi

# The source package NAME of Debian 12, unpacked with Debian's patches into
# the current folder; prints the folder.
fetch_source() {
    apt-get source -qq "$1" >/dev/null 2>&1 || apt-get source "$1"
    for dir in ./*/; do
        [ -d "$dir/debian" ] && { echo "${dir%/}"; return; }
    done
    echo "apt-get source $1 unpacked nothing" >&2
    return 1
}

# build NAME STAMP FUNCTION: runs FUNCTION (in a fresh temporary folder, its
# output in NAME.log) to install into $stage unless $cache/NAME carries STAMP
# and CHECK_FILE, then moves $stage into place.
build() {
    name=$1 stamp=$2 func=$3 check_file=$4
    dest=$cache/$name
    if [ -f "$dest/.tilvane-stamp" ] && [ "$(cat "$dest/.tilvane-stamp")" = "$stamp" ] \
        && [ -e "$dest/$check_file" ]; then
        return 0
    fi
    echo "Building $name for Windows (log: $cache/$name.log)..."
    work=$cache/$name.tmp
    rm -rf "$work" "$dest.old"
    mkdir -p "$work"
    stage=$work/stage
    start=$(date +%s)
    # Not as a condition: that would switch off `set -e` inside FUNCTION.
    set +e
    (set -e; cd "$work"; "$func") >"$cache/$name.log" 2>&1
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$cache/$name.log" >&2
        echo "Building $name failed; the whole log is $cache/$name.log" >&2
        exit 1
    fi
    printf '%s\n' "$stamp" >"$stage/.tilvane-stamp"
    [ -e "$dest" ] && mv "$dest" "$dest.old"
    mv "$stage" "$dest"
    rm -rf "$work" "$dest.old"
    echo "Built $name in $(($(date +%s) - start)) s"
}

# ---- libjpeg-turbo: the game's large-JPEG reader and Qt's JPEG plugin ----
jpeg_options="-DCMAKE_BUILD_TYPE=Release -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON"
build_jpeg() {
    src=$(fetch_source libjpeg-turbo)
    # shellcheck disable=SC2086
    cmake -G Ninja -S "$src" -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$cache/libjpeg-turbo" $jpeg_options
    cmake --build build -j "$jobs"
    DESTDIR=$work/destdir cmake --install build
    mv "$work/destdir$cache/libjpeg-turbo" "$stage"
    # Its headers, its library and the DLL are what is used.
    rm -rf "$stage/share" "$stage/bin/"*.exe
}
jpeg_stamp="libjpeg-turbo $jpeg_upstream $host
$jpeg_options
$toolchain_text"
build libjpeg-turbo "$jpeg_stamp" build_jpeg bin/libjpeg-62.dll

# ---- Qt 6.4.2 qtbase: Core, Gui, Widgets, Test, the windows and offscreen
# platforms, the GIF, ICO and JPEG readers; PNG built in -------------------
# Everything else is off, to keep a cold build within CI's time: no network,
# SQL, D-Bus, XML (the stream reader in QtCore stays), printing, OpenGL or
# Vulkan. The host's Qt (Debian's, the same 6.4.2) runs moc, rcc and uic.
# Traps of 6.4.2: without OpenGL the windows plugin still builds its
# dynamic GL (dynamicgl off too), and without Direct2D it fails to link
# (QWindowsDirectWriteFontDatabase), so Direct2D stays and only its own
# platform plugin (direct2d1_1) goes. The offscreen plugin is built only
# with FreeType (Qt's bundled copy); so are HarfBuzz, libpng and PCRE2.
# Debian's repack lacks the tablet header: no tablet events.
qt_options="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
-DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
-DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
-DFEATURE_graphicsview=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
-DFEATURE_textodfwriter=OFF -DFEATURE_pdf=OFF -DFEATURE_tabletevent=OFF
-DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF -DFEATURE_androiddeployqt=OFF
-DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF
-DFEATURE_png=ON -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_zlib=ON
-DFEATURE_jpeg=ON -DFEATURE_system_jpeg=ON -DFEATURE_gif=ON -DFEATURE_ico=ON
-DFEATURE_fontconfig=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF"
# MinGW's thread_local with a destructor in a DLL runs that destructor on
# freed storage when the thread ends: QRegularExpression's JIT stack (a
# unique_ptr) crashed every program at the end of its first worker thread.
# A plain pointer has no destructor; a thread that needed a larger JIT stack
# leaves it behind when it ends.
qt_patches="qregularexpression.cpp: thread_local JIT stack as a plain pointer"
patch_qt() {
    file=$1/src/corelib/text/qregularexpression.cpp
    sed -i -e 's/^static thread_local std::unique_ptr<pcre2_jit_stack_16, PcreJitStackFree> jitStacks;$/static thread_local pcre2_jit_stack_16 *jitStacks = nullptr;/' \
        -e 's/return jitStacks\.get();/return jitStacks;/' \
        -e 's/jitStacks\.reset(\(.*\));$/jitStacks = \1;/' "$file"
    grep -q 'thread_local pcre2_jit_stack_16 \*jitStacks = nullptr;' "$file"
    ! grep -q 'jitStacks\.' "$file"
}
build_qt() {
    src=$(fetch_source qt6-base)
    patch_qt "$src"
    # shellcheck disable=SC2086
    cmake -G Ninja -S "$src" -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$cache/qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake $qt_options
    echo "qt: $(ninja -C build -t commands | wc -l) build steps"
    cmake --build build -j "$jobs"
    DESTDIR=$work/destdir cmake --install build
    mv "$work/destdir$cache/qt" "$stage"
}
qt_stamp="qtbase $qt_upstream $host
$qt_options
$qt_patches
$jpeg_stamp"
build qt "$qt_stamp" build_qt lib/cmake/Qt6/qt.toolchain.cmake

echo "$cache/qt"
