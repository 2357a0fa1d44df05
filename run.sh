#!/bin/sh
# Builds and starts the game. Needs nothing but sh on Debian: the packages it
# lacks (make and the compiler among them) are installed first.
set -eu
cd "$(dirname "$0")"
sh scripts/install-deps.sh run
exec make --no-print-directory run
