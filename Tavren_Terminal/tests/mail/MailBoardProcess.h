#pragma once

#include "ScriptedBoardProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tavren::test {

// Runs the event loop until `condition` holds; the bound is only there so that a dead peer fails the test.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = boardBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// tests/peers/fakeboard/mail_board.py (the scripted board with its mail front end) as a child process, its
// error output forwarded to the test's; `frames()` are the request frames it received, in order.
class MailBoardProcess : public ScriptedBoardProcess {
public:
    MailBoardProcess()
        : ScriptedBoardProcess(QStringLiteral("mail_board.py"), QProcess::ForwardedErrorChannel)
    {
    }
    QList<QJsonObject> frames() const { return frameObjects(); }
};

} // namespace tavren::test
