/*
 * Steps the three text sizes within their bounds and carries them to and from the settings, taking
 * the defaults from a default-constructed TextSizes in both registering and reading.
 */
#include "shell/ui/TextSizes.h"

#include "platform/Defaults.h"

#include <algorithm>

namespace tavren {

TextSizes TextSizes::bigger() const
{
    // Each size is capped by itself: 24, 12 and 14 become 24, 13 and 15.
    return { std::min(terminal + 1, 24.0), std::min(chat + 1, 24.0), std::min(mail + 1, 28.0) };
}

TextSizes TextSizes::smaller() const
{
    return { std::max(terminal - 1, 9.0), std::max(chat - 1, 9.0), std::max(mail - 1, 10.0) };
}

void TextSizes::registerDefaults(Defaults& defaults)
{
    const TextSizes standard;
    defaults.registerDefaults(
        { { terminalKey, standard.terminal }, { chatKey, standard.chat }, { mailKey, standard.mail } });
}

TextSizes TextSizes::read(const Defaults& defaults)
{
    const TextSizes standard;
    // A value that is not a number (edited by hand) reads as the default rather than as 0.
    const auto number = [&](const char* key, double fallback) {
        bool ok = false;
        // A stored number is taken as it is, without the bounds: 40 reads as 40, and the next
        // bigger() brings it to 24.
        const double value = defaults.value(key).toDouble(&ok);
        return ok ? value : fallback;
    };
    return { number(terminalKey, standard.terminal), number(chatKey, standard.chat),
        number(mailKey, standard.mail) };
}

void TextSizes::write(Defaults& defaults) const
{
    defaults.setValue(terminalKey, terminal);
    defaults.setValue(chatKey, chat);
    defaults.setValue(mailKey, mail);
}

} // namespace tavren
