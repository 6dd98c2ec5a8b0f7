#pragma once

// A private Xvfb for one test: no TCP listener, ended with the test, and it writes the display number it
// picked to its standard output once it accepts clients.
//
// It never resets.  By default the server resets whenever its last client leaves; a reset drops a client
// whose connection it has accepted but not yet set up (a program still starting while xdotool came and
// went), and, when a server that held the same display number before has removed the socket file, makes a
// new listening socket whose next client waits for the server's greeting for ever.

#include "EndsWithTest.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tavren {

// Starts `server` on a screen of `screen` (WxHxDEPTH); its first line of output is the display's number.
inline void startPrivateXvfb(QProcess& server, const QString& screen)
{
    endsWithTest(server);
    server.start(QStandardPaths::findExecutable("Xvfb"),
        { "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", screen });
}

} // namespace tavren
