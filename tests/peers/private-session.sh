# Sourced by the launchers that give a test a private session (with-keyring.sh, with-dunst.sh, ...).
#
# Every process a launcher starts goes through peer_start, so its pid is known and peer_cleanup ends
# exactly those processes, newest first, on every way out: the test's exit (crash included), INT, TERM and
# HUP.  Each is also started with a parent-death signal, so that it ends with the launcher should the
# launcher itself be killed before it could clean up.  The private folder lies in the suite's run folder
# (TAVREN_TEST_RUN_DIR) when there is one, so that what outlives a test can be found by the folder it names.

peer_pids=""
peer_home=""
peer_last_pid=""

# Whether PID is a child of this shell that has not been reaped: a pid the shell has already reaped may
# belong to someone else by now.
peer_is_ours() {
    [ "$(peer_stat "$1" 2)" = "$$" ]
}

peer_is_running() {
    peer_is_ours "$1" && [ "$(peer_stat "$1" 1)" != Z ]
}

# peer_stat PID N: the Nth field of PID's /proc stat line after its name (1 the state, 2 the parent).
peer_stat() {
    peer_stat_line=""
    { read -r peer_stat_line <"/proc/$1/stat"; } 2>/dev/null || return 0
    # shellcheck disable=SC2086 # split into the fields on purpose
    set -- "$2" ${peer_stat_line##*) }
    shift "$1"
    echo "$1"
}

peer_cleanup() {
    for pid in $peer_pids; do
        if peer_is_ours "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
    done
    for pid in $peer_pids; do
        tries=0
        while peer_is_running "$pid" && [ "$tries" -lt 100 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        if peer_is_running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
        if peer_is_ours "$pid"; then wait "$pid" 2>/dev/null || true; fi
    done
    peer_pids=""
    if [ -n "$peer_home" ]; then
        rm -rf "$peer_home"
        peer_home=""
    fi
}

trap peer_cleanup EXIT
trap 'peer_cleanup; exit 129' HUP
trap 'peer_cleanup; exit 130' INT
trap 'peer_cleanup; exit 143' TERM

# peer_private_folder PREFIX: only the private folder (for the bus's configuration), in peer_home.
peer_private_folder() {
    run_dir="${TAVREN_TEST_RUN_DIR:-${TMPDIR:-/tmp}}"
    mkdir -p "$run_dir"
    peer_home="$(mktemp -d "$run_dir/$1.XXXXXX")"
}

# peer_private_home PREFIX: a private HOME with its XDG folders; sets peer_home and exports HOME,
# TAVREN_TEST_HOME and the XDG variables.  No display and no bus of the caller's stay visible.
peer_private_home() {
    peer_private_folder "$1"
    mkdir -p "$peer_home/.config" "$peer_home/.local/share" "$peer_home/.cache" "$peer_home/run"
    chmod 700 "$peer_home/run"
    export HOME="$peer_home" TAVREN_TEST_HOME="$peer_home"
    export XDG_CONFIG_HOME="$peer_home/.config" XDG_DATA_HOME="$peer_home/.local/share"
    export XDG_CACHE_HOME="$peer_home/.cache" XDG_RUNTIME_DIR="$peer_home/run"
    unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY \
        WAYLAND_DISPLAY
}

# peer_start CMD [ARG...]: starts CMD in the background, to end with the launcher; its pid is in
# peer_last_pid.  A caller that needs a redirection that may block (a fifo) starts the command itself with
# `setpriv --pdeathsig KILL -- CMD ... &` and passes $! to peer_track.
peer_start() {
    setpriv --pdeathsig KILL -- "$@" &
    peer_track "$!"
}

peer_track() {
    peer_last_pid=$1
    peer_pids="$1 $peer_pids"
}

# peer_read_fifo FIFO: the first line a starting peer writes to FIFO, or nothing when the peer ended without
# writing one.  The fifo is removed after, so that a test reading every file of its HOME does not block on it.
peer_read_fifo() {
    peer_line=""
    read -r peer_line <"$1" || true
    rm -f "$1"
    printf '%s' "$peer_line"
}

# peer_start_bus: a private session bus, exported as DBUS_SESSION_BUS_ADDRESS.  It activates no services:
# a test talks only to the peers its launcher started, and nothing is started behind the launcher's back.
peer_start_bus() {
    cat >"$peer_home/bus.conf" <<'CONFIG'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
    mkfifo "$peer_home/bus-address"
    setpriv --pdeathsig KILL -- dbus-daemon --nofork --nopidfile --config-file="$peer_home/bus.conf" \
        --print-address=1 >"$peer_home/bus-address" 2>"$peer_home/bus.log" &
    peer_track "$!"
    # Blocks until the bus listens, or reads nothing when it could not start.
    address=$(peer_read_fifo "$peer_home/bus-address")
    if [ -z "$address" ]; then
        echo "$0: the private D-Bus session did not start" >&2
        cat "$peer_home/bus.log" >&2
        exit 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="$address"
}

# peer_start_display SCREEN: a private Xvfb display of SCREEN (WxHxDEPTH), exported as DISPLAY.  Xvfb writes
# the display it picked once it accepts clients; the read waits for it, or ends empty when the server could
# not start.  -noreset: by default the server resets whenever its last client leaves.  A reset drops a client
# whose connection it has accepted but not yet set up, and one that finds its socket file gone (removed by a
# server that held the same display number before) makes a new listening socket whose next client waits for
# the server's greeting for ever.
peer_start_display() {
    mkfifo "$peer_home/display"
    setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1" \
        3>"$peer_home/display" >/dev/null 2>&1 &
    peer_track "$!"
    display=$(peer_read_fifo "$peer_home/display")
    if [ -z "$display" ]; then
        echo "$0: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$display"
}

# peer_wait_for_name NAME PID: returns once NAME is owned on the session bus, or fails once PID (the peer
# that is to own it) has ended.
peer_wait_for_name() {
    while ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; do
        if ! kill -0 "$2" 2>/dev/null; then
            echo "$0: $1 did not come up on the private bus" >&2
            return 1
        fi
        sleep 0.05
    done
}

# peer_run CMD [ARG...]: runs the test in the background, so that a signal reaches the traps at once, and
# returns its status.
peer_run() {
    peer_start "$@"
    while :; do
        status=0
        wait "$peer_last_pid" || status=$?
        # wait also returns for a signal the shell was started ignoring; the test is then still running.
        peer_is_running "$peer_last_pid" || break
    done
    # Reaped: the pid is no longer ours to end.
    peer_pids="${peer_pids#"$peer_last_pid "}"
    return "$status"
}
