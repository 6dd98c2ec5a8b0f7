#pragma once

#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

namespace tavren {

// Asks the Secret Service over D-Bus whether its default collection holds an item with these attributes,
// without libsecret: no session is opened and no secret travels, so the question costs a few calls on a
// bus the program already has, and none of GLib's libraries.  It is the one question a first launch puts
// to the keyring (has the user agreed to the guidelines elsewhere?), and it answers as libsecret's search
// of the default collection would.
class SecretServicePresence {
public:
    explicit SecretServicePresence(QDBusConnection bus = QDBusConnection::sessionBus());

    // Ok when an unlocked item matches every attribute; NotFound when none does.  Unavailable without a
    // Secret Service on the bus, without a default collection, or with it locked (nothing asks the user to
    // unlock it); Failed when the service answers with an error of its own.
    SecretStatus find(const QMap<QString, QString>& attributes) const;
    // The same answer without waiting for it: the calls go out one after another as each reply comes, and
    // `done` is called on `context`'s thread, not at all if `context` goes first.  A first start asks this
    // way, since a keyring that the bus has to start first can take a good while to answer.
    void findLater(const QMap<QString, QString>& attributes, QObject* context,
        std::function<void(SecretStatus)> done) const;

private:
    QDBusConnection bus_;
};

} // namespace tavren
