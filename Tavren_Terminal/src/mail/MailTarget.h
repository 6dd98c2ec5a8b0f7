#pragma once

#include "mail/ClientEmail.h"

#include <QString>
#include <QUuid>

namespace tavren {

// One message row's message and where it is listed.
struct MailTarget {
    ClientEmail email;
    QString folder;
    QUuid board;
    QString me;
};

} // namespace tavren
