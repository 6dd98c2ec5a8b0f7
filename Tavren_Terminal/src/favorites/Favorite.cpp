/*
 * Converts a saved favourite to and from JSON, and supplies its hash, its port check and the texts
 * used as keys. Reading goes key by key through ObjectReader, which runs a converter on the value
 * and remembers the first failure; fromJson() fills in a record once all reads have succeeded.
 * toJson() and fromJson() spell the same keys separately, so a key added to one must be added to
 * the other. Port ranges aren't checked while reading.
 */
#include "favorites/Favorite.h"

#include "favorites/InternetDateTime.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonValue>

#include <limits>

namespace tavren {

namespace {

// A failed read of one key, with the sentence saying why.
struct KeyError {
    QString message;
};

QString quoted(QLatin1String key)
{
    return u'"' + QString(key) + u'"';
}

KeyError missing(QLatin1String key)
{
    return { QStringLiteral("the key %1 is missing").arg(quoted(key)) };
}

KeyError wrongType(QLatin1String key, const char* expected)
{
    return { QStringLiteral("the key %1 does not hold %2").arg(quoted(key), QLatin1String(expected)) };
}

// QJsonObject::value() gives undefined for a key that isn't there; a stored null counts the same.
bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// An integer exactly: 23 and 23.0 are one, 23.5 and 1e300 are not.
std::optional<qint64> exactInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() returns its argument when the value is no exact integer, so asking twice with
    // different fallbacks exposes a failure: 23.5 gives the minimum and then the maximum, while 23
    // gives 23 both times. A single call couldn't tell a fallback from a stored value equal to it.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

// Reads one key of the object; `Required` says whether absence fails.  Each `convert` returns nothing for a
// value of the wrong type.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonObject& object)
        : object_(object)
    {
    }

    // The two levels keep three results apart: an empty outer optional is a wrong type, already
    // recorded as the error; an outer one holding an empty inner one is an absent key, which is no
    // failure; otherwise the inner one holds the value.
    template <typename T, typename Convert>
    std::optional<std::optional<T>> optional(QLatin1String key, const char* expected, Convert convert)
    {
        const QJsonValue value = object_.value(key);
        if (isAbsent(value))
            return std::optional<T>();
        std::optional<T> converted = convert(value);
        if (!converted) {
            fail(wrongType(key, expected));
            return std::nullopt;
        }
        return converted;
    }

    template <typename T, typename Convert>
    std::optional<T> required(QLatin1String key, const char* expected, Convert convert)
    {
        if (isAbsent(object_.value(key))) {
            fail(missing(key));
            return std::nullopt;
        }
        // Absence has been ruled out above, because optional() would report it as success. What is
        // left is a value or a wrong type, so the two levels fold into one.
        std::optional<std::optional<T>> read = optional<T>(key, expected, convert);
        return read ? *read : std::nullopt;
    }

    bool failed() const { return error_.has_value(); }
    QString error() const { return error_ ? error_->message : QString(); }

private:
    void fail(KeyError error)
    {
        // The first failure stays, so the message names the first bad key in reading order even
        // when later reads fail too.
        if (!error_)
            error_ = std::move(error);
    }

