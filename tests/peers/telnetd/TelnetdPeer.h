#pragma once

// A real telnetd (Debian inetutils-telnetd) on a free port of 127.0.0.1, behind socat, that runs a given
// shell script for each connection instead of a login.  The script sees the terminal type the client
// announced in TERM (telnetd lower-cases it), the user name sent through NEW-ENVIRON in USER, and the
// NAWS size as its terminal size (`stty size`).
//
//   TelnetdPeer telnetd("echo \"TERM=$TERM USER=$USER\"; sleep 1");
//   if (!TelnetdPeer::available()) GTEST_SKIP();
//   ASSERT_TRUE(telnetd.start());
//   client.connect("127.0.0.1", telnetd.port(), false, false);
//
// telnetd drops the output of a program that exits at once, so scripts end with a short sleep.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tavren {

class TelnetdPeer {
public:
    explicit TelnetdPeer(QString scriptBody);
    ~TelnetdPeer();
    TelnetdPeer(const TelnetdPeer&) = delete;
    TelnetdPeer& operator=(const TelnetdPeer&) = delete;

    // Whether telnetd and socat are installed.
    static bool available();

    // Starts listening; false when socat did not come up within a few seconds.
    bool start();
    void stop();
    quint16 port() const { return port_; }
    // What socat reported, for failure messages.
    QString log() const;

private:
    QString scriptBody_;
    QTemporaryDir dir_;
    QProcess socat_;
    quint16 port_ = 0;
    QByteArray log_;
};

} // namespace tavren
