#!/bin/sh
# Installs the Debian packages that building, running or testing Tilvane
# needs and that are missing, as root or through sudo.
# Usage: scripts/install-deps.sh [run|test|bench|sanitize|fuzz|format|windows]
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
  # The Windows build (`make windows`, `make test-windows`): MinGW-w64 with
  # POSIX threads, Qt 6.4.2 and libjpeg-turbo built from Debian's sources
  # (`apt-get source`, hence dpkg-dev and the deb-src entry below) with the
  # host's Qt as their host tools, the NSIS installer and its zip, Wine on
  # an Xvfb screen to run the tests and the program. Qt's own translations
  # (.qm files are the same on every system) travel with the program.
  windows) want="$want ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev wine64 nsis zip
                 qt6-translations-l10n xvfb x11-utils imagemagick" ;;
esac

# `apt-get source` needs a deb-src entry for Debian 12's main; one of ours is
# added when no entry of the system's has it.
need_sources=""
if [ "${1:-run}" = windows ] && ! apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(COMPONENT)' 2>/dev/null \
        | grep -q '^deb-src bookworm main$'; then
    need_sources=yes
fi

missing=""
for pkg in $want; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && [ -z "$need_sources" ] && exit 0

sources_file=/etc/apt/sources.list.d/tilvane-bookworm-src.sources
line="apt-get update && apt-get install -y --no-install-recommends$missing"
if [ -n "$need_sources" ]; then
    echo "Tilvane's Windows build needs a deb-src entry for Debian 12's main ($sources_file)."
    line="printf 'Types: deb-src\\nURIs: http://deb.debian.org/debian\\nSuites: bookworm\\nComponents: main\\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\\n' >$sources_file && $line"
fi
if [ -n "$missing" ]; then
    echo "Tilvane needs these Debian packages:$missing"
fi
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
if [ -n "$need_sources" ]; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
        /usr/share/keyrings/debian-archive-keyring.gpg | $as_root tee "$sources_file" >/dev/null
fi
$as_root apt-get update -qq || echo "apt-get update failed; trying with the package lists at hand" >&2
[ -z "$missing" ] && exit 0
# shellcheck disable=SC2086
if ! $as_root apt-get install -y -qq --no-install-recommends $missing; then
    echo "Installing$missing failed. Install them by hand:" >&2
    echo "    $line" >&2
    exit 1
fi
