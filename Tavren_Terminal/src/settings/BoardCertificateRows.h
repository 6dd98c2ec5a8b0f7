#pragma once

#include "connections/CertificateTrust.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tavren {

// The settings' list of pinned boards: one row per board host, hosts in ascending order, each with the state
// of its certificate and, for a self-signed one, its pinned fingerprints in the order of their pin keys.
struct BoardCertificateRow {
    enum class State { trusted, selfSigned, selfSignedRefused };

    QString host;
    State state = State::selfSigned;
    QStringList fingerprints; // empty for a trusted certificate

    static constexpr const char* emptyText
        = "None yet. A board's certificate is checked the first time it sends a file, picture or logo.";

    static QList<BoardCertificateRow> rows(QList<std::pair<QString, CertificateTrust::Board>> boards);
    static QString stateText(State state);
    // Green for a trusted certificate, orange otherwise.
    static bool isTrusted(State state) { return state == State::trusted; }

    friend bool operator==(const BoardCertificateRow&, const BoardCertificateRow&) = default;
};

} // namespace tavren
