#include "mail/MailDateText.h"

#include <QLocale>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString mailDateTimeText(const QDateTime& date)
{
    // Qt has no medium date style: the medium style's pattern and the locale's short time.
    static const QString format = u"MMM d, yyyy, "_s + QLocale().timeFormat(QLocale::ShortFormat);
    if (!date.isValid())
        return {};
    return QLocale().toString(date.toLocalTime(), format);
}

} // namespace tavren
