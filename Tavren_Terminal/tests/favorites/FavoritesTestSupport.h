#pragma once

#include "favorites/Favorite.h"
#include "favorites/PushForgetting.h"

#include "TavrenANSI/Log.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tavren::test {

// Points the XDG config home at a fresh folder for the whole test program, before anything reads a settings
// path.  Make one at namespace scope.
struct PrivateConfigHome {
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
};

// Turns the debug log on into a private file for the owner's lifetime.
class LogCapture {
public:
    LogCapture()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir_.filePath("client.log").toStdString());
        Log::setDebugLogging(true);
    }
    ~LogCapture()
    {
        Log::setDebugLogging(false);
        Log::resetForTesting();
    }
    QByteArray text() const
    {
        QFile file(dir_.filePath("client.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

struct RecordingPushForgetting final : PushForgetting {
    void forgetBoard(const Favorite& favorite) override { forgotten.append(favorite.id); }
    QList<QUuid> forgotten;
};

inline QDateTime wholeSecond()
{
    return QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5), Qt::UTC);
}

inline Favorite telnetBoard(const QString& name, const QString& host, qint64 port = 23)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = name;
    favorite.host = host;
    favorite.port = port;
    favorite.createdAt = wholeSecond();
    return favorite;
}

inline Favorite tavrenBoard(const QString& name, const QString& host, const QString& username)
{
    Favorite favorite = telnetBoard(name, host, 2301);
    favorite.usesTLS = true;
    favorite.connectionProtocol = ConnectionProtocol::telnetTLS;
    favorite.isTavren = true;
    favorite.username = username;
    return favorite;
}

} // namespace tavren::test
