#pragma once

#include "mail/ClientEmail.h"

#include <QByteArray>
#include <QString>

namespace tavren {

// A message as a file: its name when saved or dragged out, and the headers that stand in for its source
// when the board has none.
namespace MailMessageFile {

// The subject with "/" and ":" made "-", double quotes made single, cut to 80 user-perceived characters,
// "email" when empty, then ".eml".  Control characters are left out: the name lands in a file system.
QString emlFileName(const QString& subject);

// Subject, From, To and Date lines, CR LF each, then an empty line; a list entry carries no body.
QByteArray synthesizedEmailSource(const ClientEmail& email);

} // namespace MailMessageFile

} // namespace tavren
