#pragma once

#include "EndsWithTest.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

    // The arguments of each Notify call or launcher Update signal whose last argument has been printed, in
    // order.  dbus-monitor's output may arrive in pieces, so a message whose header is there may still lack
    // the fields the test is after; such a message, and every one after it, is left out.
    QStringList complete(const QString& member)
    {
        // Notify's last argument is its expiry; Update's is its properties array.
        static const QRegularExpression notifyEnd(QStringLiteral("\n   int32 -?\\d+\n$"));
        static const QRegularExpression updateEnd(QStringLiteral("\n   \\]\n$"));
        static const QRegularExpression header(
            QStringLiteral("(?:^|\n)(?=(?:method call|method return|signal|error) )"));
        const QRegularExpression& end = member == QLatin1String("Notify") ? notifyEnd : updateEnd;
        QStringList bodies;
        const QStringList messages = text().split(header, Qt::SkipEmptyParts);
        for (qsizetype each = 0; each < messages.size(); ++each) {
            const QString& message = messages[each];
            if (!message.section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("member=") + member))
                continue;
            // A message is printed whole only up to its last line's line end.
            const QString body = each + 1 < messages.size() ? message + QLatin1Char('\n') : message;
            if (!end.match(body).hasMatch())
                break;
            bodies << body;
        }
        return bodies;
    }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace tavren
