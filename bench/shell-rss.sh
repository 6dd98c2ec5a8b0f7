#!/usr/bin/env bash
# The terminal's resident memory once `seq 1 200000` has run in a local shell, against xterm keeping the same
# scrollback in a window of the same size.  Each program runs alone on a private Xvfb with a private session
# bus and a fresh home (for ours, a returning user's, who has agreed to the guidelines), pinned to one core
# with everything it starts; the command is typed through XTEST as a user would type it, and the memory is
# read once the output has settled (the shell has run past the command and the terminal has used no CPU for
# a while).  The local shell is opened as a user opens it, with File > New Local Shell's key.  Prints the
# medians, their ratio and the machine's load.
#
#   bench/shell-rss.sh [TAVREN_TERMINAL] [RUNS] [CORE]
#
# Needs Xvfb, xdotool, xterm and dbus-daemon.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ours=$(realpath "${1:-$here/build-rel/Tavren_Terminal/tavren-terminal}")
runs=${2:-5}
core=${3:-4}
# The scrollback every terminal window keeps (TerminalSessionView.cpp) and its screen in cells.
scrollback=10000
columns=80
rows=24
lines=200000
# Settled: this many seconds in a row without CPU time used by the terminal.
quiet_seconds=2

for tool in Xvfb xdotool xterm dbus-daemon taskset; do
    command -v "$tool" >/dev/null || { echo "shell-rss: $tool is missing" >&2; exit 2; }
done
[[ -x $ours ]] || { echo "shell-rss: no program at $ours" >&2; exit 2; }

work=$(mktemp -d /tmp/tavren-shell-rss.XXXXXX)
xvfb_pid=
bus_pid=
cleanup() {
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

taskset -c "$core" Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
bus_pid=$(sed -n 2p "$work/bus")
export QT_QPA_PLATFORM=xcb
export SHELL=$(getent passwd "$(id -un)" | cut -d: -f7)
unset TERM

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Waits for a mapped window of `pid` not in the list `known`, and prints it.
new_window() {
    local pid=$1 known=$2 window
    for _ in $(seq 1200); do
        for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [[ " $known " == *" $window "* ]] || { echo "$window"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Types the command into the focused window, waits for the shell to have run it and for the terminal to
# fall quiet, and prints the terminal's resident set in kB.
run_seq() {
    local pid=$1 home=$2 window=$3 quiet=0 last now
    xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" 20 20
    # A prompt first: what is typed before the shell reads its terminal could be echoed twice.
    sleep 2
    xdotool type --delay 30 "stty size >size; seq 1 $lines; touch done"
    xdotool key Return
    for _ in $(seq 600); do [[ -e $home/done ]] && break; sleep 0.1; done
    if [[ ! -e $home/done ]]; then
        command -v import >/dev/null && import -window root "${TMPDIR:-/tmp}/shell-rss-failure.png"
        echo "shell-rss: the command did not finish (the screen: ${TMPDIR:-/tmp}/shell-rss-failure.png)" >&2
        return 1
    fi
    last=$(cpu_ticks "$pid")
    while ((quiet < quiet_seconds * 4)); do
        sleep 0.25
        now=$(cpu_ticks "$pid")
        if [[ $now == "$last" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
    done
    if [[ $(cat "$home/size") != "$rows $columns" ]]; then
        echo "shell-rss: the shell saw $(cat "$home/size") rows and columns, not $rows $columns" >&2
        return 1
    fi
    resident_kb "$pid"
}

fresh_home() {
    local home=$work/home
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    echo "$home"
}

stop() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

measure_ours() {
    local home pid favourites terminal kb
    home=$(fresh_home)
    # A returning user, who agreed to the guidelines at the first start: their sheet would cover the window.
    mkdir -p "$home/config/tavren"
    printf '[General]\ncommunityGuidelinesAccepted=true\n' >"$home/config/tavren/tavren-terminal.conf"
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
        XDG_RUNTIME_DIR=$home/runtime exec taskset -c "$core" "$ours" >"$work/ours.log" 2>&1) &
    pid=$!
    favourites=$(new_window "$pid" "") || {
        echo "shell-rss: no window from $ours: $(cat "$work/ours.log")" >&2
        stop "$pid"
        return 1
    }
    sleep 1
    # File > New Local Shell.
    xdotool windowfocus --sync "$favourites"
    xdotool key ctrl+shift+t
    terminal=$(new_window "$pid" "$favourites") || { echo "shell-rss: no terminal window" >&2; stop "$pid"; return 1; }
    kb=$(run_seq "$pid" "$home" "$terminal") || { stop "$pid"; return 1; }
    stop "$pid"
    echo "$kb"
}

measure_xterm() {
    local home pid window kb
    home=$(fresh_home)
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
        XDG_RUNTIME_DIR=$home/runtime exec taskset -c "$core" xterm -ls -sl "$scrollback" \
        -geometry "${columns}x${rows}" >"$work/xterm.log" 2>&1) &
    pid=$!
    window=$(new_window "$pid" "") || {
        echo "shell-rss: no window from xterm: $(cat "$work/xterm.log")" >&2
        stop "$pid"
        return 1
    }
    kb=$(run_seq "$pid" "$home" "$window") || { stop "$pid"; return 1; }
    stop "$pid"
    echo "$kb"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
ours_kb=()
xterm_kb=()
for run in $(seq "$runs"); do
    ours_kb+=("$(measure_ours)")
    xterm_kb+=("$(measure_xterm)")
    echo "run $run: tavren-terminal ${ours_kb[-1]} kB, xterm ${xterm_kb[-1]} kB" >&2
done
ours_median=$(printf '%s\n' "${ours_kb[@]}" | median)
xterm_median=$(printf '%s\n' "${xterm_kb[@]}" | median)
echo "load before and after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v o="$ours_median" -v x="$xterm_median" -v n="$runs" -v s="$scrollback" -v c="$columns" -v r="$rows" 'BEGIN {
    printf "RSS after seq 1 200000 in a local shell, %dx%d cells, %d lines of scrollback, median of %d\n", c, r, s, n
    printf "  tavren-terminal  %7.1f MB\n  xterm            %7.1f MB\n  ratio            %7.2f\n", o / 1024, x / 1024, o / x
}'
