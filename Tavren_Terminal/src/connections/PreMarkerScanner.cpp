#include "connections/PreMarkerScanner.h"

#include "connections/PacketClient.h"
#include "connections/TelnetClient.h" // completes PacketClient

#include <QRegularExpression>

#include <algorithm>

namespace tavren {

PreMarkerScanner::PreMarkerScanner(std::vector<QByteArray> refusalTexts)
    : refusalTexts_(std::move(refusalTexts))
{
    for (const QByteArray& text : refusalTexts_)
        longestText_ = std::max(longestText_, text.size());
}

void PreMarkerScanner::reset()
{
    buffer_.clear();
    textEnd_ = 0;
    inEscape_ = false;
    cleanTail_.clear();
    escapeTail_.clear();
}

PreMarkerScanner::Outcome PreMarkerScanner::append(QByteArrayView chunk)
{
    const qsizetype previous = buffer_.size();
    buffer_.append(chunk);

    // A marker split across deliveries ends in the new bytes: start three bytes back.
    const qsizetype searchFrom = std::max<qsizetype>(0, previous - (PacketClient::magic().size() - 1));
    std::optional<PacketClient::Range> marker
        = PacketClient::findMagic(QByteArrayView(buffer_).sliced(searchFrom));
    if (marker) {
        marker->begin += searchFrom;
        marker->end += searchFrom;
    }

    // Only the text before the marker is the board's: after it come packets, which may quote anything.
    const qsizetype textEnd = marker ? std::max(previous, marker->begin) : buffer_.size();
    bool refused = false;
    scanText(QByteArrayView(buffer_).sliced(previous, textEnd - previous), refused);
    textEnd_ = textEnd;

    Outcome outcome;
    if (refused)
        outcome.kind = Outcome::Kind::Refused;
    else if (marker) {
        outcome.kind = Outcome::Kind::Marker;
        outcome.rest = buffer_.sliced(marker->end);
    } else if (buffer_.size() > capacity)
        outcome.kind = Outcome::Kind::Overflow;
    return outcome;
}

void PreMarkerScanner::scanText(QByteArrayView text, bool& refused)
{
    // The cleaned text of this delivery behind the tail carried from the last one; likewise the part of an
    // escape sequence still open, which a later "m" may yet take out but which is text until then.
    QByteArray clean = cleanTail_;
    QByteArray escape = escapeTail_;
    clean.reserve(clean.size() + text.size());
    while (!text.isEmpty()) {
        if (inEscape_) {
            const qsizetype end = text.indexOf('m');
            if (end < 0) {
                escape.append(text);
                break;
            }
            inEscape_ = false;
            escape.clear();
            text = text.sliced(end + 1);
            continue;
        }
        const qsizetype start = text.indexOf('\x1b');
        if (start < 0) {
            clean.append(text);
            break;
        }
        clean.append(text.first(start));
        inEscape_ = true;
        text = text.sliced(start + 1);
    }
    refused = containsRefusal(clean) || (inEscape_ && containsRefusal(escape));
    const qsizetype keep = std::max<qsizetype>(0, longestText_ - 1);
    cleanTail_ = clean.right(keep);
    escapeTail_ = inEscape_ ? escape.right(keep) : QByteArray();
}

bool PreMarkerScanner::containsRefusal(QByteArrayView window) const
{
    // The texts are ASCII: in the lossy decoding every invalid byte becomes a replacement character, which
    // no ASCII text contains, so a byte search here finds exactly what a search of the decoded text finds.
    return std::any_of(refusalTexts_.begin(), refusalTexts_.end(),
        [window](const QByteArray& text) { return window.contains(text); });
}

QString PreMarkerScanner::cleanedText() const
{
    static const QRegularExpression colour(QStringLiteral("\x1b[^m]*m"));
    QString text = QString::fromUtf8(QByteArrayView(buffer_).first(textEnd_));
    text.remove(colour);
    return text.trimmed();
}

} // namespace tavren
