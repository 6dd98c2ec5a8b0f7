/*
 * Publishes a reduced copy of the favourites to shared settings and reads it back. publish()
 * filters with boardsOf(), encodes the result and writes it under listKey; loadAll() decodes the
 * same entry. The password is not part of the JSON: savedPassword() finds it in the keyring by
 * host, port, TLS flag and user name.
 */
#include "favorites/ShareBoard.h"

#include "connections/KeychainHelper.h"
#include "favorites/Favorite.h"
#include "platform/Defaults.h"
#include "platform/SharedSuite.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace tavren {

namespace {

bool isShareable(const Favorite& favorite)
{
    const bool overTelnet = favorite.connectionProtocol == ConnectionProtocol::telnet
        || favorite.connectionProtocol == ConnectionProtocol::telnetTLS;
    // boardsOf() dereferences the user name on the strength of this test, so the check that it is
    // present must stay.
    return favorite.isTavren && overTelnet && favorite.username && !favorite.username->isEmpty();
}

} // namespace

QJsonObject ShareBoard::toJson() const
{
    // QJsonObject keeps its keys sorted, so the order is the same on every publish.
    return QJsonObject {
        { QStringLiteral("id"), Favorite::idText(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("host"), host },
        { QStringLiteral("port"), port },
        { QStringLiteral("usesTLS"), usesTLS },
        { QStringLiteral("username"), username },
    };
}

std::optional<ShareBoard> ShareBoard::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue host = object.value(QLatin1String("host"));
    const QJsonValue port = object.value(QLatin1String("port"));
    const QJsonValue usesTLS = object.value(QLatin1String("usesTLS"));
    const QJsonValue username = object.value(QLatin1String("username"));
    const QUuid uuid = QUuid::fromString(id.toString());
    // toInteger() returns its fallback for anything that is not a whole number. Two different
    // fallbacks expose that: 23.5 gives -1 here and -2 below and is refused, while a real -1 gives
    // -1 twice. The range is not checked here.
    const qint64 portNumber = port.toInteger(-1);
    if (!id.isString() || uuid.isNull() || !name.isString() || !host.isString() || !port.isDouble()
        || portNumber != port.toInteger(-2) || !usesTLS.isBool() || !username.isString())
        return std::nullopt;
    return ShareBoard { uuid, name.toString(), host.toString(), portNumber, usesTLS.toBool(),
        username.toString() };
}

QList<ShareBoard> ShareBoard::boardsOf(const QList<Favorite>& favorites)
{
    QList<ShareBoard> boards;
    for (const Favorite& favorite : favorites) {
        if (isShareable(favorite))
            boards.append({ favorite.id, favorite.name, favorite.host, favorite.port, favorite.usesTLS,
                *favorite.username });
    }
    return boards;
}

QByteArray ShareBoard::encode(const QList<ShareBoard>& boards)
{
    QJsonArray array;
    for (const ShareBoard& board : boards)
        array.append(board.toJson());
    // publish() compares these bytes with the stored ones, so the same boards in the same order
    // must encode identically.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<ShareBoard> ShareBoard::decode(const QByteArray& bytes)
{
    // Malformed or empty bytes give a null document and so an empty list; the caller cannot tell
    // this from a list with no boards.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return {};
    QList<ShareBoard> boards;
    for (const QJsonValue& element : document.array()) {
        std::optional<ShareBoard> board = ShareBoard::fromJson(element.toObject());
        // One bad element discards the whole list, including the boards already read. Testing
        // isObject() after the conversion is fine, since toObject() gives an empty object for
        // other values.
        if (!element.isObject() || !board)
            return {};
        boards.append(*board);
    }
    return boards;
}

void ShareBoard::publish(const QList<Favorite>& favorites)
{
    publish(favorites, sharedDefaults());
}

void ShareBoard::publish(const QList<Favorite>& favorites, Defaults& suite)
{
    // With no shareable boards this is "[]", not empty bytes, so removing the last one still
    // replaces the old list.
    const QByteArray bytes = encode(boardsOf(favorites));
    suite.modify(QLatin1String(listKey), [&](const QVariant& stored) -> std::optional<QVariant> {
        // An unchanged list returns nothing to store.
        if (stored.isValid() && stored.toByteArray() == bytes)
            return std::nullopt;
        return QVariant(bytes);
    });
}

QList<ShareBoard> ShareBoard::loadAll()
{
    return loadAll(sharedDefaults());
}

QList<ShareBoard> ShareBoard::loadAll(Defaults& suite)
{
    return decode(suite.dataValue(QLatin1String(listKey)));
}

std::optional<QString> ShareBoard::savedPassword() const
{
    // Must come before the cast to int: fromJson() accepts larger values, and 4294967319 could be
    // narrowed to 23 and find another board's login.
    if (port < 0 || port > std::numeric_limits<int>::max())
        return std::nullopt;
    // One keyring holds every login here; there is no second, older store to ask.
    const QString service = KeychainHelper::serviceName(host.toLower(), static_cast<int>(port), usesTLS);
    const std::optional<KeychainHelper::Login> login
        = KeychainHelper::read(KeychainHelper::syncedQuery(service, username));
    // An empty stored password counts as none, so a returned password is never empty.
    if (!login || login->password.isEmpty())
        return std::nullopt;
    return login->password;
}

Defaults& ShareBoard::sharedDefaults()
{
    return SharedSuite::shared();
}

} // namespace tavren
