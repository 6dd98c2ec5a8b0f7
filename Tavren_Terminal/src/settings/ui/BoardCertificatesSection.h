#pragma once

#include "settings/BoardCertificateRows.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tavren {

class CertificateTrust;

// "Board Certificates": every board whose certificate the trust store remembers, with its state and pinned
// fingerprints, and "Forget" to trust the next certificate afresh.  The list follows the store: each save
// (a pin on first use, a replaced pin, the editor's "Require a trusted certificate") reloads it.  Pins change
// only through the store, which applies each change to the freshly read shared map.
class BoardCertificatesSection : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* header = "Board Certificates";
    static constexpr const char* footerText
        = "A board with a certificate from a public authority must keep one; anything less is refused. A "
          "self-signed certificate is trusted the first time and a different one is refused. Forget a board "
          "here only if you know why its certificate changed, such as a reinstalled board.";

    explicit BoardCertificatesSection(CertificateTrust& trust, QWidget* parent = nullptr);

    const QList<BoardCertificateRow>& rows() const { return rows_; }
    void reload();
    void forget(const QString& host);

private:
    void showRows();
    QWidget* makeRow(const BoardCertificateRow& row);

    CertificateTrust& trust_;
    QList<BoardCertificateRow> rows_;
    QVBoxLayout* rowLayout_ = nullptr;
};

} // namespace tavren
