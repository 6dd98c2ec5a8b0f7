#pragma once

#include <QString>

namespace tavren {

// The board a registration session talks to: what it needs of a favourite.  The port is kept as the
// favourite holds it, so that one outside 1…65535 reaches the session and is refused there.
struct RegisterBoard {
    QString name;
    QString host;
    qint64 port = 0;
    bool usesTLS = false;

    friend bool operator==(const RegisterBoard&, const RegisterBoard&) = default;
};

} // namespace tavren
