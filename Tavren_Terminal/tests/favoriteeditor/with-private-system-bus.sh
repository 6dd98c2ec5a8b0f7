#!/bin/sh
# with-private-system-bus.sh CMD [ARG...]
#
# Runs CMD with a private D-Bus bus standing in for both the session and the system bus, so that a test can
# own names (such as polkit's) that only the system may own on the real system bus.  Exits with CMD's status.
set -eu
unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
exec dbus-run-session -- sh -c 'DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" exec "$@"' sh "$@"
