#pragma once

#include "TavrenANSI/parser/ANSIAction.h"
#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

class ANSIScreen;
class Defaults;
class TerminalSession;

// The road of every received chunk in a terminal window, synchronously on the main thread: the session's
// ZMODEM detector first (a transfer that runs takes the whole chunk), then decoding (UTF-8 as it is, or code
// page 437 through a table), the parser, the SyncTERM replies, one update of the screen and the screen's own
// replies.  Board commands leave the chunk as tasks of their own that run after it, in stream order.
//
// Nothing is copied per chunk beyond the decoding of a code-page-437 chunk, and the buffers are kept from
// chunk to chunk.  A large chunk is parsed and applied in slices, so that its actions stay in the caches:
// the screen ends the same, board commands still run after the whole chunk, the SyncTERM replies still
// leave before the screen's, and the screen's replies leave once the whole chunk is on it.  The screen and
// the window's view are the caller's; the view coalesces the screen's announcements into at most one repaint
// per frame.
class TerminalReceivePath : public QObject {
    Q_OBJECT

public:
    static constexpr const char* doorSoundKey = "terminalDoorSound";
    static constexpr std::size_t sliceSize = 4096;

    using BoardCommand = std::function<void(const std::string& command, const std::string& payload)>;

    // `defaults` gives the door-sound setting (read once and then on each change); without it sound is on.
    TerminalReceivePath(
        ANSIScreen& screen, TerminalSession& session, Defaults* defaults, QObject* parent = nullptr);
    ~TerminalReceivePath() override;

    // Each board command, as a task of its own after the chunk that carried it.  Commands that start
    // transfers, sessions or notifications never reach it from a local shell, where any program's output
    // could ask for them.
    BoardCommand onBoardCommand;

    // One chunk as the client delivered it.
    void routeClientData(const QByteArray& chunk);
    // Terminal output: feeds the parser, routes the actions, updates the screen and sends the replies.
    void handleReceivedData(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {});

    // A sentence of the application's own, as UTF-8 with its colour: drawn as it is, whatever the board's
    // code page, by a parser of its own so that a board sequence left open is neither closed nor broken.
    void showNotice(const QByteArray& utf8);
    // A fresh parser, for a new installation on a client.
    void resetParser() { parser_.reset(); }
    ANSIParser& parser() { return parser_; }
    bool doorSoundEnabled() const { return doorSound_; }

    static bool allowsBoardCommand(std::string_view command, bool inLocalShell);
    // The stored setting: on when absent or not a Bool.
    static bool doorSoundValue(const QVariant& stored);

private:
    void routeActions();
    void sendScreenReplies();
    void postBoardCommand(std::string command, std::string payload);
    void handleApc(const std::vector<std::uint8_t>& payload);

    ANSIScreen& screen_;
    QPointer<TerminalSession> session_;
    ANSIParser parser_;
    std::vector<ANSIAction> actions_; // the parser's output of one chunk
    std::vector<ANSIAction> screenActions_; // the same less the window's own, when the chunk had any
    std::vector<std::uint8_t> decoded_;
    bool doorSound_ = true;
};

} // namespace tavren
