#pragma once

#include "status/BoardStatus.h"

#include <QJsonObject>
#include <QString>

namespace tavren::boardstatus {

// The record of a board's ok status reply.  A value of the wrong JSON type counts as absent and takes its
// default; a nested entry without its required key is skipped; an array with an element of the wrong kind
// counts as absent, as does a map with a value that is not a string.  `boardName` names the branding when
// the board's "board" object has no name (the favourite's name).  The record never carries `offline`.
Status statusFromReply(const QJsonObject& reply, const QString& boardName);

} // namespace tavren::boardstatus
