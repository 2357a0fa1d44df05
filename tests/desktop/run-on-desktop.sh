#!/bin/sh
# Runs one command on a real X desktop of its own: a 1920 x 1080 Xvfb screen
# on a free display, a session bus, a window manager and, if asked, a panel.
# The command gets DISPLAY and QT_QPA_PLATFORM=xcb; its exit status is ours.
# TILVANE_SCREEN_SIZE (WIDTHxHEIGHT) starts Xvfb at another size: Xvfb can
# never grow past its start size.
# TILVANE_MONITORS splits the Xvfb screen into monitors before the window
# manager starts, so that it knows them from its first look at the screen:
# a comma-separated list of NAME=GEOMETRY, GEOMETRY as xrandr --setmonitor
# takes it, a * before the name marking the primary, for example
#   *left=1920/508x1080/286+0+0,right=1920/508x1080/286+1920+0
# The screen is then as large as the monitors together, unless
# TILVANE_SCREEN_SIZE says otherwise. Not for weston-xwayland.
#
#   run-on-desktop.sh DESKTOP command [args...]
#
# DESKTOP is one of:
#   openbox         openbox alone
#   openbox-tint2   openbox with a tint2 panel along the bottom edge
#   xfwm4           xfwm4 alone
#   xfwm4-tint2     xfwm4 with the same panel
#   mutter, mutter-tint2   mutter as an X11 window manager, alone or with tint2
#   kwin, kwin-tint2       kwin as an X11 window manager, alone or with tint2
#   weston-xwayland the XWayland of a headless weston (no Xvfb): weston's own
#                   window manager, which is slow to hand the focus back
#   weston-x11      the XWayland of a weston drawn into a window of an Xvfb
#                   screen, whose keyboard and pointer are weston's seat:
#                   keys go in through XTEST on TILVANE_SEAT_DISPLAY (the
#                   Xvfb display), and weston-screenshooter reaches weston
#                   on the socket TILVANE_WESTON_SOCKET
#   mutter-xwayland the XWayland of mutter run as a headless Wayland
#                   compositor on a virtual 1920 x 1080 monitor
#   kwin-xwayland   the XWayland of kwin_wayland on its virtual output,
#                   drawing in software (QPainter)
#
# Everything waits for what it needs (the display, the window manager's
# check window, the panel's strut) with generous limits, never a fixed sleep:
# CI runs on a loaded two-core machine.
set -eu

