#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavren {

// One contact of a vCard file: the parts of its name and its e-mail addresses, in the card's order.
struct VCardContact {
    QString givenName;
    QString familyName;
    QStringList emails;

    // Given and family name, an empty one left out, joined by one space.
    QString displayName() const;
    friend bool operator==(const VCardContact&, const VCardContact&) = default;
};

// Reads the contacts of vCard 3.0 and 4.0 text (RFC 6350 and RFC 2426): lines unfolded (a line break
// followed by a space or a tab joins the lines), property names in any case and with or without a group
// ("item1.EMAIL"), values unescaped ("\,", "\;", "\\", "\n").  The name comes from N; every EMAIL is one
// address.  Text outside BEGIN:VCARD … END:VCARD, and lines it cannot read, are skipped: a broken card
// never fails the file.  Linear in the text.
class VCardReader {
public:
    VCardReader() = delete;

    static QList<VCardContact> read(const QByteArray& text);
    // The unfolded logical lines of a text.
    static QList<QByteArray> unfoldedLines(const QByteArray& text);
    // A value with the vCard escapes undone.
    static QString unescaped(QStringView value);
    // The components of a structured value (N), split at unescaped semicolons and unescaped.
    static QStringList components(QStringView value);
};

} // namespace tavren