    // A reference, so the object must outlive the reader.
    const QJsonObject& object_;
    std::optional<KeyError> error_;
};

std::optional<QString> asText(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> asBool(const QJsonValue& value)
{
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<QUuid> asUuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // Only the plain 36-character form, as written; no braces.
    const QString text = value.toString();
    const QUuid id = QUuid::fromString(text);
    // The parser also takes the 38-character form in braces, which the length test turns away.
    // Text it can't parse comes back as the null UUID.
    if (text.size() != 36 || id.isNull())
        return std::nullopt;
    return id;
}

std::optional<QDateTime> asDate(const QJsonValue& value)
{
    return value.isString() ? InternetDateTime::parse(value.toString()) : std::nullopt;
}

std::optional<ConnectionProtocol> asProtocol(const QJsonValue& value)
{
    return value.isString() ? connectionProtocolFromRawValue(value.toString()) : std::nullopt;
}

std::optional<QStringList> asTextList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    // One element that isn't text rejects the whole list; an empty array is a valid, empty list.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

} // namespace

size_t qHash(const Favorite& favorite, size_t seed)
{
    // An absent optional contributes 0, a present one its own hash. Equal favourites must hash
    // equally, so hash no field that operator== leaves out.
    const auto optional = [](const auto& value) { return value ? ::qHash(*value, 1) : size_t(0); };
    return qHashMulti(seed, favorite.id, favorite.name, favorite.host, favorite.port, favorite.usesTLS,
        favorite.isTavren, favorite.createdAt, int(favorite.connectionProtocol), favorite.sendDELForBackspace,
        favorite.keepAliveInterval, optional(favorite.username), optional(favorite.shellPath),
        optional(favorite.shellArguments), optional(favorite.workingDirectory),
        optional(favorite.serverTypeCheckedFor));
}

bool Favorite::hasStorablePort() const
{
    // Port 0 passes for a local shell and fails for the other protocols.
    if (connectionProtocol == ConnectionProtocol::localShell)
        return port >= 0 && port <= maximumPort;
    return hasConnectablePort();
}

QString Favorite::serverTypeAddress(const QString& host, qint64 port, bool usesTLS)
{
    // Port 992 with TLS gives "host:992/tls", so switching TLS makes a different address and an
    // earlier detection no longer counts for it. Letter case is kept, so it matters too.
    return host.trimmed() + u':' + QString::number(port) + (usesTLS ? QStringLiteral("/tls") : QString());
}

QString Favorite::idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject Favorite::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), idText(id) },
        { QStringLiteral("name"), name },
        { QStringLiteral("host"), host },
        { QStringLiteral("port"), port },
        { QStringLiteral("usesTLS"), usesTLS },
        { QStringLiteral("isTavren"), isTavren },
        { QStringLiteral("createdAt"), InternetDateTime::format(createdAt) },
        { QStringLiteral("connectionProtocol"), rawValue(connectionProtocol) },
        { QStringLiteral("sendDELForBackspace"), sendDELForBackspace },
        { QStringLiteral("keepAliveInterval"), keepAliveInterval },
    };
    // Absent values are left out and read back as absent; a text that is present but empty is
    // written, and stays distinct from them.
    if (username)
        object.insert(QStringLiteral("username"), *username);
    if (shellPath)
        object.insert(QStringLiteral("shellPath"), *shellPath);
    if (shellArguments)
        object.insert(QStringLiteral("shellArguments"), QJsonArray::fromStringList(*shellArguments));
    if (workingDirectory)
        object.insert(QStringLiteral("workingDirectory"), *workingDirectory);
    if (serverTypeCheckedFor)
        object.insert(QStringLiteral("serverTypeCheckedFor"), *serverTypeCheckedFor);
    return object;
}

std::optional<Favorite> Favorite::fromJson(const QJsonObject& object, QString* error)
{
    ObjectReader read(object);
    Favorite favorite;

    const auto id = read.required<QUuid>(QLatin1String("id"), "a UUID", asUuid);
    const auto name = read.required<QString>(QLatin1String("name"), "text", asText);
    const auto host = read.required<QString>(QLatin1String("host"), "text", asText);
    const auto port = read.required<qint64>(QLatin1String("port"), "an integer", exactInteger);
    const auto usesTLS = read.optional<bool>(QLatin1String("usesTLS"), "true or false", asBool);
    const auto isTavren = read.optional<bool>(QLatin1String("isTavren"), "true or false", asBool);
    const auto createdAt
        = read.required<QDateTime>(QLatin1String("createdAt"), "an internet date and time", asDate);
    const auto protocol = read.optional<ConnectionProtocol>(
        QLatin1String("connectionProtocol"), "a connection protocol", asProtocol);
    const auto sendDEL = read.optional<bool>(QLatin1String("sendDELForBackspace"), "true or false", asBool);
    const auto keepAlive
        = read.optional<qint64>(QLatin1String("keepAliveInterval"), "an integer", exactInteger);
    const auto username = read.optional<QString>(QLatin1String("username"), "text", asText);
    const auto shellPath = read.optional<QString>(QLatin1String("shellPath"), "text", asText);
    const auto shellArguments
        = read.optional<QStringList>(QLatin1String("shellArguments"), "a list of texts", asTextList);
    const auto workingDirectory = read.optional<QString>(QLatin1String("workingDirectory"), "text", asText);
    const auto checkedFor = read.optional<QString>(QLatin1String("serverTypeCheckedFor"), "text", asText);

    // Must come before the dereferences below: after a failure at least one of these optionals is
    // empty.
    if (read.failed()) {
        if (error)
            *error = read.error();
        return std::nullopt;
    }
    favorite.id = *id;
    favorite.name = *name;
    favorite.host = *host;
    favorite.port = *port;
    favorite.usesTLS = usesTLS->value_or(false);
    favorite.isTavren = isTavren->value_or(false);
    favorite.createdAt = *createdAt;
    // Needs usesTLS assigned first: a record without a protocol becomes telnetTLS when its usesTLS
    // is true, and telnet otherwise. A stored protocol wins over the flag.
    favorite.connectionProtocol
        = protocol->value_or(favorite.usesTLS ? ConnectionProtocol::telnetTLS : ConnectionProtocol::telnet);
    favorite.sendDELForBackspace = sendDEL->value_or(false);
    favorite.keepAliveInterval = keepAlive->value_or(0);
    // From here the inner optional is copied as it is, so an absent key stays absent instead of
    // turning into empty text.
    favorite.username = *username;
    favorite.shellPath = *shellPath;
    favorite.shellArguments = *shellArguments;
    favorite.workingDirectory = *workingDirectory;
    favorite.serverTypeCheckedFor = *checkedFor;
    return favorite;
}

} // namespace tavren