desktop=${1:?usage: run-on-desktop.sh DESKTOP command [args...]}
shift
[ $# -gt 0 ] || { echo "run-on-desktop.sh: no command" >&2; exit 2; }

for tool in Xvfb xprop dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run-on-desktop.sh: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $1 seconds (in tenths) for the command after it to succeed.
wait_for() {
    limit=$(($1 * 10))
    shift
    n=0
    while ! "$@" >/dev/null 2>&1; do
        n=$((n + 1))
        [ "$n" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

# A session bus, as a desktop session has (panels and Qt look for one).
dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile >"$work/bus" 2>/dev/null
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
pids="$pids $(sed -n 2p "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS

# Each desktop gets fresh settings, so nothing of the user's leaks in.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Hands the command the X server of a Wayland compositor: no panel, and
# the compositor's own X11 window manager.
run_on_xwayland() {
    export DISPLAY QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE || true
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_for 60 wm_running || { cat "$1" >&2; echo "run-on-desktop.sh: no window manager on $DISPLAY" >&2; exit 1; }
    shift
    status=0
    "$@" || status=$?
    exit "$status"
}

case "$desktop" in
    mutter-xwayland | kwin-xwayland)
        wayland_socket() { [ -S "$XDG_RUNTIME_DIR/tilvane-$$" ]; }
        # Both make their X socket in /tmp/.X11-unix; mutter refuses one
        # that is not world-writable, as it is for a moment while another
        # X server on this machine is creating it.
        x11_unix_ready() { [ "$(stat -c %a /tmp/.X11-unix)" = 1777 ]; }
        [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true
        wait_for 60 x11_unix_ready || { echo "run-on-desktop.sh: /tmp/.X11-unix is not world-writable" >&2; exit 1; }
        ;;
esac
if [ "$desktop" = mutter-xwayland ]; then
    command -v mutter >/dev/null 2>&1 || { echo "run-on-desktop.sh: mutter is not installed" >&2; exit 2; }
    # Xwayland starts with mutter, not on demand, and with an authority
    # file of mutter's own in XDG_RUNTIME_DIR.
    mutter --wayland --headless --virtual-monitor 1920x1080 --wayland-display="tilvane-$$" \
        >"$work/mutter.log" 2>&1 &
    pids="$pids $!"
    x11_display_named() { grep -aq "Using public X11 display" "$work/mutter.log"; }
    wait_for 60 wayland_socket || { cat "$work/mutter.log" >&2; echo "run-on-desktop.sh: mutter did not start" >&2; exit 1; }
    wait_for 60 x11_display_named || { cat "$work/mutter.log" >&2; echo "run-on-desktop.sh: mutter started no Xwayland" >&2; exit 1; }
    DISPLAY=$(grep -ao "Using public X11 display :[0-9]*" "$work/mutter.log" | head -n 1 | cut -d' ' -f5)
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    export XAUTHORITY
    run_on_xwayland "$work/mutter.log" "$@"
fi
if [ "$desktop" = kwin-xwayland ]; then
    command -v kwin_wayland >/dev/null 2>&1 || { echo "run-on-desktop.sh: kwin_wayland is not installed" >&2; exit 2; }
    # kwin_wayland carries the file capability cap_sys_resource, and a
    # container whose bounding set lacks it may not exec the file at all
    # (EPERM). Through the dynamic loader it runs, without the capability;
    # its Qt platform plugin then has to be told that this is kwin.
    kwin=$(command -v kwin_wayland)
    for loader in /lib64/ld-linux-x86-64.so.2 /lib/ld-linux-aarch64.so.1; do
        if [ -x "$loader" ]; then
            kwin="$loader $kwin"
            export KWIN_FORCE_OWN_QPA=1
            break
        fi
    done
    # No GL here: kwin draws with QPainter. It starts the program given
    # once Xwayland is up, with DISPLAY and XAUTHORITY set: the program
    # writes them down for us.
    cat >"$work/tell-x11.sh" <<EOF
#!/bin/sh
printf '%s\\n%s\\n' "\$DISPLAY" "\$XAUTHORITY" >"$work/x11.tmp"
mv "$work/x11.tmp" "$work/x11"
EOF
    # shellcheck disable=SC2086
    KWIN_COMPOSE=Q $kwin --virtual --xwayland --width 1920 --height 1080 --socket "tilvane-$$" \
        --no-lockscreen --no-global-shortcuts --no-kactivities "sh $work/tell-x11.sh" >"$work/kwin.log" 2>&1 &
    pids="$pids $!"
    x11_written() { [ -s "$work/x11" ]; }
    wait_for 60 wayland_socket || { cat "$work/kwin.log" >&2; echo "run-on-desktop.sh: kwin_wayland did not start" >&2; exit 1; }
    wait_for 60 x11_written || { cat "$work/kwin.log" >&2; echo "run-on-desktop.sh: kwin_wayland started no Xwayland" >&2; exit 1; }
    DISPLAY=$(sed -n 1p "$work/x11")
    XAUTHORITY=$(sed -n 2p "$work/x11")
    if [ -n "$XAUTHORITY" ]; then export XAUTHORITY; else unset XAUTHORITY; fi
    run_on_xwayland "$work/kwin.log" "$@"
fi

if [ "$desktop" = weston-xwayland ]; then
    command -v weston >/dev/null 2>&1 || { echo "run-on-desktop.sh: weston is not installed" >&2; exit 2; }
    weston --backend=headless-backend.so --xwayland --socket="tilvane-$$" --width=1920 --height=1080 \
        --idle-time=0 >"$work/weston.log" 2>&1 &
    pids="$pids $!"
    xwayland_listens() { grep -q "xserver listening on display" "$work/weston.log"; }
    wait_for 60 xwayland_listens || { cat "$work/weston.log" >&2; echo "run-on-desktop.sh: weston did not start" >&2; exit 1; }
    DISPLAY=$(grep -o "display :[0-9]*" "$work/weston.log" | head -n 1 | cut -d' ' -f2)
    export DISPLAY QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE || true
    status=0
    "$@" || status=$?
    exit "$status"
fi

# The list goes unquoted through for loops: no file name patterns.
set -f
monitors=$(printf '%s' "${TILVANE_MONITORS:-}" | tr ',' ' ')
screen_size=${TILVANE_SCREEN_SIZE:-}
if [ -n "$monitors" ]; then
    command -v xrandr >/dev/null 2>&1 || { echo "run-on-desktop.sh: xrandr is not installed" >&2; exit 2; }
    for monitor in $monitors; do
        printf '%s\n' "$monitor" | grep -Eq '^\*?[A-Za-z0-9_-]+=[0-9]+/[0-9]+x[0-9]+/[0-9]+\+[0-9]+\+[0-9]+$' ||
            { echo "run-on-desktop.sh: TILVANE_MONITORS: not NAME=W/MMxH/MM+X+Y: $monitor" >&2; exit 2; }
    done
    # The smallest screen that holds every monitor.
    [ -n "$screen_size" ] || screen_size=$(for monitor in $monitors; do
        printf '%s\n' "${monitor#*=}"
    done | awk -F'[/x+]' '
        { if ($1 + $5 > w) w = $1 + $5; if ($3 + $6 > h) h = $3 + $6 }
        END { print w "x" h }')
fi

# A display number the server picks itself: parallel runs never collide.
# No reset when the last client leaves: a reset forgets the monitors, and
# there is no client between the one that splits the screen and the window
# manager.
Xvfb -displayfd 3 -screen 0 "${screen_size:-1920x1080}x24" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
has_display() { [ -s "$work/display" ]; }
wait_for 60 has_display || { cat "$work/xvfb.log" >&2; echo "run-on-desktop.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE || true

if [ -n "$monitors" ]; then
    # The first monitor takes the screen's one output; the others have none.
    # An output no monitor claims would be a monitor of its own, over them all.
    output=$(xrandr --query | awk '/ connected/ { print $1; exit }')
    [ -n "$output" ] || { echo "run-on-desktop.sh: no RandR output to split" >&2; exit 1; }
    for monitor in $monitors; do
        xrandr --setmonitor "${monitor%%=*}" "${monitor#*=}" "$output" >/dev/null ||
            { echo "run-on-desktop.sh: xrandr --setmonitor $monitor failed" >&2; exit 1; }
        output=none
    done
    # Every monitor listed, the primary marked, and nothing else, before the
    # window manager looks.
    expected=$(for monitor in $monitors; do
        printf '%s %s\n' "${monitor%%=*}" "${monitor#*=}"
    done | sort)
    split_done() {
        [ "$(xrandr --listactivemonitors | awk 'NR > 1 { sub(/^\+/, "", $2); print $2, $3 }' | sort)" = "$expected" ]
    }
    wait_for 60 split_done || { xrandr --listactivemonitors >&2; echo "run-on-desktop.sh: the monitors did not show" >&2; exit 1; }
fi

if [ "$desktop" = weston-x11 ]; then
    command -v weston >/dev/null 2>&1 || { echo "run-on-desktop.sh: weston is not installed" >&2; exit 2; }
    # --debug lets weston-screenshooter ask weston for what it shows.
    weston --backend=x11-backend.so --xwayland --debug --socket="tilvane-$$" --width=1920 --height=1080 \
        --idle-time=0 >"$work/weston.log" 2>&1 &
    pids="$pids $!"
    xwayland_listens() { grep -q "xserver listening on display" "$work/weston.log"; }
    wait_for 60 xwayland_listens || { cat "$work/weston.log" >&2; echo "run-on-desktop.sh: weston did not start" >&2; exit 1; }
    TILVANE_SEAT_DISPLAY=$DISPLAY
    TILVANE_WESTON_SOCKET="tilvane-$$"
    DISPLAY=$(grep -o "display :[0-9]*" "$work/weston.log" | head -n 1 | cut -d' ' -f2)
    export DISPLAY TILVANE_SEAT_DISPLAY TILVANE_WESTON_SOCKET
    status=0
    "$@" || status=$?
    exit "$status"
fi

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
panel_strut() { xprop -root _NET_WORKAREA | grep -Eq '= 0, 0, 1920, 10[0-6][0-9]'; }

case "$desktop" in
    openbox*) wm=openbox ;;
    xfwm4*) wm=xfwm4 ;;
    mutter*) wm=mutter ;;
    kwin*) wm=kwin_x11 ;;
    *) echo "run-on-desktop.sh: unknown desktop $desktop" >&2; exit 2 ;;
esac
command -v "$wm" >/dev/null 2>&1 || { echo "run-on-desktop.sh: $wm is not installed" >&2; exit 2; }
case "$wm" in
    # No compositor: Xvfb has no GL, and shadows would only slow the run.
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    # Mutter always composites, in software here.
    mutter) mutter --x11 --sm-disable >"$work/wm.log" 2>&1 & ;;
    kwin_x11) KWIN_COMPOSE=N kwin_x11 >"$work/wm.log" 2>&1 & ;;
    *) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
esac
pids="$pids $!"
wait_for 60 wm_running || { cat "$work/wm.log" >&2; echo "run-on-desktop.sh: $wm did not start" >&2; exit 1; }

case "$desktop" in
    *-tint2)
        command -v tint2 >/dev/null 2>&1 || { echo "run-on-desktop.sh: tint2 is not installed" >&2; exit 2; }
        tint2 >"$work/panel.log" 2>&1 &
        pids="$pids $!"
        wait_for 60 panel_strut || { cat "$work/panel.log" >&2; echo "run-on-desktop.sh: the panel did not reserve its strip" >&2; exit 1; }
        ;;
esac

status=0
"$@" || status=$?
exit "$status"
