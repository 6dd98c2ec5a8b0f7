/*
 * Takes received bytes from the session to the screen and sends back the answers they call for.
 * routeClientData() is the entrance for raw chunks; the part meant for the terminal goes on to
 * handleReceivedData(), which fills actions_ one slice at a time and lets routeActions() divide
 * them between the screen, handleApc() and postBoardCommand(). The working buffers are members
 * that the next slice overwrites, so nothing may keep a reference into them. The session is held
 * weakly and tested again before later uses, since a call in between may end it.
 */
#include "terminal/TerminalReceivePath.h"

#include "platform/Defaults.h"
#include "terminal/CP437ToUTF8.h"
#include "terminal/TerminalSession.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <array>

namespace tavren {

TerminalReceivePath::TerminalReceivePath(
    ANSIScreen& screen, TerminalSession& session, Defaults* defaults, QObject* parent)
    : QObject(parent)
    , screen_(screen)
    , session_(&session)
{
    if (!defaults)
        return;
    const QString key = QLatin1String(doorSoundKey);
    // Read here once, since the connection below reports later changes only.
    doorSound_ = doorSoundValue(defaults->value(key));
    // Cached, so that the byte path reads no settings file; a change reaches the next payload.
    QObject::connect(defaults, &Defaults::changed, this, [this, defaults, key](const QString& changed) {
        if (changed == key)
            doorSound_ = doorSoundValue(defaults->value(key));
    });
}

TerminalReceivePath::~TerminalReceivePath() = default;

bool TerminalReceivePath::doorSoundValue(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // The settings file gives a stored Bool back as its text.
    if (stored.typeId() == QMetaType::QString) {
        // Only the exact text "false" turns the sound off; "False" or "0" leaves it on.
        const QString text = stored.toString();
        if (text == u"false")
            return false;
    }
    return true;
}

bool TerminalReceivePath::allowsBoardCommand(std::string_view command, bool inLocalShell)
{
    if (!inLocalShell)
        return true;
    // Names are compared whole and with their case. A command that is not listed passes even in a
    // local shell, so a new one that starts something has to be added here.
    static constexpr std::array<std::string_view, 6> startsSomething
        = { "download", "upload", "clubchat", "notify", "chat", "email" };
    for (std::string_view refused : startsSomething) {
        if (command == refused)
            return false;
    }
    return true;
}

void TerminalReceivePath::routeClientData(const QByteArray& chunk)
{
    TerminalSession* session = session_.data();
    if (!session)
        return;
    if (ZmodemTransferSession* transfer = session->zmodemTransfer()) {
        transfer->receive(chunk);
        return;
    }
    const auto bytes = std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(chunk.constData()), std::size_t(chunk.size()));
    const ZmodemTriggerDetector::Result result = session->zmodemDetector().feed(bytes);
    // The trigger's bytes live in the detector and the chunk; taken before anything can reset the detector.
    QByteArray transferStart;
    if (result.trigger) {
        const auto& start = result.trigger->bytes;
        transferStart.reserve(qsizetype(start.size()));
        transferStart.append(reinterpret_cast<const char*>(start.held.data()), qsizetype(start.held.size()));
        transferStart.append(
            reinterpret_cast<const char*>(start.chunk.data()), qsizetype(start.chunk.size()));
    }
    // The terminal's bytes are drawn before the transfer starts. Handling them can send replies
    // through the session, which is why session_ is tested again afterwards.
    if (!result.terminal.empty())
        handleReceivedData(result.terminal.held, result.terminal.chunk);
    if (result.trigger && session_)
        session_->startZmodemTransfer(result.trigger->kind, transferStart);
}

