/*
 * Assembles the full page around a mail body and derives its zoom factor and identity keys. The
 * head is built in cascade order: base style, dark overrides, then the optional linked sheet.
 * Forced light fixes the colours, while the other mode takes its text colour from a custom
 * property on the html element. The body HTML and the sheet address go in unchanged, so they must
 * arrive ready for their place.
 */
#include "mail/EmailPageTemplate.h"

#include <QHash>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString pageStyle(bool forceLight)
{
    QString style = u"<style>\n"
                    "/* Padding and background sit on the body only: on the html element they framed a dark "
                    "message's own page in white. */\n"
                    "html { margin: 0; padding: 0; }\n"
                    "body {\n"
                    "    font-family: -apple-system, system-ui, sans-serif;\n"
                    "    font-size: 14px;\n"
                    "    line-height: 1.5;\n"
                    "    padding: 12px;\n"
                    "    margin: 0;\n"_s;
    // The variable is defined by the style attribute that wrapHTML writes on the html element in
    // this mode only; the two must change together.
    style += forceLight ? u"    background-color: #ffffff; color: #000000;\n"_s
                        : u"    background-color: transparent; color: var(--label);\n"_s;
    style
        += u"}\n"
           "img { max-width: 100%; height: auto; }\n"
           "a { color: #007AFF; }\n"
           "pre, code { font-size: 13px; overflow-x: auto; }\n"
           "blockquote { border-left: 3px solid #ccc; margin-left: 0; padding-left: 12px; color: #666; }\n"_s;
    // Left out when light is forced, so links and quote bars keep their light colours on a dark
    // desktop.
    if (!forceLight)
        style += u"@media (prefers-color-scheme: dark) {\n"
                 "    a { color: #64D2FF; }\n"
                 "    blockquote { border-left-color: #555; }\n"
                 "}\n"_s;
    style += u"</style>\n"_s;
    return style;
}

// The dark rule's colours for a dark desktop the engine reports as light; a later rule of the same weight
// wins, so the template above stays as it is.
QString darkDesktopStyle()
{
    return u"<style>\n"
           "a { color: #64D2FF; }\n"
           "blockquote { border-left-color: #555; }\n"
           "</style>\n"_s;
}

// Only a plain colour may land inside the style attribute.
QString cssColor(const QString& color)
{
    // "#1c1c1e" and "white" pass, while "rgb(0,0,0)" becomes black because of its parentheses. No
    // quote or semicolon can get through to end the attribute or add a declaration.
    for (QChar c : color)
        if (!(c.isLetterOrNumber() || c == u'#'))
            return u"#000000"_s;
    return color.isEmpty() ? u"#000000"_s : color;
}

} // namespace

QString wrapHTML(const QString& html, bool forceLight, const EmailPageLook& look, const QString& awaitedSheet)
{
    QString page;
    // Room for the fixed text around the body; if it is too little, the string just grows.
    page.reserve(html.size() + 1500);
    page += u"<!DOCTYPE html>\n"_s;
    page += forceLight ? u"<html>\n"_s
                       : u"<html style=\"--label: "_s + cssColor(look.labelColor) + u";\">\n"_s;
    page += u"<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"_s;
    page += forceLight ? u"<meta name=\"color-scheme\" content=\"light\">\n"_s
                       : u"<meta name=\"color-scheme\" content=\"light dark\">\n"_s;
    page += pageStyle(forceLight);
    if (!forceLight && look.dark)
        page += darkDesktopStyle();
    if (!awaitedSheet.isEmpty())
        page += u"<link rel=\"stylesheet\" href=\""_s + awaitedSheet + u"\">\n"_s;
    page += u"</head>\n<body>\n"_s;
    page += html;
    page += u"\n</body>\n</html>\n"_s;
    return page;
}

double mailZoomFactor(double fontSize)
{
    // A size of 14 gives 1.0 and 21 gives 1.5. The divisor matches the body font size in
    // pageStyle, so change both together.
    return fontSize / 14.0;
}

QString readerPageKey(qint64 id, bool forceLight)
{
    // Message 42 gives "42-true" when light is forced and "42-false" otherwise, so switching the
    // appearance alone also calls for a new page.
    return QString::number(id) + (forceLight ? u"-true"_s : u"-false"_s);
}

QString threadPageKey(const QList<qint64>& ids, bool forceLight)
{
    // The hash depends on the order of the ids as well as their values, so a reordered
    // conversation normally gets a new key. The prefix keeps these keys apart from those of single
    // messages.
    return u"thread-"_s + QString::number(qHashRange(ids.begin(), ids.end()))
        + (forceLight ? u"-true"_s : u"-false"_s);
}

} // namespace tavren
