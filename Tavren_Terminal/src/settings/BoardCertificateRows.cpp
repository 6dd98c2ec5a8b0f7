/*
 * Turns the boards' certificate records into rows for display. `rows` sorts its own copy of the
 * pairs and derives each state from two flags; `stateText` puts a state into words.
 */
#include "settings/BoardCertificateRows.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QList<BoardCertificateRow> BoardCertificateRow::rows(
    QList<std::pair<QString, CertificateTrust::Board>> boards)
{
    // Stable, so entries with equal hosts keep the order they came in.
    std::stable_sort(boards.begin(), boards.end(),
        [](const auto& one, const auto& other) { return one.first < other.first; });
    QList<BoardCertificateRow> rows;
    rows.reserve(boards.size());
    for (const auto& [host, board] : boards) {
        BoardCertificateRow row;
        row.host = host;
        if (board.publiclyTrusted) {
            row.state = State::trusted;
        } else {
            // `requireTrusted` matters only here: a publicly trusted board reads as trusted
            // whatever that flag says.
            row.state = board.requireTrusted ? State::selfSignedRefused : State::selfSigned;
            // The pins are keyed "host:port" in a sorted map: its values come in the order of their keys.
            row.fingerprints = board.pins.values();
        }
        rows.append(std::move(row));
    }
    return rows;
}

QString BoardCertificateRow::stateText(State state)
{
    switch (state) {
    case State::trusted:
        return u"Trusted certificate"_s;
    case State::selfSigned:
        return u"Self-signed certificate"_s;
    case State::selfSignedRefused:
        return u"Self-signed, refused"_s;
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace tavren
