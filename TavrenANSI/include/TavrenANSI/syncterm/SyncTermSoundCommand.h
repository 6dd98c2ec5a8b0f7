#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavren {

// One "A;" sound command of a board, taken apart: "Queue;C=2;S=3;V=50;L" has the verb "Queue", the
// options C, S and V and the flag L; "Load;S=0;ding.wav" has the body "ding.wav".
struct SyncTermSoundCommand {
    std::string verb;
    std::map<std::string, std::string, std::less<>> options;
    std::set<std::string, std::less<>> flags;
    std::optional<std::string> body;

    // `text` is what follows "A;".
    static SyncTermSoundCommand parse(std::string_view text);

    // A decimal integer with an optional sign, or nothing when the option is missing or unreadable.
    std::optional<int64_t> number(std::string_view key) const;
    const std::string* option(std::string_view key) const;
    bool hasFlag(std::string_view flag) const { return flags.find(flag) != flags.end(); }

    // A level in decibels: "-3dB" (any case), or a percentage ("50" is about -6.02 dB; 0 or less is
    // -60 dB; above 100 counts as 100), or 0 dB for anything unreadable.
    static double levelDecibels(std::string_view value);
    static double gainForDecibels(double decibels);
};

} // namespace tavren
