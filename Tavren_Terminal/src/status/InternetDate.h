#pragma once

#include "status/BoardStatus.h"

#include <QStringView>

#include <optional>

namespace tavren::boardstatus {

// An internet date-time as boards send it: "2026-03-01T17:45:00Z" or "2026-03-01T18:45:00+01:00", with no
// fraction of a second.  Anything else (a fraction, no zone, a day that does not exist) gives no date.
std::optional<Date> parseInternetDate(QStringView text);

} // namespace tavren::boardstatus
