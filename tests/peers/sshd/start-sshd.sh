#!/bin/sh
# start-sshd.sh DIR PORT [sshd_config line]...
#
# Runs OpenSSH's sshd as root in the foreground (exec, so the caller's process id is sshd's) on
# 127.0.0.1:PORT with a throw-away configuration in DIR: its own host key DIR/host_ed25519_key (made when
# missing), DIR/authorized_keys, DIR/sshd.pid and the log DIR/sshd.log.  The extra lines come first in
# the configuration, so they win over the defaults below (sshd keeps the first value of a keyword).  The
# caller stops sshd by its pid, and the sessions it started with it.
#
# With TAVREN_SSHD_ROOT_PASSWORD set, sshd runs in a private mount namespace in which /etc/shadow and
# /etc/passwd are copies giving root that password and /bin/sh as its shell, so password logins can be
# tested without changing any account of the system, and a login does not wait for root's own shell
# start-up files.  The namespace, and the copies' effect, end with sshd.
set -eu
dir=$1
port=$2
shift 2

mkdir -p /run/sshd
[ -f "$dir/host_ed25519_key" ] || ssh-keygen -q -t ed25519 -N '' -C '' -f "$dir/host_ed25519_key"
touch "$dir/authorized_keys"
{
    for line in "$@"; do
        printf '%s\n' "$line"
    done
    # Sessions start with an environment of sshd's making; the suite's run folder in it lets a session
    # that outlives its test be found (scripts/check-leftovers).
    if [ -n "${TAVREN_TEST_RUN_DIR:-}" ]; then
        printf 'SetEnv TAVREN_TEST_RUN_DIR=%s\n' "$TAVREN_TEST_RUN_DIR"
    fi
    cat <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_ed25519_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PermitRootLogin yes
UsePAM no
StrictModes no
KbdInteractiveAuthentication no
PrintMotd no
PrintLastLog no
LogLevel VERBOSE
CONFIG
} >"$dir/sshd_config"

if [ -z "${TAVREN_SSHD_ROOT_PASSWORD:-}" ]; then
    exec /usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log"
fi

hash=$(printf '%s' "$TAVREN_SSHD_ROOT_PASSWORD" | openssl passwd -6 -stdin)
umask 077
awk -F: -v OFS=: -v hash="$hash" '$1 == "root" { $2 = hash } { print }' /etc/shadow >"$dir/shadow"
awk -F: -v OFS=: '$1 == "root" { $7 = "/bin/sh" } { print }' /etc/passwd >"$dir/passwd"
chmod 644 "$dir/passwd"
exec unshare --mount --propagation private sh -c \
    'mount --bind "$1/shadow" /etc/shadow && mount --bind "$1/passwd" /etc/passwd &&
     exec /usr/sbin/sshd -D -f "$1/sshd_config" -E "$1/sshd.log"' \
    sh "$dir"
