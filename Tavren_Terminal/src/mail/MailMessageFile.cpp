/*
 * Produces a file name for a saved message and a short header-only source text made from the
 * message's listed fields. The name is cleaned first, then shortened, and gets its fallback and
 * extension last.
 */
#include "mail/MailMessageFile.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace tavren::MailMessageFile {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype maxNameGraphemes = 80;

QString firstGraphemes(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Counts whole user-visible characters, so a cut never splits a surrogate pair or parts a
    // letter from its combining accent. A negative boundary means that the text ended before the
    // count was reached.
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control)
            out.append(c);
    return out;
}

QString party(const QString& user, const std::optional<QString>& external)
{
    return external ? user + u" <"_s + *external + u">"_s : user;
}

} // namespace

QString emlFileName(const QString& subject)
{
    QString name = withoutControls(subject);
    // Replaces path separators, colons and double quotes one for one: "Re: a/b" becomes "Re- a-b".
    name.replace(u'/', u'-').replace(u':', u'-').replace(u'"', u'\'');
    name = firstGraphemes(name, maxNameGraphemes);
    // Tested after the cleaning, because a subject of nothing but control characters is empty only
    // then.
    if (name.isEmpty())
        name = u"email"_s;
    return name + u".eml"_s;
}

QByteArray synthesizedEmailSource(const ClientEmail& email)
{
    // Converted to UTC because the offset written behind it is the fixed text +0000.
    const QString date = email.date.toTimeZone(QTimeZone::utc()).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    const QString text = u"Subject: "_s + email.subject + u"\r\nFrom: "_s
        + party(email.fromUsername, email.externalFrom) + u"\r\nTo: "_s
        + party(email.toUsername, email.externalTo) + u"\r\nDate: "_s + date + u" +0000\r\n\r\n"_s;
    return text.toUtf8();
}

} // namespace tavren::MailMessageFile
