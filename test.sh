#!/bin/sh
# Builds the game and its tests and runs them headless. Needs nothing but sh
# on Debian: the packages it lacks (make and the compiler among them) are
# installed first.
set -eu
cd "$(dirname "$0")"
sh scripts/install-deps.sh test
exec make --no-print-directory test
