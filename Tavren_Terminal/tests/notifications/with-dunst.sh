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

# Xvfb writes the display it picked once it accepts clients; the read waits for it, or ends empty when the
# server could not start.  -noreset: by default the server resets whenever its last client leaves.  A reset
# drops a client whose connection it has accepted but not yet set up, and one that finds its socket file gone
# (removed by a server that held the same display number before) makes a new listening socket whose next
# client waits for the server's greeting for ever.
mkfifo "$HOME/display"
setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 3>"$HOME/display" \
    >/dev/null 2>&1 &
peer_track "$!"
display=""
read -r display <"$HOME/display" || true
rm -f "$HOME/display"
if [ -z "$display" ]; then
    echo "$0: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$display"

peer_start dunst -config "$HOME/dunstrc" >/dev/null 2>&1
peer_wait_for_name org.freedesktop.Notifications "$peer_last_pid"

peer_run "$@"
