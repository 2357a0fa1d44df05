#!/bin/sh
# Makes the Debian package of a built tree in a folder of its own and has
# lintian, Debian's own checker, look at it: an error or a warning fails,
# and so does a game that is not where Debian keeps games.
# Usage: check-deb.sh CPACK BUILD-FOLDER
set -eu
cpack=$1
build=$2
out=$build/deb-check
rm -rf "$out"
mkdir -p "$out"
cd "$build"
# The suite runs on a built tree, so cpack's own build step (a make of the
# whole tree that finds it up to date, and takes longer than the rest of
# the packaging) is left out: the generator cpack is told of decides only
# that step, and Ninja's has none.
if ! "$cpack" -G DEB -B "$out" -D CPACK_CMAKE_GENERATOR=Ninja >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb=$(ls "$out"/*.deb)
dpkg-deb --contents "$deb" >"$out/contents"
for file in ./usr/games/tilvane ./usr/share/man/man6/tilvane.6.gz ./usr/share/doc/tilvane/changelog.gz; do
    if ! grep -q " $file\$" "$out/contents"; then
        echo "$file is not in $(basename "$deb"):"
        cat "$out/contents"
        exit 1
    fi
done
lintian --fail-on error,warning "$deb"
