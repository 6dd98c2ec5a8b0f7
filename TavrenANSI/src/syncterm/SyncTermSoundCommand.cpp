/*
 * Splits the text of a sound command into a verb, KEY=value options, bare uppercase flags and a
 * free-form body, and turns the values into numbers, decibels and gains. parse() does the
 * splitting and keeps values as plain text. number() and levelDecibels() interpret them later, so
 * a malformed value never makes parsing fail and just reads as absent or as a default.
 */
#include "TavrenANSI/syncterm/SyncTermSoundCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavren {
namespace {

bool isUppercaseWord(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The whole text as a number, with an optional leading "+" as well as "-"; no white space.
template <typename Number> std::optional<Number> readWhole(std::string_view text)
{
    // std::from_chars rejects a leading "+", so it is removed here. "+-5" keeps its plus and
    // therefore fails.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    Number value {};
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    // Trailing characters fail as surely as a value out of range: "12x" gives nothing, not 12.
    if (text.empty() || error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

// Infinite and NaN levels would turn every sample into noise or NaN; they count as unreadable.
std::optional<double> readFinite(std::string_view text)
{
    std::optional<double> value = readWhole<double>(text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

SyncTermSoundCommand SyncTermSoundCommand::parse(std::string_view text)
{
    SyncTermSoundCommand command;
    size_t verbEnd = text.find(';');
    command.verb = std::string(text.substr(0, verbEnd));
    if (verbEnd == std::string_view::npos)
        return command;
    std::string_view rest = text.substr(verbEnd);
    // For these verbs the first token that is not KEY=value starts the body, which keeps its later
    // semicolons: "Load;C=1;a;b" gives option C and body "a;b".
    bool takesNameBody = command.verb == "Load" || command.verb == "LoadBlob";
    while (!rest.empty() && rest.front() == ';') {
        rest.remove_prefix(1);
        std::string_view token = rest.substr(0, rest.find(';'));
        if (token.empty()) {
            command.body = std::string(rest);
            break;
        }
        size_t equals = token.find('=');
        if (equals != std::string_view::npos && isUppercaseWord(token.substr(0, equals))) {
            // A repeated key keeps its last value. The value may itself contain "=", as the split
            // is at the first one.
            command.options.insert_or_assign(
                std::string(token.substr(0, equals)), std::string(token.substr(equals + 1)));
        } else if (takesNameBody) {
            command.body = std::string(rest);
            break;
        } else if (isUppercaseWord(token)) {
            command.flags.emplace(token);
        } else {
            break;
        }
        // Leaves the rest empty or at the next semicolon, which is what the loop condition tests.
        rest.remove_prefix(token.size());
    }
    return command;
}

const std::string* SyncTermSoundCommand::option(std::string_view key) const
{
    auto found = options.find(key);
    return found == options.end() ? nullptr : &found->second;
}

// Gives nothing for a missing option, for text that is not a whole integer and for a value beyond
// 64 bits alike.
std::optional<int64_t> SyncTermSoundCommand::number(std::string_view key) const
{
    const std::string* value = option(key);
    if (!value)
        return std::nullopt;
    return readWhole<int64_t>(*value);
}

// Accepts "-6dB" as it stands, or a percentage: "50" gives 20 * log10(0.5), about -6.02.
// Percentages above 100 count as 100, zero or less gives -60 because the logarithm has no value
// there, and unreadable text gives 0, full level.
double SyncTermSoundCommand::levelDecibels(std::string_view value)
{
    if (value.size() >= 2) {
        std::string_view suffix = value.substr(value.size() - 2);
        bool decibels = (suffix[0] == 'd' || suffix[0] == 'D') && (suffix[1] == 'b' || suffix[1] == 'B');
        if (decibels) {
            if (std::optional<double> level = readFinite(value.substr(0, value.size() - 2)))
                return *level;
        }
    }
    std::optional<double> percent = readFinite(value);
    if (!percent)
        return 0.0;
    if (*percent <= 0.0)
        return -60.0;
    return 20.0 * std::log10(std::min(*percent, 100.0) / 100.0);
}

// Amplitude factor, not power: 0 gives 1, -20 gives 0.1.
double SyncTermSoundCommand::gainForDecibels(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

} // namespace tavren
