/*
 * Picks the next login method for an SSH attempt from what the server accepts and what the user
 * has. `nextOffer` is called again after a refusal with the current method set; its flags keep an
 * offer from being repeated and later let the client word the failure.
 */
#include "connections/ssh/ClientAuthDelegate.h"

#include "TavrenANSI/Log.h"

#include <QStringList>

namespace tavren {

using namespace Qt::StringLiterals;

ClientAuthDelegate::ClientAuthDelegate(QString username, QString password, std::optional<SSHPrivateKey> key)
    : user_(std::move(username))
    , savedPassword_(std::move(password))
    , loginKey_(std::move(key))
{
}

QString ClientAuthDelegate::methodList(Methods methods)
{
    QStringList names;
    if (methods & passwordMethod)
        names << u"password"_s;
    if (methods & publicKeyMethod)
        names << u"publickey"_s;
    if (methods & hostBasedMethod)
        names << u"hostbased"_s;
    return names.isEmpty() ? u"(none)"_s : names.join(u',');
}

std::optional<ClientAuthDelegate::Offer> ClientAuthDelegate::nextOffer(Methods methods)
{
    attempted = true;
    Log::debug(
        [&] { return "[SSHClient] Server advertised auth methods: " + methodList(methods).toStdString(); });
    // Worked out anew on each call, so it describes the latest method set, not the first.
    publicKeyOnly = (methods & publicKeyMethod) && !(methods & passwordMethod);

    // Marked as offered before the result is known, so a refused key leads to the password on the
    // next call.
    if ((methods & publicKeyMethod) && loginKey_ && !keyOffered) {
        keyOffered = true;
        Log::debug([&] { return "[SSHClient] Offering SSH key for user '" + user_.toStdString() + "'"; });
        return Offer::key;
    }
    // An empty password means none was saved and is not offered.
    if (!savedPassword_.isEmpty() && (methods & passwordMethod) && !passwordOffered) {
        passwordOffered = true;
        Log::debug(
            [&] { return "[SSHClient] Offering password auth for user '" + user_.toStdString() + "'"; });
        return Offer::password;
    }
    Log::debug([&] {
        return std::string("[SSHClient] No more login methods to offer (key ")
            + (keyOffered ? "true" : "false") + ", password " + (passwordOffered ? "true" : "false") + ")";
    });
    gaveUp = true;
    return std::nullopt;
}

} // namespace tavren
