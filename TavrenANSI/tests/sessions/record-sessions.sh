#!/usr/bin/env bash
# Records the sessions the differential test replays: real programs in an 80 x 24 pseudo-terminal under
# script(1), their keys typed with pauses, the typescript's header and trailer lines cut off.
# Usage: record-sessions.sh [OUT_DIR]   (default: recordings/ beside this script)
# Needs dialog, bash, vim and less.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/recordings}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# record NAME KEYS_SCRIPT COMMAND: KEYS_SCRIPT is shell code whose output is typed into the session.
record() {
    local name=$1 keys=$2 command=$3
    (sleep 1; eval "$keys"; sleep 1) | script -q -e -O "$work/$name.raw" \
        -c "stty rows 24 cols 80; export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8; $command" >/dev/null 2>&1
    # The first line and the last are script's own notes.
    sed '1d;$d' "$work/$name.raw" > "$out/$name.bin"
}

key() { printf "$@"; sleep 0.3; }

record dialog "key '\r'" "dialog --title Tavren --msgbox 'A box drawn by ncurses.' 8 40"

# Readline: a decomposed "café" (e and U+0301), edited in the middle and at both ends.
record readline "key 'echo cafe\xcc\x81 ok'; key '\x1b[D\x1b[D\x1b[D'; key 'X'; key '\x01'; key '\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C'; key '\x08'; key 'Y'; key '\x05'; key '!'; key '\r'; key 'exit\r'" \
    "env -i TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"

seq 1 200 | sed 's/^/line of the pager /' > "$work/lines.txt"
record less "key ' '; key 'G'; key 'q'" "cd '$work' && less lines.txt"

printf 'first line\nsecond line\n' > "$work/edit.txt"
record vim "key 'Go'; key 'Tavren \xe2\x94\x80\xe2\x94\x80 caf\x65\xcc\x81\x1b'; key 'ggdd'; key ':q!\r'" \
    "cd '$work' && vim -u NONE -N -i NONE -n edit.txt"
