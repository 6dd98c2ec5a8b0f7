#include "chat/ChatRowText.h"

using namespace Qt::StringLiterals;

namespace tavren {

QString ChatRowText::timeText(const QDateTime& when, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = when.toLocalTime();
    const QDate today = now.toLocalTime().date();
    QString pattern;
    if (local.date() == today)
        pattern = u"'Today' HH:mm"_s;
    else if (local.date() == today.addDays(-1))
        pattern = u"'Yesterday' HH:mm"_s;
    else if (local.date().year() == today.year())
        pattern = u"MMM d HH:mm"_s;
    else
        pattern = u"MMM d, yyyy HH:mm"_s;
    return locale.toString(local, pattern);
}

QString ChatRowText::hoverTimeText(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.toLocalTime(), u"HH:mm"_s);
}

bool ChatRowText::isOutgoingDM(const ClientChatMessage& message)
{
    return message.type == u"dm" && message.username.startsWith(u"to "_s);
}

QString ChatRowText::dmHeader(const ClientChatMessage& message)
{
    if (isOutgoingDM(message))
        return u"DM to "_s + message.username.mid(3);
    return u"DM from "_s + message.username;
}

} // namespace tavren
