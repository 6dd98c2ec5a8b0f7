// The chat composer on a real X server for the keyboard test, over a chat session on the scripted transport
// in the room "lobby" with amber, andy and bob.  Prints "ready <window id>", "focused", then one line per
// thing the test waits for: "sent <body>" for each message the session sends (line breaks as "\n"),
// "input <text>|" whenever the text settles on a new value, "editing on" / "editing off", and
// "pasted <extension> <bytes>" for a picture pasted from the clipboard.  After it sent "start editing" it
// starts an edit of the user's own line "old text".
#include "ScriptedTransport.h"

#include "chat/ChatSession.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatTextView.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u"\\n"_s);
}

class FocusWatch : public QObject {
public:
    explicit FocusWatch(std::function<void()> then)
        : then_(std::move(then))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !announced_) {
            announced_ = true;
            say(u"focused"_s);
            then_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool announced_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    QApplication application(argc, argv);
    Defaults defaults(home.filePath(u"user.conf"_s));
    auto owned = std::make_unique<test::ScriptedTransport>();
    test::ScriptedTransport& transport = *owned;
    ChatSession::Services services;
    services.transport = std::move(owned);
    services.defaults = &defaults;
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = u"Tavren"_s;
    board.host = u"127.0.0.1"_s;
    board.port = 2323;
    board.isTavren = true;
    ChatSession session(board, u"alice"_s, u"secret"_s, std::move(services));
    session.connect();
    transport.comeUp();
    transport.deliver("Welcome\r\n" + QByteArray("TVP\x01", 4));
    const auto event
        = [&](const QJsonObject& object) { transport.deliver(test::ScriptedTransport::jsonFrame(object)); };
    event({ { "type", "channel" }, { "name", "lobby" } });
    event({ { "type", "userList" },
        { "users",
            QJsonArray { QJsonObject { { "name", "alice" } }, QJsonObject { { "name", "amber" } },
                QJsonObject { { "name", "andy" } }, QJsonObject { { "name", "bob" } } } } });

    ChatComposer composer(session);
    QObject::connect(&composer, &ChatComposer::uploadPhotoRequested, [](const QString& path) {
        say(u"pasted %1 %2"_s.arg(QFileInfo(path).suffix()).arg(QFileInfo(path).size()));
    });
    composer.resize(600, 220);
    composer.move(0, 0);

    qsizetype reported = transport.sentRequests().size();
    QString input;
    bool editing = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QStringList requests = transport.sentRequests();
        for (; reported < requests.size(); ++reported) {
            const QString& body = requests.at(reported);
            if (body.startsWith(u'{'))
                continue; // typing notices and other requests
            say(u"sent "_s + oneLine(body));
            if (body == u"start editing") {
                ClientChatMessage own;
                own.id = QUuid::createUuid();
                own.type = u"message"_s;
                own.username = u"alice"_s;
                own.body = u"old text"_s;
                own.dbMessageId = 42;
                own.timestamp = QDateTime::currentDateTime();
                composer.startEditing(own);
            }
        }
        if (composer.editingMessage().has_value() != editing) {
            editing = !editing;
            say(editing ? u"editing on"_s : u"editing off"_s);
        }
        if (composer.input() != input) {
            input = composer.input();
            say(u"input "_s + oneLine(input) + u'|'); // the bar keeps a trailing space visible
        }
    });
    FocusWatch focus([&] {
        composer.textView()->setFocus();
        watch.start(20);
    });
    composer.installEventFilter(&focus);
    composer.show();
    say(u"ready %1"_s.arg(static_cast<unsigned long long>(composer.winId())));
    return QApplication::exec();
}
