/*
 * Reads contacts out of vCard bytes in three passes over ever smaller pieces. unfoldedLines first
 * rebuilds the logical lines, splitLine cuts each into a property name and a raw value, and read
 * runs a small state machine that holds at most one open card between BEGIN and END. Values stay
 * escaped until their structure has been used, so components can tell a separating semicolon from
 * an escaped one.
 */
#include "mail/VCardReader.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// With both parts empty the result is an empty string, never a lone space.
QString VCardContact::displayName() const
{
    if (givenName.isEmpty())
        return familyName;
    if (familyName.isEmpty())
        return givenName;
    return givenName + u' ' + familyName;
}

// Works on bytes, before any UTF-8 decoding, because a fold may fall in the middle of a multi-byte
// character. For example "N:Do", a line break, then " e;Jane" becomes "N:Doe;Jane": just the one
// leading space or tab goes. A blank line ends the current line and is kept as an empty one.
QList<QByteArray> VCardReader::unfoldedLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool hasCurrent = false;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        at = end + 1;
        // A continuation needs a line to join; an indented first line stands as a line of its own.
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && hasCurrent) {
            current.append(line.sliced(1));
            continue;
        }
        if (hasCurrent)
            lines.append(std::move(current));
        current = line.toByteArray();
        hasCurrent = true;
    }
    // The loop stores a line only when the next one starts, so the last is still pending here.
    if (hasCurrent)
        lines.append(std::move(current));
    return lines;
}

QString VCardReader::unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        // Any other escaped character stands for itself, so the backslash is dropped even before
        // one that needed none.
        out.append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
    }
    return out;
}

// For "a\;b;c" the scan jumps over the pair at 1 and 2, splits at 4 and returns "a;b" and "c".
// There is at least one part, and a trailing semicolon adds an empty one.
QStringList VCardReader::components(QStringView value)
{
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == u';') {
            parts.append(unescaped(value.sliced(from, i - from)));
            from = i + 1;
        }
    }
    parts.append(unescaped(value.sliced(from)));
    return parts;
}

namespace {

// The property name of a content line, upper case, without its group; the value after the first colon
// that is not inside a quoted parameter value.
bool splitLine(const QString& line, QString& name, QStringView& value)
{
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Rejects a line without a usable colon and one whose name would be empty.
    if (colon <= 0)
        return false;
    QStringView head = QStringView(line).first(colon);
    // Parameters are cut off before the group is looked for, so a dot inside a parameter value is
    // not taken for the group's dot.
    if (const qsizetype semicolon = head.indexOf(u';'); semicolon >= 0)
        head = head.first(semicolon);
    if (const qsizetype dot = head.lastIndexOf(u'.'); dot >= 0)
        head = head.sliced(dot + 1);
    name = head.toString().toUpper();
    // The value is a view into line, so the caller must keep that string alive and unchanged while
    // using it.
    value = QStringView(line).sliced(colon + 1);
    return true;
}

} // namespace

QList<VCardContact> VCardReader::read(const QByteArray& text)
{
    QList<VCardContact> contacts;
    std::optional<VCardContact> card;
    for (const QByteArray& raw : unfoldedLines(text)) {
        const QString line = QString::fromUtf8(raw);
        QString name;
        QStringView value;
        if (!splitLine(line, name, value))
            continue;
        if (name == u"BEGIN" && value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            // A BEGIN inside an open card starts afresh, dropping the unfinished one; a card
            // without its END is never added either.
            card = VCardContact {};
        } else if (!card) {
            continue;
        } else if (name == u"END" && value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            contacts.append(std::move(*card));
            card.reset();
        } else if (name == u"N") {
            // value(0) and value(1) give an empty string for a missing component, so "N:Doe" sets
            // just the family name. A later N in the same card replaces the earlier.
            const QStringList parts = components(value);
            card->familyName = parts.value(0).trimmed();
            card->givenName = parts.value(1).trimmed();
        } else if (name == u"EMAIL") {
            const QString address = unescaped(value).trimmed();
            if (!address.isEmpty())
                card->emails.append(address);
        }
    }
    return contacts;
}

} // namespace tavren
