#include "mail/ComposeText.h"

#include "mail/HtmlToQuotedPlainText.h"
#include "platform/BlankTrim.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString ComposeText::trimBlanks(const QString& text)
{
    return trimSpacesAndTabs(text);
}

QStringList ComposeText::addressEntries(const QString& field)
{
    QStringList entries;
    for (const QString& piece : field.split(u',')) {
        const QString entry = trimBlanks(piece);
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QString ComposeText::plainToEditorHTML(const QString& plain)
{
    QString html = plain;
    html.replace(u'&', "&amp;"_L1)
        .replace(u'<', "&lt;"_L1)
        .replace(u'>', "&gt;"_L1)
        .replace(u'\n', "<br>"_L1);
    return html;
}

namespace {

// The editor keeps runs of typed spaces with no-break spaces; in plain text they are the spaces typed.
QString withPlainSpaces(QString text)
{
    return text.replace(QChar(0x00A0), u' ');
}

} // namespace

QString ComposeText::richToPlainBody(const QString& html, const QString& editorText, const QString& current)
{
    if (!html.isEmpty())
        return withPlainSpaces(htmlToQuotedPlainText(html));
    if (!editorText.isEmpty())
        return withPlainSpaces(editorText);
    return current;
}

QString ComposeText::recipientsWithCopies(const QString& to, const QString& cc)
{
    // A completion leaves ", " behind for the next name: the board gets the entries, not the separators.
    return (addressEntries(to) + addressEntries(cc)).join(", "_L1);
}

} // namespace tavren
