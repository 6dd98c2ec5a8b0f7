#pragma once

#include "MimeParsing/MboxParser.h"

#include <QJsonObject>
#include <QString>

namespace tavren {

// What the board is told of one imported message in an "importRaw" list; its bytes follow as a binary
// packet.  Absent ids are left out, never sent as "".
struct MailImportPayload {
    static QJsonObject of(const MboxParser::RawMessage& message);
    // The same object written straight as compact JSON, without building it first: the import writes one
    // per message, bodies of megabytes included.
    static QByteArray json(const MboxParser::RawMessage& message);
    // 2024-05-06T07:08:09Z: UTC, whole seconds.
    static QString dateText(MboxParser::Clock::time_point date);
};

} // namespace tavren
