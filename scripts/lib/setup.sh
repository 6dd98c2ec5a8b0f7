# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Quiet when everything is already there.

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${TAVREN_BUILD_DIR:-$repo_root/build/default}"
# What building and running the application needs, and what only the tests, benchmarks and fuzzers need.
app_packages="$repo_root/scripts/debian-packages.txt"
test_packages="$repo_root/scripts/debian-packages-tests.txt"

source "$repo_root/scripts/lib/polkit-action.sh"

# Prints the packages of the given lists that are not installed, one a line.
missing_packages() {
    local wanted=() package list
    for list in "$@"; do
        while read -r package; do
            package="${package%%#*}"
            package="${package//[[:space:]]/}"
            [ -n "$package" ] && wanted+=("$package")
        done <"$list"
    done
    local installed
    installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null \
        | awk '$2 == "installed" { print $1 }')"
    for package in "${wanted[@]}"; do
        grep -qx -- "$package" <<<"$installed" || echo "$package"
    done
}

# install_missing_packages LIST...: installs what the lists name and the machine lacks (with sudo when not root).
install_missing_packages() {
    local missing
    missing="$(missing_packages "$@")"
    [ -z "$missing" ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: $(echo $missing)"
    # On a fresh desktop, unattended upgrades hold the lock for a while in its first hour: wait, do not fail.
    local wait_lock=(-o "DPkg::Lock::Timeout=$apt_lock_timeout")
    report_package_manager_lock
    "${sudo[@]}" apt-get "${wait_lock[@]}" update -qq
    report_package_manager_lock
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends \
        $missing >/dev/null
}

# How long apt waits for another program's lock, in seconds.
apt_lock_timeout=300

# Says what the next apt call waits for when another program holds the package manager's lock: a process
# that has a lock file open (fuser, when psmisc is there), or an fcntl lock on it in /proc/locks (by inode).
report_package_manager_lock() {
    local lock inode
    for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
        inode="$(stat -c %i "$lock" 2>/dev/null)" || continue
        if { command -v fuser >/dev/null && fuser -s "$lock" 2>/dev/null; } \
            || grep -Eq ":$inode( |$)" /proc/locks 2>/dev/null; then
            echo "Waiting for another program to release the package manager's lock ($lock)," \
                "at most $((apt_lock_timeout / 60)) minutes..."
            return 0
        fi
    done
}

# configure_build_dir [CMAKE_OPTION...]: configures the build directory when it has not been; the options
# apply only then.  TAVREN_DEBUG_INFO in the environment (FULL or LINES, see cmake/TavrenBuildSpeed.cmake)
# comes after them.
configure_build_dir() {
    [ -f "$build_dir/build.ninja" ] && return 0
    local debug_info=()
    [ -n "${TAVREN_DEBUG_INFO:-}" ] && debug_info=(-DTAVREN_DEBUG_INFO="$TAVREN_DEBUG_INFO")
    cmake -S "$repo_root" -B "$build_dir" -G Ninja --log-level=WARNING "$@" "${debug_info[@]}" >/dev/null
}

# The value of a cache variable of the build directory, empty when it is not set.
build_dir_setting() {
    sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt" 2>/dev/null
}

# build_targets [TARGET...]: builds the targets (everything when none is named).
build_targets() {
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    # Nothing is printed when the build is up to date; the callers set pipefail, so a failure still counts.
    cmake --build "$build_dir" "${targets[@]}" -- --quiet 2>&1 | sed '/^ninja: no work to do\.$/d'
}

# Configures the build directory with the tests (turning them on in one that scripts/run made for the
# application alone).  The benchmarks are left out: nothing here runs them, and they are measured in a
# Release build of their own (CONTRIBUTING.md); a build directory that has them keeps them.
configure_with_tests() {
    configure_build_dir -DTAVREN_BUILD_BENCHMARKS=OFF
    if [ "$(build_dir_setting TAVREN_BUILD_TESTS)" = OFF ]; then
        cmake "$build_dir" --log-level=WARNING -DTAVREN_BUILD_TESTS=ON >/dev/null
    fi
}
