#!/bin/sh
# with-atspi.sh CMD [ARG...]
#
# Runs CMD as a program of a desktop with a screen reader's plumbing: a private D-Bus session, a private
# Xvfb display, and the accessibility bus (at-spi-bus-launcher, which activates the registry) on it, with
# Qt's bridge forced on and the xcb platform, so that CMD's windows are in the accessibility tree that
# tests/peers/atspi/atspi_tree.py reads.  A private HOME, removed afterwards.  Exits with CMD's status.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi

. "$(dirname "$0")/private-session.sh"

peer_private_home tavren-atspi
peer_start_bus

peer_start_display 1024x768x24

peer_start /usr/libexec/at-spi-bus-launcher --launch-immediately >"$HOME/atspi.log" 2>&1
if ! peer_wait_for_name org.a11y.Bus "$peer_last_pid"; then
    cat "$HOME/atspi.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
peer_run "$@"
