/*
 * Prefixes each line and passes it with its priority to a sink, which for the system log is
 * syslog.
 */
#include "pushservice/PushLog.h"

#include <syslog.h>

namespace tavren {

PushLog::PushLog(Sink sink)
    : sink_(std::move(sink))
{
}

// openlog may keep the pointer it is given, so ident has to outlive the log; as a static constant
// it does.
PushLog PushLog::system()
{
    ::openlog(ident, LOG_PID, LOG_USER);
    // The line goes in through "%s", not as the format, because a board's name may hold percent
    // signs.
    return PushLog(
        [](int priority, const QString& line) { ::syslog(priority, "%s", line.toUtf8().constData()); });
}

void PushLog::notice(const QString& text) const
{
    sink_(LOG_NOTICE, QStringLiteral("[extension] ") + text);
}

void PushLog::error(const QString& text) const
{
    sink_(LOG_ERR, QStringLiteral("[extension] ") + text);
}

} // namespace tavren
