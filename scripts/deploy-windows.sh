#!/bin/sh
# Gathers the Windows program and everything it needs to run on a machine
# without Qt into one folder, then packs it as a zip and an NSIS installer.
# There is no windeployqt for a cross build: the DLLs are those the program
# and its plugins import (objdump -p), followed recursively, taken from the
# Qt and libjpeg-turbo of the cache and from MinGW's runtime.
# Usage: scripts/deploy-windows.sh BUILD_DIR CACHE_DIR
#   BUILD_DIR/deploy/Tilvane/         the folder the installer installs
#   BUILD_DIR/Tilvane-2.6-windows.zip the same files, zipped
#   BUILD_DIR/Tilvane-2.6-setup.exe   the installer
set -eu
build=$(cd "$1" && pwd)
cache=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
qt=$cache/qt
host=x86_64-w64-mingw32
version=$(sed -n 's/^project(Tilvane VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
out=$build/deploy/Tilvane

rm -rf "$build/deploy"
mkdir -p "$out"
cp "$build/Tilvane.exe" "$out/"
# The plugins the game loads: the windows platform, the JPEG, GIF and ICO
# readers (PNG and BMP are built into QtGui) and the native widget style.
for plugin in platforms/qwindows.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll \
    styles/qwindowsvistastyle.dll; do
    mkdir -p "$out/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$out/$plugin"
done

# Where the imported DLLs come from; a DLL found in none of them is the
# system's (KERNEL32.dll, USER32.dll, ...).
gcc_runtime=$(dirname "$($host-g++-posix -print-libgcc-file-name)")
search="$qt/bin $cache/libjpeg-turbo/bin /usr/$host/lib $gcc_runtime"
find_dll() {
    for dir in $search; do
        # Windows compares names without regard to case.
        found=$(find "$dir" -maxdepth 1 -iname "$1" | head -n 1)
        if [ -n "$found" ]; then
            echo "$found"
            return
        fi
    done
}
queue=$(find "$out" -name '*.exe' -o -name '*.dll')
while [ -n "$queue" ]; do
    next=""
    for pe in $queue; do
        for dll in $($host-objdump -p "$pe" | sed -n 's/^\s*DLL Name: //p'); do
            [ -e "$out/$dll" ] && continue
            found=$(find_dll "$dll")
            [ -n "$found" ] || continue
            cp "$found" "$out/$dll"
            next="$next $out/$dll"
        done
    done
    queue=$next
done
$host-strip --strip-unneeded "$out"/*.exe "$out"/*.dll "$out"/*/*.dll

# Qt finds its plugins and its translations beside the program.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$out/qt.conf"
# Qt's own sentences (the open dialog, a notice's buttons) in the desktop's
# language; the game's Persian is built into the program.
mkdir -p "$out/translations"
cp /usr/share/qt6/translations/qtbase_*.qm "$out/translations/"
# What is shipped and under which terms, as in the Linux package.
mkdir -p "$out/licenses"
cp "$here/packaging/copyright" "$here/packaging/licenses/GPL-2.txt" "$here/assets/fonts/OFL.txt" \
    "$here/assets/licenses/photo.txt" "$here/assets/licenses/titr.txt" "$out/licenses/"

zip=$build/Tilvane-$version-windows.zip
rm -f "$zip"
(cd "$build/deploy" && zip -qr9 "$zip" Tilvane)

makensis -V2 -DVERSION="$version" -DSOURCE="$out" -DOUTFILE="$build/Tilvane-$version-setup.exe" \
    -DICON="$here/packaging/windows/tilvane.ico" "$here/packaging/windows/tilvane.nsi"
ls -l "$zip" "$build/Tilvane-$version-setup.exe"
