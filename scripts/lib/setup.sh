# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Quiet when everything is already there.

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${TAVREN_BUILD_DIR:-$repo_root/build/default}"

missing_packages() {
    local wanted=() package
    while read -r package; do
        package="${package%%#*}"
        package="${package//[[:space:]]/}"
        [ -n "$package" ] && wanted+=("$package")
    done < "$repo_root/scripts/debian-packages.txt"
    local installed
    installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null \
        | awk '$2 == "installed" { print $1 }')"
    for package in "${wanted[@]}"; do
        grep -qx -- "$package" <<<"$installed" || echo "$package"
    done
}

install_missing_packages() {
    local missing
    missing="$(missing_packages)"
    [ -z "$missing" ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: $(echo $missing)"
    "${sudo[@]}" apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

configure_and_build() {
    if [ ! -f "$build_dir/build.ninja" ]; then
        cmake -S "$repo_root" -B "$build_dir" -G Ninja --log-level=WARNING "$@" >/dev/null
    fi
    # Nothing is printed when the build is up to date; the callers set pipefail, so a failure still counts.
    cmake --build "$build_dir" -- --quiet 2>&1 | sed '/^ninja: no work to do\.$/d'
}
