#include "share/ShareExchange.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <array>

namespace tavren {

using namespace telnet;

namespace {

constexpr std::array<QByteArrayView, 2> loginPrompts { QByteArrayView("Enter your username"),
    QByteArrayView("login:") };

// A pattern that ends in a chunk may have begun in the one before: this much of it is kept.
qsizetype longestPrefixKept()
{
    qsizetype longest = ShareExchange::readyMarker.size();
    for (QByteArrayView prompt : loginPrompts)
        longest = std::max(longest, prompt.size());
    return longest - 1;
}

void keepTail(QByteArray& bytes, qsizetype length)
{
    if (bytes.size() > length)
        bytes.remove(0, bytes.size() - length);
}

} // namespace

ShareExchange::ShareExchange(QByteArray requestLine)
    : requestLine_(std::move(requestLine))
{
}

QByteArray ShareExchange::requestLine(QJsonObject request, const QString& username, const QString& password)
{
    request.insert(QStringLiteral("username"), username);
    request.insert(QStringLiteral("password"), password);
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray ShareExchange::terminalTypeAnswer()
{
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(SB)).append(char(TTYPE)).append(char(IS));
    bytes.append(terminalType.data(), terminalType.size());
    bytes.append(char(IAC)).append(char(SE));
    return bytes;
}

qsizetype ShareExchange::heldBytes() const
{
    return banner_.size() + reply_.size() + parser_.heldBytes();
}

void ShareExchange::answer(std::uint8_t verb, std::uint8_t option)
{
    answers_.append(char(IAC)).append(char(verb)).append(char(option));
}

void ShareExchange::telnetCommand(const TelnetCommand& command)
{
    // No memory of earlier answers: every request is answered each time it comes.
    switch (command.kind) {
    case TelnetCommand::Kind::Will:
        answer(DONT, command.option);
        break;
    case TelnetCommand::Kind::Do:
        answer(command.option == TTYPE ? WILL : WONT, command.option);
        break;
    case TelnetCommand::Kind::Wont:
    case TelnetCommand::Kind::Dont:
        break;
    case TelnetCommand::Kind::Subnegotiation:
        // Any terminal-type subnegotiation counts as the board's request; the name goes out once.
        if (command.option == TTYPE && !askedTerminalType_) {
            askedTerminalType_ = true;
            answers_.append(terminalTypeAnswer());
        }
        break;
    }
}

ShareExchange::Step ShareExchange::feed(QByteArrayView chunk)
{
    Step step;
    if (finished_)
        return step;
    answers_.clear();
    if (sentRequest_) {
        // After the request the data goes straight to the reply, without a copy in between.
        parser_.feed(chunk, reply_, *this);
        step.output = answers_;
        step.outcome = scanReply();
    } else {
        data_.clear();
        parser_.feed(chunk, data_, *this);
        step.output = answers_;
        step.outcome = scanBeforeRequest(step.output);
        if (!step.outcome && sentRequest_)
            step.outcome = scanReply();
    }
    finished_ = step.outcome.has_value();
    return step;
}

std::optional<ShareOutcome> ShareExchange::scanBeforeRequest(QByteArray& output)
{
    banner_.append(data_);
    // The ready marker wins over a login prompt in the same text.
    if (const qsizetype ready = banner_.indexOf(readyMarker); ready >= 0) {
        sentRequest_ = true;
        output.append(requestLine_);
        // Only what follows the ready marker can be the reply.
        reply_ = banner_.mid(ready + readyMarker.size());
        banner_ = QByteArray();
        return std::nullopt;
    }
    for (QByteArrayView prompt : loginPrompts) {
        if (banner_.contains(prompt))
            return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unsupported));
    }
    keepTail(banner_, longestPrefixKept());
    return std::nullopt;
}

std::optional<ShareOutcome> ShareExchange::scanReply()
{
    if (!markerFound_) {
        const qsizetype at = reply_.indexOf(replyMarker);
        if (at < 0) {
            keepTail(reply_, replyMarker.size() - 1);
            return std::nullopt;
        }
        reply_.remove(0, at);
        markerFound_ = true;
        lineEndScanned_ = replyMarker.size();
    }
    // A CR whose LF has not come yet is looked at again with the next chunk.
    const qsizetype end = reply_.indexOf("\r\n", std::max<qsizetype>(lineEndScanned_ - 1, 0));
    if (end < 0) {
        lineEndScanned_ = reply_.size();
        if (reply_.size() > maxReplyBytes)
            return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable));
        return std::nullopt;
    }
    if (end > maxReplyBytes)
        return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable));
    const qsizetype jsonStart = replyMarker.size() - 1; // the "{" of the marker
    return outcomeOf(QByteArrayView(reply_).sliced(jsonStart, end - jsonStart));
}

ShareOutcome ShareExchange::outcomeOf(QByteArrayView json)
{
    // The reply is parsed where it lies, without a copy.  Invalid UTF-8 (a stray 0xFF included) becomes
    // U+FFFD rather than failing the whole reply; it is repaired only when the parser finds some.
    QJsonParseError error;
    QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error == QJsonParseError::IllegalUTF8String)
        document = QJsonDocument::fromJson(QString::fromUtf8(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable));
    const QJsonObject reply = document.object();
    const QJsonValue ok = reply.value(QLatin1String("ok"));
    if (ok.isBool() && ok.toBool())
        return ShareOutcome::of(reply);
    const QJsonValue reason = reply.value(QLatin1String("error"));
    if (reason.isString())
        return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::refused, reason.toString()));
    return ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::refused, ShareFailure::refusedShareText()));
}

ShareOutcome ShareExchange::endOfStream() const
{
    return ShareOutcome::of(
        ShareFailure::of(sentRequest_ ? ShareFailure::Kind::unreachable : ShareFailure::Kind::unsupported));
}

} // namespace tavren
