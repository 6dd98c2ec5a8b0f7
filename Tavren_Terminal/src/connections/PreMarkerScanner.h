#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// What a board session watches for between connecting and the TVP marker: the marker itself and the texts
// with which a board refuses the automatic login.  The texts are looked for in the board's text with colour
// sequences (an escape character up to and including the next "m") taken out; bytes that are not valid
// UTF-8 count as replacement characters, so a stray byte never hides a refusal.
//
// Work per delivery is proportional to the delivery: the marker is searched from three bytes before the new
// bytes, and the texts in the new cleaned text plus a short carried tail.  The buffer is bounded: beyond
// `capacity` bytes without a marker the scan reports an overflow and the owner gives the connection up.
class PreMarkerScanner {
public:
    static constexpr qsizetype capacity = 1024 * 1024;

    struct Outcome {
        enum class Kind { NeedMore, Refused, Marker, Overflow };
        Kind kind = Kind::NeedMore;
        // With Marker: the bytes that followed the marker in the buffer.
        QByteArray rest;
    };

    explicit PreMarkerScanner(std::vector<QByteArray> refusalTexts);

    // Appends one delivery and reports what the buffer now holds.  After Refused, Marker or Overflow the
    // buffer is left as it is until `reset`.
    Outcome append(QByteArrayView chunk);
    void reset();

    QByteArrayView buffer() const { return buffer_; }
    // The buffer before the marker as text: decoded with replacement characters, colour sequences taken out,
    // trimmed.  Built on request (for a log line), never per delivery.
    QString cleanedText() const;

private:
    void scanText(QByteArrayView text, bool& refused);
    bool containsRefusal(QByteArrayView window) const;

    std::vector<QByteArray> refusalTexts_;
    qsizetype longestText_ = 0;
    QByteArray buffer_;
    qsizetype textEnd_ = 0; // where the board's text ends in buffer_ (the marker's start, once found)
    bool inEscape_ = false;
    QByteArray cleanTail_; // the last bytes of the cleaned text, for texts split across deliveries
    QByteArray escapeTail_; // the last bytes of an unclosed colour sequence, which counts as text meanwhile
};

} // namespace tavren
