#!/bin/sh
# Builds an optimised Tilvane in its own folder, measures every figure at
# least five times on a 1920 x 1080 Xvfb screen, each next to its reference
# measured in the same run, and prints one table of medians, ratios and
# targets. Ratios, not absolute times, are the targets: the machine is
# shared and noisy.
#
# Environment: BENCH_RUNS (runs per figure, at least 5), BENCH_BUILD (build
# folder, build-bench), BENCH_DISPLAY (an X display number for the Xvfb
# server, e.g. :76; a free one is picked otherwise), JOBS.
set -eu

cd "$(dirname "$0")/.."
BUILD=${BENCH_BUILD:-build-bench}
RUNS=${BENCH_RUNS:-5}
[ "$RUNS" -ge 5 ] 2>/dev/null || RUNS=5
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Start-up and the shuffle are short and the noisiest figures, so they get
# more runs.
STARTUP_RUNS=$((RUNS * 3))
SHUFFLE_RUNS=$((RUNS * 4))
IDLE_SECONDS=20
WRITE_MOVES=10000
WRITE_BUDGET_MS=5000

say() { echo "bench: $*" >&2; }

say "building an optimised build in $BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target tilvane tilvane_first_paint \
    tilvane_minimal_reference tilvane_bench tilvane_bench_pictures tilvane_sound_player >/dev/null
