# shellcheck shell=bash
# The desktop entries of the programs, installed for the current user (scripts/run, scripts/install-user).

# Quotes a path for the Exec key of a desktop entry.
desktop_exec_path() {
    local path="$1"
    if [[ "$path" =~ ^[A-Za-z0-9_./+-]+$ ]]; then
        printf '%s' "$path"
        return
    fi
    path="${path//\\/\\\\\\\\}"
    path="${path//\"/\\\\\"}"
    path="${path//\`/\\\\\`}"
    path="${path//\$/\\\\\$}"
    printf '"%s"' "$path"
}

# install_desktop_entry PROGRAM SOURCE: SOURCE (a desktop entry whose Exec names the program by its bare
# name) installed for the user with Exec pointing at PROGRAM.
install_desktop_entry() {
    local app="$1" source="$2"
    local name
    name="$(basename "$source" .desktop)"
    local folder="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
    local entry="$folder/$name.desktop"
    local wanted exec
    exec="$(desktop_exec_path "$app")"
    local line
    wanted="$(while IFS= read -r line; do
        if [[ "$line" == "Exec=$name "* ]]; then
            line="Exec=$exec ${line#Exec="$name" }"
        fi
        printf '%s\n' "$line"
    done < "$source")"
    if [ -f "$entry" ] && [ "$(cat "$entry")" = "$wanted" ]; then
        return 0
    fi
    mkdir -p "$folder"
    printf '%s\n' "$wanted" > "$entry.tmp" && mv "$entry.tmp" "$entry"
    if command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$folder" 2>/dev/null || true
    fi
    if [ "$name" = tavren-terminal ] && command -v xdg-mime >/dev/null; then
        xdg-mime default tavren-terminal.desktop x-scheme-handler/tavren 2>/dev/null || true
    fi
}

# install_app_icon SVG: the application's icon where icon themes look for the user's own icons (hicolor,
# scalable), so that the desktop entry's "Icon=tavren-terminal", the dock and notifications find it.
# Quiet when the installed icon is already this one.
install_app_icon() {
    local source="$1"
    local folder="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
    local target="$folder/tavren-terminal.svg"
    cmp -s "$source" "$target" && return 0
    mkdir -p "$folder"
    cp "$source" "$target.tmp" && mv "$target.tmp" "$target"
    # Icon caches are rebuilt where the desktop keeps one; a folder without a cache is read as it is.
    if command -v gtk-update-icon-cache >/dev/null && [ -f "${folder%/scalable/apps}/icon-theme.cache" ]; then
        gtk-update-icon-cache -q -t "${folder%/scalable/apps}" 2>/dev/null || true
    fi
}
