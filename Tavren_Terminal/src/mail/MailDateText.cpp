#include "mail/MailDateText.h"

#include "platform/LocaleDateText.h"
#include <QLocale>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString mailDateTimeText(const QDateTime& date)
{
    // Qt has no medium date style: the locale's month, day and year, then its short time.
    if (!date.isValid())
        return {};
    const QLocale locale;
    return localeDateText(date, u"yMMMd", locale) + u", "_s
        + locale.toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace tavren
