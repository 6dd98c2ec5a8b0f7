#!/bin/sh
# with-private-system-bus.sh CMD [ARG...]
#
# Runs CMD with a private D-Bus bus standing in for both the session and the system bus, so that a test can
# own names (such as polkit's) that only the system may own on the real system bus.  Exits with CMD's status.
set -eu

. "$(dirname "$0")/../../../tests/peers/private-session.sh"

unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
peer_private_folder tavren-system-bus
peer_start_bus
export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
peer_run "$@"
