#pragma once

#include "share/ShareFailure.h"

#include "connections/TelnetParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavren {

// The end of an exchange: the board's reply object (its "ok" was true), or why there is none.
struct ShareOutcome {
    QJsonObject reply;
    std::optional<ShareFailure> failure;

    bool succeeded() const { return !failure; }
    static ShareOutcome of(QJsonObject reply) { return { std::move(reply), std::nullopt }; }
    static ShareOutcome of(ShareFailure failure) { return { {}, std::move(failure) }; }
};

// The share-mode conversation with a board, without the connection: received bytes in, what to send and,
// at the end, the outcome out.  The client announces the terminal type "TAVREN-SHARE", the board says
// "TAVREN-SHARE-READY", the client sends its request line, and the board answers with the line
// "TAVREN-SHARE " + JSON object + CR LF.
//
// Telnet commands are taken out of the stream by one state machine, which also yields the answers, so a
// command split across reads is answered once it is whole and a byte 255 doubled in text stays one data
// byte.  The markers are searched in the data only from where the last search stopped: before the ready
// marker only a marker's length of the banner is kept, between the two markers the same, and the reply
// line itself is bounded by `maxReplyBytes`.
class ShareExchange final : private TelnetParser::Listener {
public:
    static constexpr QByteArrayView terminalType = "TAVREN-SHARE";
    static constexpr QByteArrayView readyMarker = "TAVREN-SHARE-READY";
    static constexpr QByteArrayView replyMarker = "TAVREN-SHARE {";
    static constexpr qsizetype maxReplyBytes = 8 * 1024 * 1024;

    // What one received chunk gave: bytes to send (the Telnet answers, then the request line once the
    // board is ready), and the outcome when the exchange ended with it.
    struct Step {
        QByteArray output;
        std::optional<ShareOutcome> outcome;
    };

    explicit ShareExchange(QByteArray requestLine);

    Step feed(QByteArrayView chunk);
    // The stream ended (or could not be read further): the board is too old while the request has not gone
    // out, and unreachable once it has.  The deadline decides the same way.
    ShareOutcome endOfStream() const;

    bool sentRequest() const { return sentRequest_; }
    bool askedTerminalType() const { return askedTerminalType_; }
    bool isFinished() const { return finished_; }
    // Bytes kept between chunks: the searched tails, the reply so far, an unfinished Telnet command.
    qsizetype heldBytes() const;

    // The request line: the request's keys with "username" and "password" set over any of the same name,
    // as compact JSON, then LF.
    static QByteArray requestLine(QJsonObject request, const QString& username, const QString& password);
    // The answer to a terminal-type request: IAC SB 24 IS "TAVREN-SHARE" IAC SE.
    static QByteArray terminalTypeAnswer();

private:
    void telnetCommand(const TelnetCommand& command) override;
    void answer(std::uint8_t verb, std::uint8_t option);
    std::optional<ShareOutcome> scanBeforeRequest(QByteArray& output);
    std::optional<ShareOutcome> scanReply();
    static ShareOutcome outcomeOf(QByteArrayView json);

    QByteArray requestLine_;
    TelnetParser parser_;
    QByteArray data_; // the data bytes of the chunk being handled
    QByteArray answers_; // the Telnet answers of the chunk being handled
    QByteArray banner_; // before the request: the unsearched tail of what came
    QByteArray reply_; // after the request: from the reply marker on, or the unsearched tail before it
    bool markerFound_ = false;
    qsizetype lineEndScanned_ = 0;
    bool askedTerminalType_ = false;
    bool sentRequest_ = false;
    bool finished_ = false;
};

} // namespace tavren
