#pragma once

namespace tavren {

class Defaults;

// What the favourites publish for the share program.  For now only the suite they share.
class ShareBoard {
public:
    ShareBoard() = delete;

    // The settings suite shared with the share program ("group.com.tavren.terminal"), opened once per process
    // at first use; the standard user settings when the suite cannot be opened.
    static Defaults& sharedDefaults();
};

} // namespace tavren
