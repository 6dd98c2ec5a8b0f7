#!/bin/sh
# with-private-bus.sh CMD [ARG...]
#
# Runs CMD on a private D-Bus session bus with a private HOME and XDG folders that are removed afterwards, so
# that the names a test takes and the settings it writes are its own.  Exits with CMD's status.
set -eu

. "$(dirname "$0")/../../../tests/peers/private-session.sh"

peer_private_home tavren-bus
peer_start_bus
peer_run "$@"
