#!/bin/sh
# with-dunst.sh CMD [ARG...]
#
# Runs CMD in a private D-Bus session whose notification server is dunst, drawing on a private Xvfb display,
# with a private HOME that is removed afterwards.  dunst reads markup in bodies ("markup = full"), so it
# advertises "body-markup".  Exits with CMD's status.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/tavren-dunst.XXXXXX")"
cleanup() { rm -rf "$home"; }
trap cleanup EXIT INT TERM

mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
printf '[global]\n    markup = full\n    show_indicators = false\n' >"$home/dunstrc"

status=0
dbus-run-session -- sh -c '
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$HOME/display" 2>/dev/null &
    xvfb=$!
    tries=0
    while [ ! -s "$HOME/display" ] && [ "$tries" -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
    export DISPLAY=":$(cat "$HOME/display")"
    dunst -config "$HOME/dunstrc" >/dev/null 2>&1 &
    dunst=$!
    # Asked without activating anything: is the server on the bus yet?
    owned() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true
    }
    tries=0
    while ! owned && [ "$tries" -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
    status=0
    "$@" || status=$?
    kill "$dunst" "$xvfb" 2>/dev/null || true
    exit "$status"' with-dunst "$@" || status=$?
exit "$status"
