#pragma once

#include <QString>

namespace tavren {

// Why an exchange with a board or an upload did not succeed, with the sentence the user sees.
struct ShareFailure {
    enum class Kind {
        unreachable, // no connection, a broken reply, or no reply in time after the request
        unsupported, // the board does not speak share mode (its login prompt, silence before the marker)
        refused, // the board said no; `text` is its reason ("login failed" for a rejected login)
        certificate, // the board's certificate was refused; `text` is the refusal sentence
        transport, // an upload's network error; `text` is the network layer's own description
    };

    Kind kind = Kind::unreachable;
    QString text;

    static ShareFailure of(Kind kind, QString text = {}) { return { kind, std::move(text) }; }

    // The sentence for the user.
    QString description() const;

    static QString unreachableText();
    static QString unsupportedText();
    static QString loginFailedText();
    static QString refusedShareText();
    static QString notTakenText(const QString& fileName);
    static QString noSavedLoginText(const QString& boardName);

    friend bool operator==(const ShareFailure&, const ShareFailure&) = default;
};

} // namespace tavren
