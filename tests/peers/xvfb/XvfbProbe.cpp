/*
 * Runs a probe program on an X server of its own and reads what both print, line by line. start()
 * takes the display number from the server's first line, passes it to the probe through DISPLAY,
 * then takes the window id from the probe's "ready" line. Both processes live until stop(), which
 * the destructor and each new start() call, so a failed start() leaves them running until then.
 */
#include "XvfbProbe.h"
#include "../EndsWithTest.h"
#include "../PrivateXvfb.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tavren {

XvfbProbe::~XvfbProbe()
{
    stop();
}

QString XvfbProbe::missingTools()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty())
        return QStringLiteral("Xvfb or xdotool is not installed");
    return {};
}

bool XvfbProbe::start(const QString& probeProgram, const QString& screenSize)
{
    stop();
    xdotool_ = QStandardPaths::findExecutable("xdotool");
    server_ = std::make_unique<QProcess>();
    startPrivateXvfb(*server_, screenSize + "x24");
    const QString number = readLine(*server_, -1);
    if (number.isEmpty())
        return false;
    display_ = ":" + number.trimmed();

    probe_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    // The copied environment may hold "offscreen", which QtTestMain.cpp sets; the probe would then
    // open no X window to focus.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    probe_->setProcessEnvironment(environment);
    tavren::endsWithTest(*probe_);
    probe_->start(probeProgram);
    const QString ready = readLine(*probe_, -1);
    if (!ready.startsWith("ready "))
        return false;
    // The window may not be mapped yet when the probe starts; focusing it fails until it is, so the request
    // is made again until the probe reports the focus (or ends).  However starved the machine, only the
    // probe's own word counts, never a count of tries.
    const QString id = ready.mid(6).trimmed();
    // A probe that has ended may still have whole lines buffered, so those are read before giving
    // up.
    while (probe_->state() == QProcess::Running || probe_->canReadLine()) {
        xdotool({ "windowfocus", "--sync", id });
        if (readLine(*probe_, 250) == "focused") {
            windowId_ = id;
            return true;
        }
    }
    return false;
}

void XvfbProbe::stop()
{
    // The probe goes first, while its display still exists.
    for (auto* process : { probe_.get(), server_.get() }) {
        if (process) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    probe_.reset();
    server_.reset();
    windowId_.clear();
}

QString XvfbProbe::nextLine()
{
    return readLine(-1);
}

QString XvfbProbe::readLine(int milliseconds)
{
    return probe_ ? readLine(*probe_, milliseconds) : QString();
}

QString XvfbProbe::readLine(QProcess& process, int milliseconds)
{
    // A negative time gives a deadline that never expires, and its remaining time of -1 makes the
    // wait below unlimited too.
    QDeadlineTimer deadline(milliseconds);
    while (!process.canReadLine()) {
        // Output without a line end doesn't restart the wait: of 250 ms, a fragment after 100
        // leaves 150 for the rest.
        if (deadline.hasExpired() || !process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return {};
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

bool XvfbProbe::xdotool(const QStringList& arguments)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    run.setProcessEnvironment(environment);
    tavren::endsWithTest(run);
    run.start(xdotool_, arguments);
    return run.waitForFinished(-1) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

} // namespace tavren
