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

QString ComposeText::richToPlainBody(const QString& html, const QString& editorText, const QString& current)
{
    if (!html.isEmpty())
        return htmlToQuotedPlainText(html);
    if (!editorText.isEmpty())
        return editorText;
    return current;
}

QString ComposeText::recipientsWithCopies(const QString& to, const QString& cc)
{
    const QStringList copies = addressEntries(cc);
    if (copies.isEmpty())
        return to;
    return to + ", "_L1 + copies.join(", "_L1);
}

} // namespace tavren
