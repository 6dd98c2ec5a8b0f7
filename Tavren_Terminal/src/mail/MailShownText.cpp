/*
 * Flattens line breaks to single spaces first and only then hands the text to
 * DownloadFolder::shownName, so that words on separate lines stay apart.
 */
#include "mail/MailShownText.h"

#include "transfers/DownloadFolder.h"

namespace tavren {

namespace {

bool breaksTheLine(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar(0x85)
        || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QString mailShownText(const QString& text)
{
    QString spaced;
    spaced.reserve(text.size());
    bool lastWasBreak = false;
    for (QChar c : text) {
        // A run of breaks gives one space: "a\r\n\tb" becomes "a b", while spaces already in the
        // text are kept.
        if (breaksTheLine(c)) {
            // A CR LF pair (or a folded run) is one space.
            if (!lastWasBreak)
                spaced.append(u' ');
            lastWasBreak = true;
            continue;
        }
        lastWasBreak = false;
        spaced.append(c);
    }
    return DownloadFolder::shownName(spaced);
}

std::optional<QString> mailShownText(const std::optional<QString>& text)
{
    // An absent field stays absent rather than becoming an empty string.
    if (!text)
        return std::nullopt;
    return mailShownText(*text);
}

} // namespace tavren
