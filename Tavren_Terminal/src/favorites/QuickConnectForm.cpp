/*
 * Keeps the quick-connect fields consistent while they are edited and turns them into a one-off
 * favourite. Port and protocol depend on each other through portIsCustom_, which decides whether a
 * change of protocol replaces the port. connection() builds a result only after canConnect()
 * agrees, so it relies on the checks made there.
 */
#include "favorites/QuickConnectForm.h"

#include "favorites/FormInput.h"

#include <QDateTime>

namespace tavren {

namespace {

QString decimal(qint64 value)
{
    return QString::number(value);
}

} // namespace

const std::array<ConnectionProtocol, 3>& QuickConnectForm::protocols()
{
    static const std::array<ConnectionProtocol, 3> offered { ConnectionProtocol::telnet,
        ConnectionProtocol::telnetTLS, ConnectionProtocol::ssh };
    return offered;
}

void QuickConnectForm::appear()
{
    // Going through setPort() leaves portIsCustom_ alone, since the text equals the default; a
    // later change of protocol can still replace it.
    if (port_.isEmpty())
        setPort(decimal(defaultPort(protocol_)));
}

void QuickConnectForm::setPort(const QString& port)
{
    port_ = port;
    // The flag is only ever raised: a port that was changed and then typed back to the default
    // still counts as custom.
    if (port_ != decimal(defaultPort(protocol_)))
        portIsCustom_ = true;
}

void QuickConnectForm::setProtocol(ConnectionProtocol protocol)
{
    if (protocol == protocol_)
        return;
    // Must change before setPort() is called below, which compares with the default of protocol_;
    // otherwise the new default would be marked as custom.
    protocol_ = protocol;
    if (!portIsCustom_) {
        setPort(decimal(defaultPort(protocol_)));
        return;
    }
    const std::optional<qint64> typed = FormInput::wholeNumber(port_);
    if (!typed)
        return;
    // With no counterpart for the typed port, the text stays as it is.
    if (const std::optional<qint64> moved = defaultPort(*typed, protocol_))
        setPort(decimal(*moved));
}

bool QuickConnectForm::hasHost() const
{
    return !FormInput::isBlank(host_);
}

bool QuickConnectForm::isSecureProtocol() const
{
    return protocol_ == ConnectionProtocol::ssh || protocol_ == ConnectionProtocol::telnetTLS;
}

bool QuickConnectForm::isPortAboveRange() const
{
    const QString text = FormInput::trimmed(port_);
    if (text.startsWith(u'-') || !FormInput::wholeNumber(text).has_value()) {
        // Digits too many for any integer are still a number far above the range.
        QStringView digits(text);
        if (digits.startsWith(u'+'))
            digits = digits.mid(1);
        if (digits.isEmpty())
            return false;
        // A 20-digit number passes this loop and counts as above the range. Texts such as "-5" or
        // "abc" stop it and do not block connecting; connection() uses the default port for them.
        for (QChar c : digits) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    }
    return *FormInput::wholeNumber(text) > Favorite::maximumPort;
}

bool QuickConnectForm::canConnect() const
{
    if (!hasHost() || isPortAboveRange())
        return false;
    if (protocol_ == ConnectionProtocol::ssh && FormInput::isBlank(username_))
        return false;
    return true;
}

QString QuickConnectForm::usernamePlaceholder() const
{
    return protocol_ == ConnectionProtocol::ssh ? QStringLiteral("username (required)")
                                                : QStringLiteral("username (optional)");
}

std::optional<QuickConnectForm::Connection> QuickConnectForm::connection() const
{
    if (!canConnect())
        return std::nullopt;
    const QString host = FormInput::trimmed(host_);
    const std::optional<qint64> typed = FormInput::wholeNumber(FormInput::trimmed(port_));
    // An empty, unreadable, zero or negative port becomes the protocol's default. The upper bound
    // was already checked by canConnect().
    const qint64 port = typed && *typed > 0 ? *typed : defaultPort(protocol_);
    const QString user = FormInput::trimmed(username_);

    Connection result;
    Favorite& favorite = result.favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = host;
    favorite.host = host;
    favorite.port = port;
    favorite.usesTLS = protocol_ == ConnectionProtocol::telnetTLS;
    favorite.isTavren = false;
    favorite.createdAt = QDateTime::currentDateTimeUtc();
    favorite.connectionProtocol = protocol_;
    favorite.sendDELForBackspace = false;
    favorite.keepAliveInterval = 0;
    // A password alone is enough to hand over a login, then with an empty user name. For ssh this
    // cannot happen, as canConnect() demands a user name.
    if (!user.isEmpty() || !password_.isEmpty())
        result.credentials = Credentials { user, password_ };
    return result;
}

} // namespace tavren
