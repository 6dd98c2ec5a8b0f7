#include "platform/SecretServicePresence.h"

#include "TavrenANSI/Log.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <optional>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString serviceName = u"org.freedesktop.secrets"_s;
const QString servicePath = u"/org/freedesktop/secrets"_s;
const QString serviceInterface = u"org.freedesktop.Secret.Service"_s;
const QString collectionInterface = u"org.freedesktop.Secret.Collection"_s;
const QString itemInterface = u"org.freedesktop.Secret.Item"_s;

using AttributeMap = QMap<QString, QString>;

// The outcome of one call: its reply, or the status its error stands for.
struct Answer {
    QDBusMessage reply;
    std::optional<SecretStatus> failure;
};

// As libsecret sorts errors: the bus's own (no service, no reply) and those it does not know leave the
// keyring unavailable; a locked object too; the Secret Service's other errors are failures of its own.
SecretStatus statusOfError(const QDBusMessage& error)
{
    const QString name = error.errorName();
    if (name.startsWith("org.freedesktop.Secret.Error."_L1)
        && name != "org.freedesktop.Secret.Error.IsLocked"_L1)
        return SecretStatus::Failed;
    return SecretStatus::Unavailable;
}

Answer call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return { reply, std::nullopt };
    Log::debug([&] {
        return "[SecretStore] " + method.toStdString() + " failed: " + reply.errorName().toStdString() + " "
            + reply.errorMessage().toStdString();
    });
    return { reply,
        reply.type() == QDBusMessage::ErrorMessage ? statusOfError(reply) : SecretStatus::Failed };
}

// The object's "Locked" property; a reply that is not a boolean counts as locked.
std::optional<SecretStatus> lockedStatus(
    const QDBusConnection& bus, const QString& path, const QString& interface)
{
    const Answer answer
        = call(bus, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, { interface, u"Locked"_s });
    if (answer.failure)
        return answer.failure;
    const QVariant value = answer.reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool || value.toBool())
        return SecretStatus::Unavailable;
    return std::nullopt;
}

} // namespace

SecretServicePresence::SecretServicePresence(QDBusConnection bus)
    : bus_(std::move(bus))
{
    qDBusRegisterMetaType<AttributeMap>();
}

SecretStatus SecretServicePresence::find(const AttributeMap& attributes) const
{
    if (!bus_.isConnected())
        return SecretStatus::Unavailable;
    const Answer alias = call(bus_, servicePath, serviceInterface, u"ReadAlias"_s, { u"default"_s });
    if (alias.failure)
        return *alias.failure;
    const QString collection = alias.reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // "/" is the service's way of saying there is no such collection.
    if (collection.isEmpty() || collection == "/"_L1)
        return SecretStatus::Unavailable;
    if (const std::optional<SecretStatus> locked = lockedStatus(bus_, collection, collectionInterface))
        return *locked;
    const Answer found
        = call(bus_, collection, collectionInterface, u"SearchItems"_s, { QVariant::fromValue(attributes) });
    if (found.failure)
        return *found.failure;
    const auto items = qdbus_cast<QList<QDBusObjectPath>>(found.reply.arguments().constFirst());
    // An item may be locked on its own in a collection that is not.
    for (const QDBusObjectPath& item : items)
        if (!lockedStatus(bus_, item.path(), itemInterface))
            return SecretStatus::Ok;
    return SecretStatus::NotFound;
}

} // namespace tavren