GAME=$BUILD/tilvane
PROBED_GAME=$BUILD/bench/tilvane_first_paint
MINIMAL=$BUILD/bench/tilvane_minimal_reference
BENCH=$BUILD/bench/tilvane_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/tilvane-bench.XXXXXX")
xvfb_pid=""
bus_pid=""
pulse_pid=""
pipewire_pids=""
load_pid=""
idle_pids=""
cleanup() {
    for pid in $load_pid $idle_pids $xvfb_pid $pipewire_pids $bus_pid $pulse_pid; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The large pictures are drawn here, never committed; kept between runs.
pictures=$BUILD/bench-pictures
JPEG=$pictures/large.jpg
BMP=$pictures/large.bmp
if [ ! -s "$JPEG" ] || [ ! -s "$BMP" ] || [ -n "$(find bench/make_bench_pictures.cpp -newer "$JPEG")" ]; then
    say "drawing the 6000 x 4000 test pictures"
    mkdir -p "$pictures"
    "$BUILD/bench/tilvane_bench_pictures" assets/photo.jpg "$JPEG" "$BMP"
fi

# A screen of the size every figure is taken at, shared by nobody else.
say "starting Xvfb at 1920 x 1080"
if [ -n "${BENCH_DISPLAY:-}" ]; then
    Xvfb "$BENCH_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=$BENCH_DISPLAY
    tries=0
    while [ ! -S "/tmp/.X11-unix/X${display#:}" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
else
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    display=":$(head -n 1 "$work/display")"
fi
kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; say "Xvfb did not start"; exit 1; }

export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# A desktop session has a session bus. Without one, Qt forks dbus-launch
# early in every program's start to look for it, and the pages the program
# writes after that fork cost a copy each: a cost no player pays, and one
# that grows with what the program has drawn by then. So the screen gets a
# bus of its own, as a session would.
dbus-daemon --session --fork --print-address=5 --print-pid=6 5>"$work/bus" 6>"$work/bus.pid" ||
    { say "dbus-daemon did not start"; exit 1; }
bus_pid=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# A desktop's sound server: a private PulseAudio with a null sink, whose
# monitor the sound figure records. Every program here may reach it, as on
# a desktop; none but the sound figure plays anything.
mkdir -p "$work/pulse"
chmod 700 "$work/pulse"
printf 'autospawn = no\n' >"$work/pulse/client.conf"
HOME=$work/pulse XDG_RUNTIME_DIR=$work/pulse PULSE_RUNTIME_PATH=$work/pulse \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-null-sink sink_name=tilvane_bench" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" >"$work/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$work/pulse/native" PULSE_CLIENTCONFIG="$work/pulse/client.conf"
export TILVANE_BENCH_MONITOR=tilvane_bench.monitor
tries=0
while ! pactl info >/dev/null 2>&1 && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
pactl info >/dev/null 2>&1 || { cat "$work/pulse.log" >&2; say "pulseaudio did not start"; exit 1; }
unset TILVANE_PROBE_T0_NS TILVANE_PROBE_WINDOW TILVANE_PROBE_SETTLE_MS
# A player who has started this version before: no web page, no first-run
# writes, the built-in picture.
"$BENCH" seed
# The same player, who reopens the large photograph at every start.
REOPEN_CONFIG=$work/config-reopen
mkdir -p "$REOPEN_CONFIG"
XDG_CONFIG_HOME=$REOPEN_CONFIG "$BENCH" seed "$(realpath "$JPEG")"
# The same player again, who left a 5 x 5 game unfinished: the next start
# puts it back. The level they play at is stored in their settings.
KEPT_DATA=$work/data-kept
KEPT_CONFIG=$work/config-kept
mkdir -p "$KEPT_DATA" "$KEPT_CONFIG"
XDG_CONFIG_HOME=$KEPT_CONFIG "$BENCH" seed
XDG_CONFIG_HOME=$KEPT_CONFIG XDG_DATA_HOME=$KEPT_DATA "$BENCH" keep-game 2>>"$work/stderr"

results=$work/results
: >"$results"

# Start-up to the first painted frame, and peak memory once started, both
# programs launched the same way, alternating which goes first.
probe() { # prefix window-class program
    TILVANE_PROBE_WINDOW=$2 TILVANE_PROBE_T0_NS=$(date +%s%N) "$3" 2>>"$work/stderr" |
        sed "s/^/$1_/" >>"$results"
}
# Start-up is taken as a player meets it, under a window manager: "mapped"
# is when the window system first shows the window, after the manager has
# framed it.
wm_pid=""
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
idle_pids="$wm_pid"
sleep 1
say "start-up and memory, $STARTUP_RUNS runs"
run=1
# Only a frame with the reopened picture on the board counts: a start that
# gave up waiting for it first shows the built-in one.
REOPENED_PICTURE=$(realpath "$JPEG")
# The player has played the photograph before, so the board's picture of it
# is kept (in $XDG_CACHE_HOME): one start, left running until it has kept it.
XDG_CONFIG_HOME=$REOPEN_CONFIG "$PROBED_GAME" 2>>"$work/stderr" &
keeper_pid=$!
idle_pids="$wm_pid $keeper_pid"
tries=0
while [ -z "$(find "$XDG_CACHE_HOME" -name 'last-picture.kept' 2>/dev/null)" ] && [ $tries -lt 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
[ $tries -lt 600 ] || say "the reopened photograph was not kept within a minute"
kill "$keeper_pid" 2>/dev/null || true
wait "$keeper_pid" 2>/dev/null || true
idle_pids="$wm_pid"
reopening() {
    XDG_CONFIG_HOME=$REOPEN_CONFIG TILVANE_PROBE_PICTURE=$REOPENED_PICTURE probe reopened FrmMain "$PROBED_GAME"
}
# A start after the photograph was chosen on another screen, or with the
# cache emptied: nothing kept, so it is decoded.
reopening_first() {
    rm -rf "$work/cache-first"
    XDG_CACHE_HOME=$work/cache-first XDG_CONFIG_HOME=$REOPEN_CONFIG TILVANE_PROBE_PICTURE=$REOPENED_PICTURE \
        probe reopened_first FrmMain "$PROBED_GAME"
}
kept_game() {
    XDG_CONFIG_HOME=$KEPT_CONFIG XDG_DATA_HOME=$KEPT_DATA probe kept FrmMain "$PROBED_GAME"
}
while [ $run -le "$STARTUP_RUNS" ]; do
    if [ $((run % 2)) -eq 1 ]; then
        probe game FrmMain "$PROBED_GAME"
        probe minimal QLabel "$MINIMAL"
        kept_game
        reopening
        reopening_first
    else
        reopening_first
        reopening
        kept_game
        probe minimal QLabel "$MINIMAL"
        probe game FrmMain "$PROBED_GAME"
    fi
    run=$((run + 1))
done
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
idle_pids=""

say "open, $RUNS runs"
"$BENCH" open "$JPEG" "$BMP" "$RUNS" 2>>"$work/stderr" >>"$results"

say "shuffle, $SHUFFLE_RUNS runs"
"$BENCH" shuffle "$JPEG" "$SHUFFLE_RUNS" 2>>"$work/stderr" >>"$results"

# Its own data folder: a game left in progress there would be put back by
# the starts that follow.
say "swap with and without keeping the game, $SHUFFLE_RUNS runs"
XDG_DATA_HOME=$work/data-swap "$BENCH" swap "$SHUFFLE_RUNS" 2>>"$work/stderr" >>"$results"

say "memory after open, $RUNS runs"
run=1
while [ $run -le "$RUNS" ]; do
    "$BENCH" memory "$JPEG" 2>>"$work/stderr" >>"$results"
    run=$((run + 1))
done

say "settings writes at pointer moves, $RUNS runs"
"$BENCH" writes "$WRITE_MOVES" "$RUNS" "$WRITE_BUDGET_MS" 2>>"$work/stderr" >>"$results"

# Idle: processor time of the whole process and voluntary context switches
# (each one a sleep that ended in a wake-up) summed over all its threads.
# The game and the minimal program idle side by side, on the same screen.
clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
stop() {
    kill "$1" 2>/dev/null || true
    tries=0
    while kill -0 "$1" 2>/dev/null && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# Beside them: the minimal program with a clock that turns once a second,
# the floor of the game's wake-ups (each turn is a repaint and a round trip
# to the X server), and the game after its settings, about and completion
# windows have each been opened and closed with Escape (tilvane_bench
# measures itself over the same span).
say "idle for ${IDLE_SECONDS} s, $RUNS runs"
run=1
while [ $run -le "$RUNS" ]; do
    "$GAME" 2>>"$work/stderr" &
    game_pid=$!
    "$MINIMAL" 2>>"$work/stderr" &
    minimal_pid=$!
    "$MINIMAL" --clock 2>>"$work/stderr" &
    clock_pid=$!
    "$BENCH" idle-after-windows 3000 "$IDLE_SECONDS" 2>>"$work/stderr" >>"$results" &
    windows_pid=$!
    idle_pids="$game_pid $minimal_pid $clock_pid $windows_pid"
    sleep 3
    for pid in $game_pid $minimal_pid $clock_pid; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/stderr" >&2; say "a program ended before idling"; exit 1; }
    done
    g_cpu=$(cpu_ticks $game_pid); g_wake=$(wakeups $game_pid)
    m_cpu=$(cpu_ticks $minimal_pid); m_wake=$(wakeups $minimal_pid)
    c_wake=$(wakeups $clock_pid)
    sleep "$IDLE_SECONDS"
    g_cpu2=$(cpu_ticks $game_pid); g_wake2=$(wakeups $game_pid)
    m_cpu2=$(cpu_ticks $minimal_pid); m_wake2=$(wakeups $minimal_pid)
    c_wake2=$(wakeups $clock_pid)
    awk -v t="$clock_ticks" -v s="$IDLE_SECONDS" \
        -v gc=$((g_cpu2 - g_cpu)) -v gw=$((g_wake2 - g_wake)) \
        -v mc=$((m_cpu2 - m_cpu)) -v mw=$((m_wake2 - m_wake)) -v cw=$((c_wake2 - c_wake)) 'BEGIN {
            printf "idle_game_cpu_pct=%.4f\nidle_game_wakeups=%d\n", 100 * gc / t / s, gw
            printf "idle_minimal_cpu_pct=%.4f\nidle_minimal_wakeups=%d\n", 100 * mc / t / s, mw
            printf "idle_clock_wakeups=%d\n", cw
        }' >>"$results"
    wait $windows_pid || { cat "$work/stderr" >&2; say "the game with its windows opened did not idle"; exit 1; }
    stop $game_pid
    stop $minimal_pid
    stop $clock_pid
    idle_pids=""
    run=$((run + 1))
done

# The table. A figure whose runs are missing shows as "n/a" and fails.
median() {
    grep "^$1=" "$results" | cut -d= -f2 | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
count() { grep -c "^$1=" "$results" || true; }
largest() {
    grep "^$1=" "$results" | cut -d= -f2 | sort -g | tail -n 1 | awk '{ print } END { if (NR == 0) print "n/a" }'
}

# A player's swaps 0.5 s apart on a busy machine (stress-ng keeping both
# cores loaded at normal priority), at the private PulseAudio and at
# PipeWire's PulseAudio service: how many were heard at the null sink and
# each one's delay from its click, the player loaded by the game's shuffle
# before, as in a game. The PulseAudio round then counts the wake-ups once
# the sounds are over (no stream left playing), against its own before any
# sound, under the same load.
SOUND_SWAPS=20
SOUND_GAP_MS=500
# PipeWire, its session manager and its PulseAudio service, private as the
# PulseAudio server is: a runtime folder of their own (its sockets), state
# and configuration folders of their own, and a null sink loaded into it.
start_pipewire() {
    pw=$work/pipewire
    mkdir -p "$pw/state" "$pw/config"
    chmod 700 "$pw"
    for program in pipewire wireplumber pipewire-pulse; do
        HOME=$pw XDG_RUNTIME_DIR=$pw XDG_STATE_HOME=$pw/state XDG_CONFIG_HOME=$pw/config \
            "$program" >"$work/$program.log" 2>&1 &
        pipewire_pids="$pipewire_pids $!"
        # The session manager and the service connect to the server's
        # socket.
        tries=0
        while [ ! -S "$pw/pipewire-0" ] && [ $tries -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
    done
    PIPEWIRE_PULSE="unix:$pw/pulse/native"
    tries=0
    while ! PULSE_SERVER=$PIPEWIRE_PULSE pactl info >/dev/null 2>&1 && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    PULSE_SERVER=$PIPEWIRE_PULSE pactl load-module module-null-sink sink_name=tilvane_bench >/dev/null &&
        PULSE_SERVER=$PIPEWIRE_PULSE pactl set-default-sink tilvane_bench
}
say "sound: $SOUND_SWAPS swaps ${SOUND_GAP_MS} ms apart, both cores busy"
stress-ng --cpu 2 --quiet >/dev/null 2>&1 &
load_pid=$!
"$BENCH" sound pulse "$SOUND_SWAPS" "$SOUND_GAP_MS" "$IDLE_SECONDS" 2>>"$work/stderr" >>"$results"
if start_pipewire; then
    PULSE_SERVER=$PIPEWIRE_PULSE TILVANE_BENCH_RECORDER_MS=10 \
        "$BENCH" sound pipewire "$SOUND_SWAPS" "$SOUND_GAP_MS" 0 \
        2>>"$work/stderr" >>"$results"
else
    for program in pipewire wireplumber pipewire-pulse; do cat "$work/$program.log" >&2; done
    say "PipeWire's PulseAudio service did not start"
fi
kill "$load_pid" 2>/dev/null || true
wait "$load_pid" 2>/dev/null || true
load_pid=""
for pid in $pipewire_pids; do
    kill "$pid" 2>/dev/null || true
done
pipewire_pids=""

table=$work/table
: >"$table"
# row figure unit value reference-name reference comparison limit target-text
row() {
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" >>"$table"
}
kb_to_mb() {
    if [ "$1" = n/a ]; then echo n/a; else awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; fi
}

row "start-up to first painted frame" ms "$(median game_first_paint_ms)" \
    "minimal program" "$(median minimal_first_paint_ms)" ratio 1.3 "ratio <= 1.3"
row "start-up to window mapped" ms "$(median game_mapped_ms)" \
    "minimal program" "$(median minimal_mapped_ms)" ratio 1.3 "ratio <= 1.3"
row "start-up, reopening a 24 MP JPEG" ms "$(median reopened_first_paint_ms)" \
    "start-up, built-in picture" "$(median game_first_paint_ms)" ratio 1.5 "ratio <= 1.5"
row "the same, to window mapped" ms "$(median reopened_mapped_ms)" \
    "start-up, built-in picture" "$(median game_mapped_ms)" ratio 1.5 "ratio <= 1.5"
row "the same, nothing kept yet (first frame)" ms "$(median reopened_first_first_paint_ms)" \
    "start-up, built-in picture" "$(median game_first_paint_ms)" info - "-"
row "the same, nothing kept yet (mapped)" ms "$(median reopened_first_mapped_ms)" \
    "start-up, built-in picture" "$(median game_mapped_ms)" info - "-"
row "start-up with a kept 5 x 5 game" ms "$(median kept_first_paint_ms)" \
    "minimal program" "$(median minimal_first_paint_ms)" ratio 1.3 "ratio <= 1.3"
row "the same, to window mapped" ms "$(median kept_mapped_ms)" \
    "minimal program" "$(median minimal_mapped_ms)" ratio 1.3 "ratio <= 1.3"
row "peak memory after start-up" MB "$(kb_to_mb "$(median game_hwm_settled_kb)")" \
    "minimal program" "$(kb_to_mb "$(median minimal_hwm_settled_kb)")" ratio 1.6 "ratio <= 1.6"
row "open 24 MP JPEG (OpenImage + layout)" ms "$(median open_jpeg_ms)" \
    "full-size QImageReader decode" "$(median decode_jpeg_ms)" ratio 0.3 "ratio <= 0.3"
row "shuffle, 24 MP picture" ms "$(median shuffle_large_ms)" \
    "shuffle, built-in picture" "$(median shuffle_builtin_ms)" ratio 1.5 "ratio <= 1.5"
row "swap, 5 x 5, game kept (window thread)" ms "$(median swap_kept_ms)" \
    "the same swap, nothing kept" "$(median swap_bare_ms)" ratio 1.1 "ratio <= 1.1"
row "peak memory after opening 24 MP JPEG" MB "$(kb_to_mb "$(median hwm_opened_kb)")" \
    "after start-up, built-in" "$(kb_to_mb "$(median hwm_started_kb)")" ratio 1.5 "ratio <= 1.5"
row "idle ${IDLE_SECONDS} s: processor" "% core" "$(median idle_game_cpu_pct)" \
    "minimal program" "$(median idle_minimal_cpu_pct)" below 0.5 "< 0.5 % of a core"
row "idle ${IDLE_SECONDS} s: wake-ups" count "$(median idle_game_wakeups)" \
    "minimal program with a clock" "$(median idle_clock_wakeups)" ratio 1.2 "ratio <= 1.2"
row "wake-ups after settings, about, completion" count "$(median idle_windows_wakeups)" \
    "minimal program with a clock" "$(median idle_clock_wakeups)" ratio 1.2 "ratio <= 1.2"
for server in pulse:PulseAudio pipewire:PipeWire; do
    key=sound_${server%%:*}
    name=${server#*:}
    row "swaps heard of $SOUND_SWAPS, $name, busy" count "$(count ${key}_delay_ms)" \
        "swaps clicked" "$(median ${key}_clicks)" equal - "all"
    row "the same: click to sound, median" ms "$(median ${key}_delay_ms)" \
        "-" "-" atmost 50 "<= 50 ms"
    row "the same: click to sound, worst" ms "$(largest ${key}_delay_ms)" \
        "-" "-" atmost 50 "<= 50 ms"
done
row "wake-ups after sounds played" count "$(median sound_idle_wakeups)" \
    "the same game before any sound" "$(median sound_silent_wakeups)" ratio 1.2 "ratio <= 1.2"
row "$WRITE_MOVES Top/Left writes at pointer moves" ms "$(median moves_writes_ms)" \
    "same moves, no writes" "$(median moves_ms)" ratio 1.5 "ratio <= 1.5"
row "open 24 MP BMP (OpenImage + layout)" ms "$(median open_bmp_ms)" \
    "full-size QImageReader decode" "$(median decode_bmp_ms)" ratio 1.2 "ratio <= 1.2"

echo
echo "Tilvane benchmarks: medians of $RUNS runs ($STARTUP_RUNS for start-up and its memory, $SHUFFLE_RUNS for the shuffle), 1920 x 1080 screen, $(date '+%Y-%m-%d %H:%M')"
awk -F '\t' '
    function num(x) { return x ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ }
    {
        figure = $1; unit = $2; value = $3; refname = $4; ref = $5; kind = $6; limit = $7; target = $8
        ratio = "-"
        if (num(value) && num(ref) && ref + 0 > 0) ratio = sprintf("%.2f", value / ref)
        if (kind == "ratio") ok = (ratio != "-" && ratio + 0 <= limit + 0)
        else if (kind == "below") ok = (num(value) && value + 0 < limit + 0)
        else if (kind == "atmost") ok = (num(value) && value + 0 <= limit + 0)
        else if (kind == "equal") ok = (num(value) && num(ref) && value + 0 == ref + 0)
        if (kind == "info") result = "info"
        else { result = ok ? "PASS" : "FAIL"; targets++; if (ok) met++ }
        if (num(value)) value = sprintf("%.2f", value)
        if (num(ref)) ref = sprintf("%.2f", ref)
        line[NR] = sprintf("| %-42s | %-7s | %10s | %-30s | %10s | %8s | %-18s | %-6s |",
                           figure, unit, value, refname, ref, ratio, target, result)
    }
    END {
        printf "| %-42s | %-7s | %10s | %-30s | %10s | %8s | %-18s | %-6s |\n",
               "Figure", "unit", "median", "reference (same run)", "median", "ratio", "target", "result"
        printf "|%s|%s|%s|%s|%s|%s|%s|%s|\n", "--------------------------------------------",
               "---------", "------------", "--------------------------------", "------------",
               "----------", "--------------------", "--------"
        for (i = 1; i <= NR; i++) print line[i]
        printf "\n%d of %d targets met.\n", met, targets
    }' "$table"

made=$(median moves_writes_made)
if [ "$made" != n/a ] && awk -v m="$made" -v n="$WRITE_MOVES" 'BEGIN { exit !(m < n) }'; then
    printf 'The writes ran out of their %s ms budget after %.0f moves (median); their time is scaled up to %s moves.\n' \
        "$WRITE_BUDGET_MS" "$made" "$WRITE_MOVES"
fi
if [ -s "$work/stderr" ]; then
    grep -v -e 'XDG_RUNTIME_DIR' -e '^$' "$work/stderr" | sort | uniq -c | sed 's/^/bench stderr: /' >&2 || true
fi
