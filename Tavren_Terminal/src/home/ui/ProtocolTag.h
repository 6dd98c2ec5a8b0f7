#pragma once

#include "favorites/ConnectionProtocol.h"

#include <QWidget>

namespace tavren {

// A small chip naming how a favourite connects: "Telnet", "TLS", "SSH" or "Local".
class ProtocolTag : public QWidget {
    Q_OBJECT

public:
    explicit ProtocolTag(ConnectionProtocol connectionProtocol, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont tagFont() const;

    ConnectionProtocol protocol_;
};

} // namespace tavren
