/*
 * Carries out one board command at a time on the session, the screen, the window's callbacks or
 * the notification centre. handleBoardCommand chooses the branch by name, and jsonObject reads the
 * payloads that are JSON, with each branch deciding what an unreadable one means. The session is
 * held through a QPointer and may become null while the dispatcher lives; the screen is a plain
 * reference and must outlive it. Services that were not supplied are replaced by the shared ones
 * at the moment of use.
 */
#include "terminal/BoardCommandDispatcher.h"

#include "connections/TelnetClient.h"
#include "notifications/ChatNotifier.h"
#include "notifications/FreedesktopNotifications.h"
#include "notifications/NotificationCenter.h"
#include "notifications/PushStore.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "status/HexColor.h"
#include "terminal/TerminalSession.h"
#include "transfers/FileTransferManager.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's own form is lower case with braces. This text becomes part of notification identifiers, so
// another form would no longer match those already posted.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> textMember(const QJsonObject& object, QLatin1StringView name)
{
    const QJsonValue value = object.value(name);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

BoardCommandDispatcher::BoardCommandDispatcher(
    TerminalSession& session, ANSIScreen& screen, Services services, QObject* parent)
    : QObject(parent)
    , session_(&session)
    , screen_(screen)
    , services_(services)
{
}

Defaults& BoardCommandDispatcher::defaults() const
{
    return services_.defaults ? *services_.defaults : Defaults::standard();
}

std::optional<QJsonObject> BoardCommandDispatcher::jsonObject(const std::string& payload)
{
    // fromRawData copies nothing, so these bytes are valid only as long as the payload; the
    // decoded text below owns its data.
    const QByteArray bytes = QByteArray::fromRawData(payload.data(), qsizetype(payload.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The decoding runs when its result becomes a QString, so the error state means something only
    // after that. Without this check, bad bytes would pass on as replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<std::uint32_t> BoardCommandDispatcher::hexColor(const QString& name, const QJsonObject& object)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // The one thing a board's colour may have that a tint may not: a "+" before the digits.
    if (text.startsWith("#+"_L1))
        text.remove(1, 1);
    return parseHexColor(text);
}

QString BoardCommandDispatcher::notificationIdentifier(
    const QUuid& boardID, const std::optional<QString>& tag)
{
    return QLatin1StringView(identifierPrefix) + uuidText(boardID) + u'-'
        + (tag ? *tag : uuidText(QUuid::createUuid()));
}

void BoardCommandDispatcher::handleBoardCommand(const std::string& commandBytes, const std::string& payload)
{
    const QString command = QString::fromStdString(commandBytes);
    // "session" with any payload other than "end" fails this test, matches no other name and ends
    // in the last branch, at the transfer manager.
    if (command == "session"_L1 && payload == "end") {
        endSession();
    } else if (command == "mode"_L1) {
        // Any payload but "chat", an empty one included, turns chat mode off.
        if (session_)
            session_->setInChatMode(payload == "chat");
    } else if (command == "keyboard"_L1) {
        // The board's keyboard hints have no use in a desktop window.
    } else if (command == "backdrop"_L1) {
        setBackdrop(jsonObject(payload));
    } else if (command == "notify"_L1) {
        notify(jsonObject(payload));
    } else if (command == "clubchat"_L1) {
        const std::optional<QJsonObject> object = jsonObject(payload);
        const std::optional<QString> room = object ? textMember(*object, "room"_L1) : std::nullopt;
        if (room && onOpenClubChat)
            onOpenClubChat(*room);
    } else if (command == "chat"_L1) {
        const std::optional<QJsonObject> object = jsonObject(payload);
        if (object && session_)
            TerminalChatEvents::handleChatEvent(*session_, *object, services_.chatEvents);
    } else if (command == "email"_L1) {
        const std::optional<QJsonObject> object = jsonObject(payload);
        if (object && session_)
            TerminalChatEvents::handleUnreadCount(*session_, *object);
    } else if (session_) {
        session_->fileTransferManager().handleCommand(command, QString::fromStdString(payload));
    }
}

// A club-only or game window is hung up and closed at once. Any other session is marked as cleanly
// ended and left for the board to hang up, with a scheduled disconnect in case it does not.
void BoardCommandDispatcher::endSession()
{
    TelnetClient* telnet = session_ ? &session_->telnetClient() : nullptr;
    const bool closesWindow = telnet && (telnet->isClubOnly || telnet->gameLaunch.has_value());
    if (closesWindow) {
        // A repeated end of session must not run the callbacks twice. The flag is never cleared,
        // since the window is on its way out.
        if (closingClubWindow_)
            return;
        // Set before the first callback, so that isClosingClubWindow() is already true inside it
        // and a nested call returns above.
        closingClubWindow_ = true;
        if (onWindowClosing)
            onWindowClosing();
        // This mark and onWindowClosing come before disconnect(), so that whatever reacts to the
        // lost connection finds both done. onCloseWindow comes last because it closes the session
        // too, and nothing here touches the session afterwards.
        telnet->sessionEndedCleanly = true;
        session_->disconnect();
        if (onCloseWindow)
            onCloseWindow();
        return;
    }
    if (telnet)
        telnet->sessionEndedCleanly = true;
    Scheduler& scheduler = services_.scheduler ? *services_.scheduler : Scheduler::system();
    // The session may be destroyed during the grace period; the captured QPointer then reads null
    // and the callback does nothing. It also does nothing when the board has hung up by itself.
    QPointer<TerminalSession> session(session_);
    scheduler.schedule(sessionEndGrace, this, [session] {
        if (session && session->isConnected())
            session->disconnect();
    });
}

void BoardCommandDispatcher::setBackdrop(const std::optional<QJsonObject>& object)
{
    // "top" decides alone: a payload with only a valid "bottom" clears the backdrop.
    const std::optional<std::uint32_t> top = object ? hexColor(u"top"_s, *object) : std::nullopt;
    if (!top) {
        screen_.setBackdrop(std::nullopt);
        return;
    }
    // A missing or unreadable "bottom" repeats the top colour, so {"top":"#102030"} gives the same
    // colour at both ends.
    const std::uint32_t bottom = hexColor(u"bottom"_s, *object).value_or(*top);
    screen_.setBackdrop(ANSIScreen::Backdrop { *top, bottom });
}

void BoardCommandDispatcher::notify(const std::optional<QJsonObject>& object)
{
    if (!object || object->isEmpty())
        return;
    const std::optional<QString> body = textMember(*object, "body"_L1);
    // Only the type is tested, so an empty body is still posted; a missing title becomes an empty
    // one.
    if (!body)
        return;
    postBoardNotification(
        textMember(*object, "title"_L1).value_or(QString()), *body, textMember(*object, "tag"_L1));
}

void BoardCommandDispatcher::postBoardNotification(
    const QString& title, const QString& body, const std::optional<QString>& tag)
{
    Defaults& settings = defaults();
    // Both switches must be on; either one alone suppresses the notification.
    if (!settings.boolValue(u"notificationsEnabled"_s) || !settings.boolValue(u"gameNotificationsEnabled"_s))
        return;
    if (!session_)
        return;
    // A session without a favourite uses its own id, which keeps its identifiers apart from those
    // of other boards.
    const QUuid boardID = session_->favorite() ? session_->favorite()->id : session_->id();

    NotificationCenter* center = services_.notifications;
    NotificationCenterDelegate* presentation = services_.presentation;
    // Centre and presentation are chosen as a pair: without a supplied centre, the shared notifier
    // presents, whatever the services name.
    if (!center) {
        // Lives as long as the process, like the chat notifier: the server may call back until the end.
        static FreedesktopNotifications boardCenter;
        center = &boardCenter;
        presentation = &ChatNotifier::shared();
    }
    // Repeated for each notification, and before add(), so that the centre has its delegate when
    // the request arrives.
    if (presentation)
        center->setDelegate(presentation);
    center->requestAuthorization();

    NotificationRequest request;
    request.identifier = notificationIdentifier(boardID, tag);
    request.title = title;
    // Plain text: the centre escapes it for a server that reads markup in bodies.
    request.body = body;
    request.sound = PushStore::notificationSound(ChatNotifier::effectiveSoundName(settings));
    center->add(request);
}

} // namespace tavren
