#pragma once

#include <QString>

#include <functional>

namespace tavren {

// The push service's log: syslog(3) with the ident "com.tavren.terminal.push", every line "[extension] "
// followed by its text.  Lines name a reason or a board, never what a push said.  Tests hand in a sink of
// their own.  Safe to call from the watchdog's thread too.
class PushLog {
public:
    static constexpr const char* ident = "com.tavren.terminal.push";

    // Receives the syslog priority (LOG_NOTICE or LOG_ERR) and the whole line.
    using Sink = std::function<void(int priority, const QString& line)>;

    explicit PushLog(Sink sink);
    // The system log.
    static PushLog system();

    void notice(const QString& text) const;
    void error(const QString& text) const;

private:
    Sink sink_;
};

} // namespace tavren
