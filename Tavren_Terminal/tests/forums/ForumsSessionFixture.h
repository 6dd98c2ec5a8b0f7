/*
 * Gives the forum tests one live session whose network and clock are driven by hand. JSON objects
 * are framed and delivered through the scripted transport, the session acts on them, and whatever
 * it sends in return is read back from that same transport. The helpers that connect clear the
 * sent frames last, so a test sees just the requests its own steps cause. A test that needs
 * packets calls enterPacketMode() or connectWithThreads() first.
 */
#pragma once

#include "ScriptedTransport.h"

#include "TavrenANSI/Log.h"
#include "forums/ForumsSession.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace tavren::test {

using namespace std::chrono_literals;

// Three letters and a byte of value 1, with the length given so that exactly these four bytes are
// held.
inline const QByteArray forumsMarker("TVP\x01", 4);

// The id is new on each call, so two boards made here differ even when their other fields match.
inline Favorite forumsBoard(qint64 port = 2323)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = "Tavren";
    favorite.host = "bbs.example";
    favorite.port = port;
    favorite.isTavren = true;
    return favorite;
}

// A message object as the board writes one.
inline QJsonObject messageJson(const QString& id, const QString& forum = "f1",
    const std::optional<QString>& parent = std::nullopt, const QJsonObject& extra = {})
{
    QJsonObject object { { "id", id }, { "forumId", forum }, { "subject", "Subject " + id },
        { "author", QJsonObject { { "name", "bob" } } }, { "date", "2026-03-01T10:00:00Z" } };
    // A message without a parent leaves the key out instead of writing null, and so stands for the
    // start of a thread.
    if (parent)
        object["parentId"] = *parent;
    // Copied in last, so a key in `extra` replaces the default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object[it.key()] = it.value();
    return object;
}

// f1 comes first and is the forum the session selects when this tree arrives; connectWithThreads()
// relies on that. f2 refuses posts, and f3 sits in the second conference.
inline QJsonObject treeJson()
{
    const QJsonArray general { QJsonObject { { "id", "f1" }, { "name", "Lobby" }, { "canPost", true },
                                   { "unread", 3 } },
        QJsonObject { { "id", "f2" }, { "name", "News" }, { "canPost", false } } };
    const QJsonArray other { QJsonObject { { "id", "f3" }, { "name", "Games" }, { "canPost", true } } };
    return { { "type", "forumTree" },
        { "conferences",
            QJsonArray { QJsonObject { { "id", "c1" }, { "name", "General" }, { "forums", general } },
                QJsonObject { { "id", "c2" }, { "name", "Other" }, { "forums", other } } } } };
}

// A forums session on a scripted transport, with time stepped by hand and the debug log in a private file.
class ForumsSessionTest : public testing::Test {
protected:
    ForumsSessionTest()
    {
        // The log is pointed at the private file before the session is made, so lines written
        // while it is constructed land there too.
        Log::resetForTesting();
        Log::setLogFilePath(dir.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
        makeSession();
    }
    ~ForumsSessionTest() override
    {
        // The session goes first, while the log still points into `dir`; the path is dropped
        // before the members, and with them the directory, are destroyed.
        session.reset();
        Log::setDebugLogging(false);
        Log::resetForTesting();
        Log::setLogFilePath(std::nullopt);
    }

    void makeSession(Favorite board = forumsBoard())
    {
        // An earlier session is destroyed before its replacement is built, and `transport` then
        // moves on to the new one.
        session.reset();
        auto owned = std::make_unique<ScriptedTransport>();
        // The plain pointer has to be taken before the move below, which leaves `owned` empty.
        transport = owned.get();
        ForumsSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        session = std::make_unique<ForumsSession>(board, "alice", "secret", std::move(services));
    }

    // Connects, comes up and sends the marker with nothing behind it; what that sent is forgotten.
    void enterPacketMode()
    {
        session->connect();
        transport->comeUp();
        transport->deliver("Welcome\r\n" + forumsMarker);
        // A failed ASSERT returns from this helper only, which is why it must return void; the
        // calling test goes on.
        ASSERT_TRUE(session->isForumsConnected());
        transport->forgetSent();
    }
    // As above with the tree, the first forum's page of `threads` and nothing else sent.
    void connectWithThreads(const QJsonArray& threads, qint64 total = -1)
    {
        enterPacketMode();
        event(treeJson());
        QJsonObject list { { "type", "threadList" }, { "forumId", "f1" }, { "threads", threads } };
        // The default of -1 leaves totalThreads out of the frame, while 0 is sent as a real total.
        if (total >= 0)
            list["totalThreads"] = total;
        event(list);
        transport->forgetSent();
    }

    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }
    QList<QJsonObject> sent() const { return transport->sentFrames(); }
    QStringList threadIds() const
    {
        QStringList ids;
        for (const ForumMessage& m : session->threads().toList())
            ids.append(m.id);
        return ids;
    }
    QStringList messageIds() const
    {
        QStringList ids;
        for (const ForumMessage& m : session->threadMessages())
            ids.append(m.id);
        return ids;
    }
    // Returns -1 for a forum that is not in the tree, which keeps it apart from a forum with 0
    // unread.
    qint64 forumUnread(const QString& id) const
    {
        for (const ForumConferenceNode& c : session->conferences())
            for (const ForumNode& f : c.forums)
                if (f.id == id)
                    return f.unread;
        return -1;
    }

    // Each line is cut to start at its tag, so whatever the log writes before it does not matter
    // to a comparison. A file that cannot be opened gives an empty list.
    QStringList forumsLog() const
    {
        QFile file(dir.filePath("debug.log"));
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const qsizetype at = line.indexOf("[ForumsSession]");
            if (at >= 0)
                out.append(line.sliced(at));
        }
        return out;
    }

    // Members are destroyed from the last to the first: the session goes before the clock it
    // points to, and the directory goes last.
    QTemporaryDir dir;
    ManualScheduler clock;
    // Not owned: the session holds the transport, so this is valid only as long as that session
    // lives.
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ForumsSession> session;
};

} // namespace tavren::test