void TerminalReceivePath::handleReceivedData(
    std::span<const std::uint8_t> first, std::span<const std::uint8_t> second)
{
    // One announcement for the whole chunk, however many slices it is applied in.
    const ANSIScreen::Batch batch(screen_);
    TerminalSession* session = session_.data();
    // Decided once, so the whole chunk is read in one encoding.
    const bool utf8 = session && session->decodesUTF8();
    for (std::span<const std::uint8_t> part : { first, second }) {
        for (std::size_t at = 0; at < part.size(); at += sliceSize) {
            // A part of 10000 bytes is taken as 4096, 4096 and 1808. An escape sequence cut at
            // such a border goes on in the next slice, because parser_ keeps its state between
            // feeds.
            const std::span<const std::uint8_t> slice
                = part.subspan(at, std::min(sliceSize, part.size() - at));
            actions_.clear();
            if (utf8) {
                parser_.feed(slice, actions_);
            } else {
                decoded_.clear();
                CP437ToUTF8::append(slice, decoded_);
                parser_.feed(decoded_, actions_);
            }
            routeActions();
        }
    }
    sendScreenReplies();
}

void TerminalReceivePath::showNotice(const QByteArray& utf8)
{
    ANSIParser noticeParser;
    std::vector<ANSIAction> actions;
    noticeParser.feed(std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(utf8.constData()), std::size_t(utf8.size())),
        actions);
    if (!actions.empty())
        screen_.processActions(actions);
}

void TerminalReceivePath::routeActions()
{
    // Most slices hold none of the window's own actions; their list goes to the screen as it is.
    bool hasOwn = false;
    for (const ANSIAction& action : actions_) {
        if (action.is<ANSIAction::TavrenCommand>() || action.is<ANSIAction::Apc>()) {
            hasOwn = true;
            break;
        }
    }
    const std::vector<ANSIAction>* forScreen = &actions_;
    if (hasOwn) {
        screenActions_.clear();
        // The screen's actions keep their order among themselves, but they are applied only after
        // this loop, so an APC is answered before the text that preceded it in the slice is drawn.
        for (ANSIAction& action : actions_) {
            if (auto* command = std::get_if<ANSIAction::TavrenCommand>(&action.value()))
                postBoardCommand(std::move(command->command), std::move(command->payload));
            else if (const auto* apc = action.get<ANSIAction::Apc>())
                handleApc(apc->data);
            else
                screenActions_.push_back(std::move(action));
        }
        forScreen = &screenActions_;
    }
    // A slice that held nothing but the window's own actions leaves this list empty, and the
    // screen is not called.
    if (!forScreen->empty())
        screen_.processActions(*forScreen);
}

void TerminalReceivePath::sendScreenReplies()
{
    const std::vector<std::string> replies = screen_.drainHostResponses();
    for (const std::string& reply : replies) {
        if (!session_)
            break;
        session_->send(QByteArray(reply.data(), qsizetype(reply.size())));
    }
}

void TerminalReceivePath::handleApc(const std::vector<std::uint8_t>& payload)
{
    TerminalSession* session = session_.data();
    if (!session)
        return;
    SyncTermAPC& apc = session->syncTermAPC();
    // A changed setting is carried over here, just before the next APC is handled, rather than at
    // the moment it changes.
    if (apc.soundEnabled() != doorSound_)
        apc.setSoundEnabled(doorSound_);
    const std::optional<std::string> reply = apc.handle(std::span<const std::uint8_t>(payload));
    if (reply && session_)
        session_->send(QByteArray(reply->data(), qsizetype(reply->size())));
}

void TerminalReceivePath::postBoardCommand(std::string command, std::string payload)
{
    TerminalSession* session = session_.data();
    if (!session || !allowsBoardCommand(command, session->localShellClient() != nullptr))
        return;
    // Queued, so the handler runs from the event loop once the current chunk is done. The lambda
    // owns both strings because the action buffers are reused, and the call is dropped if this
    // object is destroyed first. The handler is looked up when the call runs, not when it is
    // posted.
    QMetaObject::invokeMethod(
        this,
        [this, command = std::move(command), payload = std::move(payload)] {
            if (onBoardCommand)
                onBoardCommand(command, payload);
        },
        Qt::QueuedConnection);
}

} // namespace tavren
