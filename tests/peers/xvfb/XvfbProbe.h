#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavren {

// A private Xvfb display (no TCP listener) with one probe program of the test's own on it, driven by
// xdotool.  The probe prints "ready <window id>" when its window exists and "focused" once it has the
// keyboard; after that it prints one line per event it sees.
class XvfbProbe {
public:
    XvfbProbe() = default;
    XvfbProbe(const XvfbProbe&) = delete;
    XvfbProbe& operator=(const XvfbProbe&) = delete;
    ~XvfbProbe();

    // Empty when everything is installed; otherwise why the test is to be skipped.
    static QString missingTools();

    // Starts the server and the probe and focuses the probe's window, waiting as long as each step takes.
    // False when any step failed.
    bool start(const QString& probeProgram, const QString& screenSize);
    void stop();

    const QString& windowId() const { return windowId_; }
    // The probe's process, for reading what it holds under /proc.
    qint64 probeProcessId() const { return probe_ ? probe_->processId() : 0; }
    // The server's display (":N"), for other X clients a test runs there (xclip).
    const QString& display() const { return display_; }
    // The probe's next line, or an empty string after `milliseconds` without one.
    QString readLine(int milliseconds);
    // The probe's next line, however long it takes; an empty string once the probe has ended.
    QString nextLine();
    bool xdotool(const QStringList& arguments);

private:
    static QString readLine(QProcess& process, int milliseconds);

    QString xdotool_;
    QString display_;
    QString windowId_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> probe_;
};

} // namespace tavren
