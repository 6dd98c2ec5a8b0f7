#!/bin/sh
# with-private-bus.sh CMD [ARG...]
#
# Runs CMD on a private D-Bus session bus with a private HOME and XDG folders that are removed afterwards, so
# that the names a test takes and the settings it writes are its own.  Exits with CMD's status.
set -eu

home="$(mktemp -d "${TMPDIR:-/tmp}/tavren-bus.XXXXXX")"
cleanup() { rm -rf "$home"; }
trap cleanup EXIT INT TERM

mkdir -p "$home/.config" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
