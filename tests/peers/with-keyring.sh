#!/bin/sh
# with-keyring.sh CMD [ARG...]
#
# Runs CMD in a private D-Bus session with its own gnome-keyring (Secret Service only), unlocked with the test
# password "testpw", and a private HOME and XDG folders that are removed afterwards.  CMD sees TAVREN_TEST_HOME
# (the private HOME) so that it can check what landed on disk.  Exits with CMD's status.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/tavren-keyring.XXXXXX")"
cleanup() { rm -rf "$home"; }
trap cleanup EXIT INT TERM

mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"
export HOME="$home" TAVREN_TEST_HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY

status=0
# The daemon prints the variables that locate it; it leaves with the bus when the session ends.
dbus-run-session -- sh -c '
    located="$(printf testpw | gnome-keyring-daemon --unlock --components=secrets)"
    if [ -n "$located" ]; then export $located; fi
    exec "$@"' with-keyring "$@" || status=$?
exit "$status"
