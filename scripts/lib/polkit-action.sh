# Installs Tavren Terminal's polkit action, the owner check asked for before a saved password is shown or
# copied, where polkit looks for actions: with sudo when not root, as the packages are.  Quiet when the
# installed file is already this one; polkitd picks up a new action file by itself.
#
# Source it and call install_polkit_action (scripts/lib/setup.sh does), or run it on its own.
# TAVREN_POLKIT_ACTIONS_DIR names another folder (one of the caller's, so no sudo), for trying it out.

install_polkit_action() {
    local root policy folder target
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    policy="$root/Tavren_Terminal/resources/com.tavren.terminal.policy"
    folder="${TAVREN_POLKIT_ACTIONS_DIR:-/usr/share/polkit-1/actions}"
    target="$folder/com.tavren.terminal.policy"
    cmp -s "$policy" "$target" && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ] && [ -z "${TAVREN_POLKIT_ACTIONS_DIR:-}" ]; then
        sudo=(sudo)
    fi
    echo "Installing the polkit action for showing saved passwords: $target"
    "${sudo[@]}" install -D -m 644 "$policy" "$target"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    install_polkit_action
fi
