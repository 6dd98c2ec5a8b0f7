#pragma once

#include <QString>

namespace tavren {

// What the chat, mail and forums windows say when a board's certificate was refused.  It is the sentence
// the pin store left for the refusal, the one a terminal window prints for the same board: for a changed
// certificate it says so and where to forget the old one ("Settings › Board Certificates").
struct BoardCertificateText {
    // What follows the host when the store left no sentence (it always does; this keeps the window from
    // showing an empty one).
    static constexpr const char* fallbackText
        = " sent a certificate that Tavren Terminal refused. Check it in Settings › Board Certificates.";

    static QString refusedText(const QString& host, const QString& refusal);
};

} // namespace tavren
