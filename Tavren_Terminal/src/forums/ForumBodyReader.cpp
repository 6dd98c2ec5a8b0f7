#include "forums/ForumBodyReader.h"

#include "TavrenANSI/parser/ANSIParser.h"

#include <span>

namespace tavren {

namespace {

void take(const ANSIAction& action, ForumBody& body)
{
    if (const auto* run = action.get<ANSIAction::PrintRun>()) {
        body.text.append(run->text());
    } else if (const auto* print = action.get<ANSIAction::Print>()) {
        body.text.push_back(print->character);
    } else if (const auto* control = action.get<ANSIAction::Execute>()) {
        body.text.push_back(char32_t(control->byte));
    } else if (const auto* sgr = action.get<ANSIAction::Sgr>()) {
        body.colours.push_back({ body.text.size(), sgr->params.toVector() });
    }
    // Anything else a body holds is a request to a terminal, which a forum post never makes.
}

} // namespace

ForumBody ForumBodyReader::read(std::string_view utf8)
{
    ForumBody body;
    body.text.reserve(utf8.size());
    ANSIParser parser;
    std::vector<ANSIAction> actions;
    // In slices, so that the action list stays small however long the body is.
    constexpr std::size_t slice = 4096;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t at = 0; at < utf8.size(); at += slice) {
        actions.clear();
        parser.feed(std::span<const std::uint8_t>(bytes + at, std::min(slice, utf8.size() - at)), actions);
        for (const ANSIAction& action : actions)
            take(action, body);
    }
    return body;
}

} // namespace tavren
