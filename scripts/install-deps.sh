#!/bin/sh
# Installs the Debian packages that building, running or testing Tilvane
# needs and that are missing. Usage: scripts/install-deps.sh [run|test|bench]
set -eu

want="build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev"
case "${1:-run}" in
  run)   want="$want xdg-utils" ;;
  test)  want="$want desktop-file-utils appstream xvfb x11-utils x11-xkb-utils libxtst-dev dbus-daemon openbox xfwm4 tint2" ;;
  bench) want="$want libjpeg-turbo-progs xvfb dbus-daemon" ;;
  sanitize) want="$want" ;;
  fuzz)  want="$want clang libclang-rt-14-dev" ;;
esac

missing=""
for pkg in $want; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0

echo "Tilvane needs these Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "Not root and no sudo: install them yourself (apt-get install$missing), then run this again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq || echo "apt-get update failed; trying with the package lists at hand" >&2
# shellcheck disable=SC2086
if ! $as_root apt-get install -y -qq --no-install-recommends $missing; then
  echo "Installing$missing failed; install them by hand and run this again." >&2
  exit 1
fi
