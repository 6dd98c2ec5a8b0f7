#pragma once

#include <QString>
#include <QUuid>

namespace tavren {

// What a board session needs of a favourite: where the board is and which favourite it is.
struct BoardEndpoint {
    QUuid favoriteId;
    QString name;
    QString host;
    quint16 port = 23;
    bool usesTLS = false;

    // host exactly as stored, "_", port in decimal: the key of per-board settings.
    QString boardKey() const { return host + u'_' + QString::number(port); }
};

} // namespace tavren
