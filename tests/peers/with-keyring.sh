#!/bin/sh
# with-keyring.sh CMD [ARG...]
#
# Runs CMD in a private D-Bus session with its own gnome-keyring (Secret Service only), unlocked with the test
# password "testpw", and a private HOME and XDG folders that are removed afterwards.  CMD sees TAVREN_TEST_HOME
# (the private HOME) so that it can check what landed on disk.  Exits with CMD's status.
#
# The daemon runs in the foreground as a child of this script, so that it is ended by its pid here rather
# than trusted to notice that its bus went away (which it misses when the bus ends while it starts up).
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi

. "$(dirname "$0")/private-session.sh"

peer_private_home tavren-keyring
peer_start_bus

printf testpw | setpriv --pdeathsig KILL -- gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$HOME/keyring.env" 2>"$HOME/keyring.log" &
peer_track "$!"
keyring=$peer_last_pid
if ! peer_wait_for_name org.freedesktop.secrets "$keyring"; then
    cat "$HOME/keyring.log" >&2
    exit 1
fi
# What the daemon prints locates it (GNOME_KEYRING_CONTROL).
while IFS= read -r line; do
    case "$line" in
    *=*) export "${line?}" ;;
    esac
done <"$HOME/keyring.env"

peer_run "$@"
