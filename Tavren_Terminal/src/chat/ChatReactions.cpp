/*
 * Keeps the reaction names and their emoji in one table, from which both the menu's list and the
 * lookup for display are taken.
 */
#include "chat/ChatReactions.h"

#include <utility>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The order here is the order of the menu.
const std::pair<QString, QString> table[] = {
    { u"+1"_s, u"\U0001F44D"_s },
    { u"-1"_s, u"\U0001F44E"_s },
    { u"laugh"_s, u"\U0001F606"_s },
    { u"heart"_s, u"\u2764\uFE0F"_s }, // the red heart with the emoji presentation selector
    { u"fire"_s, u"\U0001F525"_s },
    { u"eyes"_s, u"\U0001F440"_s },
    { u"tada"_s, u"\U0001F389"_s },
    { u"thinking"_s, u"\U0001F914"_s },
    { u"100"_s, u"\U0001F4AF"_s },
    { u"wave"_s, u"\U0001F44B"_s },
    { u"skull"_s, u"\U0001F480"_s },
    { u"pray"_s, u"\U0001F64F"_s },
};

} // namespace

const QStringList& chatReactionNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& [name, emoji] : table)
            list.append(name);
        return list;
    }();
    return names;
}

// Each name here also stands in the table, which is what lets chatReactionEmoji find its emoji.
const QStringList& chatQuickReactionNames()
{
    static const QStringList names { u"+1"_s, u"laugh"_s, u"eyes"_s, u"100"_s };
    return names;
}

// A name the table lacks is shown as its own text, so a reaction outside the menu still appears.
QString chatReactionEmoji(const QString& name)
{
    for (const auto& [each, emoji] : table) {
        if (each == name)
            return emoji;
    }
    return name;
}

} // namespace tavren
