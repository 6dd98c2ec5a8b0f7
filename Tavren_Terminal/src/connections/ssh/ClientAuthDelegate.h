#pragma once

#include "connections/ssh/SSHPrivateKey.h"

#include <QString>

#include <optional>

namespace tavren {

// Chooses the login offers of one SSH attempt: the user's key first, then the saved password, each at
// most once, and never a host-based login.  Runs on the attempt's worker thread; the owner reads the
// flags only after the attempt has ended.
class ClientAuthDelegate {
public:
    // The methods a server names, as a set.
    enum Method : unsigned { passwordMethod = 1, publicKeyMethod = 2, hostBasedMethod = 4 };
    using Methods = unsigned;

    enum class Offer { key, password };

    ClientAuthDelegate(QString username, QString password, std::optional<SSHPrivateKey> key);

    // The next offer for the methods the server accepts now, or none when nothing is left.
    std::optional<Offer> nextOffer(Methods methods);

    // "password,publickey,hostbased" in that order, "(none)" for the empty set.
    static QString methodList(Methods methods);

    const QString& username() const { return user_; }
    const QString& password() const { return savedPassword_; }
    const std::optional<SSHPrivateKey>& key() const { return loginKey_; }

    bool attempted = false;
    bool keyOffered = false;
    bool passwordOffered = false;
    bool publicKeyOnly = false;
    bool gaveUp = false;
    // The server hung up before the login ended (for example after too many refused offers).
    bool closedDuringLogin = false;

private:
    QString user_;
    QString savedPassword_;
    std::optional<SSHPrivateKey> loginKey_;
};

} // namespace tavren
