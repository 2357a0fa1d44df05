#!/bin/sh
# Installs the Debian packages that building, running or testing Tilvane
# needs and that are missing, as root or through sudo.
# Usage: scripts/install-deps.sh [run|test|bench|sanitize|fuzz|format]
# libpulse-dev (found through pkg-config) builds the sound player, which
# plays through the desktop's PulseAudio (or PipeWire's PulseAudio
# service); the tests and the benchmarks run a private PulseAudio server of
# their own.
# lintian checks the Debian package that the packaging test makes.
set -eu

# qt6-l10n-tools compiles the game's Persian sentences into the program.
want="build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev libxcb1-dev libjpeg-dev pkg-config libpulse-dev"
case "${1:-run}" in
  # qt6-translations-l10n: Qt's own dialogs and buttons in the desktop's language.
  run)   want="$want xdg-utils qt6-wayland qt6-image-formats-plugins qt6-translations-l10n" ;;
  test)  want="$want qt6-image-formats-plugins qt6-translations-l10n desktop-file-utils appstream lintian xvfb x11-utils x11-xserver-utils x11-xkb-utils libxtst-dev libxcomposite-dev dbus-daemon openbox xfwm4 tint2 mutter kwin-x11 kwin-wayland weston xwayland pulseaudio pulseaudio-utils sox" ;;
  # The sound figures play at a private PulseAudio and at PipeWire's
  # PulseAudio service (pipewire-pulse with wireplumber), with stress-ng
  # keeping both cores busy.
  bench) want="$want libjpeg-turbo-progs xvfb dbus-daemon openbox pulseaudio pulseaudio-utils pipewire-pulse wireplumber stress-ng" ;;
  sanitize) want="$want" ;;
  fuzz)  want="$want clang libclang-rt-14-dev" ;;
  format) want="$want clang-format" ;;
esac

missing=""
for pkg in $want; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0

echo "Tilvane needs these Debian packages:$missing"
line="apt-get update && apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif ! command -v sudo >/dev/null 2>&1; then
    echo "You are not root and sudo is not installed. As root, run:" >&2
    echo "    $line" >&2
    echo "then run this command again." >&2
    exit 1
elif sudo -n true 2>/dev/null; then
    as_root="sudo"
elif [ -t 0 ] && sudo -v; then
    # sudo asked for the password on this terminal.
    as_root="sudo"
else
    if [ -t 0 ]; then
        why="sudo refused (is $(id -un) allowed to use it?)"
    else
        why="sudo needs a password and there is no terminal to ask for it on"
    fi
    echo "Cannot install them: $why. As root, run:" >&2
    echo "    $line" >&2
    echo "then run this command again." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq || echo "apt-get update failed; trying with the package lists at hand" >&2
# shellcheck disable=SC2086
if ! $as_root apt-get install -y -qq --no-install-recommends $missing; then
    echo "Installing$missing failed. Install them by hand:" >&2
    echo "    $line" >&2
    exit 1
fi
