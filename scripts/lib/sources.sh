# The tracked C++ sources that scripts/format, scripts/tidy and the format check in scripts/test look at:
# every .cpp and .h git knows of, less the paths listed in scripts/format-exempt.txt.

cxx_sources() {
    local exempt="$repo_root/scripts/format-exempt.txt"
    git -C "$repo_root" ls-files -- '*.cpp' '*.h' \
        | grep -v -x -F -f <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$exempt") || true
}

# Fails, naming the files, when one of the sources is not as .clang-format wants it.
check_format() {
    local files unformatted
    mapfile -t files < <(cxx_sources)
    [ "${#files[@]}" -eq 0 ] && return 0
    if ! unformatted="$(cd "$repo_root" && clang-format --dry-run -Werror "${files[@]}" 2>&1)"; then
        grep -oE '^[^:]+\.(cpp|h)' <<<"$unformatted" | sort -u | sed 's/^/not formatted: /' >&2
        echo "Run scripts/format to format them." >&2
        return 1
    fi
}
