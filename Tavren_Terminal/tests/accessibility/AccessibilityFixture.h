#pragma once

#include "DebianPython.h"
#include "EventLoopWait.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>

#include <chrono>

namespace tavren::test {

// Qt's AT-SPI bridge comes up once the session bus told it where the accessibility bus is (the tests run
// under tests/peers/with-atspi.sh); until then no event leaves the program.
inline bool waitForAccessibilityBridge()
{
    return testing_wait::waitUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(30));
}

// The program's accessibility tree as a screen reader reads it over AT-SPI (tests/peers/atspi/atspi_tree.py),
// one object a line.  The event loop runs meanwhile, since it is this program that answers the reader.
inline QString atspiTree()
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    reader.start(debianPython(),
        { QStringLiteral(TAVREN_SOURCE_DIR "/tests/peers/atspi/atspi_tree.py"),
            QCoreApplication::applicationName() });
    loop.exec();
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    return QString::fromUtf8(reader.readAllStandardOutput()) + errors;
}

} // namespace tavren::test
