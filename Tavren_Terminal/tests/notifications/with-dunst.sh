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

. "$(dirname "$0")/../../../tests/peers/private-session.sh"

peer_private_home tavren-dunst
printf '[global]\n    markup = full\n    show_indicators = false\n' >"$HOME/dunstrc"
peer_start_bus

peer_start_display 800x600x24

peer_start dunst -config "$HOME/dunstrc" >/dev/null 2>&1
peer_wait_for_name org.freedesktop.Notifications "$peer_last_pid"

peer_run "$@"
