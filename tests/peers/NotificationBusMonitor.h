#pragma once

#include "EndsWithTest.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace tavren {

// dbus-monitor on the session bus, watching what is said to the notification server and the launcher.
class NotificationBusMonitor {
public:
    NotificationBusMonitor()
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        endsWithTest(process_);
        process_.start("dbus-monitor",
            { "--session", "interface='org.freedesktop.Notifications'",
                "interface='com.canonical.Unity.LauncherEntry'" });
        // dbus-monitor gets its name, then becomes a monitor with its rules and loses the name: only from
        // that NameLost on does it see what is sent.  A monitor that never gets there shows nothing, and the
        // test's own waits fail.
        QDeadlineTimer deadline(20'000);
        while (!text().contains("NameLost") && !deadline.hasExpired()
            && process_.state() != QProcess::NotRunning)
            tavren::testing_wait::processEventsOrSleep(20);
    }
    ~NotificationBusMonitor()
    {
        process_.kill();
        process_.waitForFinished(2'000);
    }
    NotificationBusMonitor(const NotificationBusMonitor&) = delete;
    NotificationBusMonitor& operator=(const NotificationBusMonitor&) = delete;

    QString text()
    {
        output_ += process_.readAll();
        return QString::fromUtf8(output_);
    }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace tavren
