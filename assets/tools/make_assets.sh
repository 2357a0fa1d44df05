#!/bin/sh
# Regenerates the built-in pictures in assets/ and the sounds in assets/sounds/.
#
#   assets/tools/make_assets.sh [PHOTO_SOURCE]
#
# Builds the generator in $BUILD_DIR (default /work/build-assets, or
# build-assets next to the repository) and runs it with assets/ as output.
# The photograph is cut from PHOTO_SOURCE, or from the "Evening Glow"
# wallpaper of Debian's plasma-workspace-wallpapers when that is installed
# or can be fetched with apt-get download; otherwise photo.jpg is kept.
# The title lettering of the about banner uses Titr (fonts-farsiweb).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
assets=$(dirname "$here")
repo=$(dirname "$assets")
build=${BUILD_DIR:-$(dirname "$repo")/build-assets}
wallpaper=usr/share/wallpapers/EveningGlow/contents/images/1600x1200.jpg

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

photo=${1:-}
tmp=
if [ -z "$photo" ]; then
    if [ -f "/$wallpaper" ]; then
        photo=/$wallpaper
    elif command -v apt-get >/dev/null 2>&1; then
        tmp=$(mktemp -d)
        if (cd "$tmp" && apt-get download plasma-workspace-wallpapers >/dev/null 2>&1); then
            dpkg -x "$tmp"/plasma-workspace-wallpapers_*.deb "$tmp/x"
            photo=$tmp/x/$wallpaper
        fi
    fi
fi

set -- --out "$assets"
[ -n "$photo" ] && set -- "$@" --photo "$photo"
status=0
QT_QPA_PLATFORM=offscreen "$build/make_assets" "$@" || status=$?
"$build/make_sounds" "$assets/sounds" || status=$?
[ -n "$tmp" ] && rm -rf "$tmp"
exit $status
