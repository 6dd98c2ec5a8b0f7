/*
 * Finds out whether the default collection holds an unlocked item with the given attributes, by
 * asking the Secret Service for the collection's path, its lock state, the matching items and then
 * each item's lock state until one is unlocked. find makes these calls blocking, one after
 * another; findLater makes the same calls through a PendingSearch, where each reply triggers the
 * next. Both read replies through answerOf, lockedStatusOf and collectionOf, so a given reply
 * leads to the same status either way. Any step that fails before the items are checked ends the
 * search with its status.
 */
#include "platform/SecretServicePresence.h"

#include "TavrenANSI/Log.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

#include <memory>
#include <optional>
#include <variant>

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
    // Empty exactly when the reply is a normal one with at least one argument, so code that has
    // checked it may take the first argument directly.
    std::optional<SecretStatus> failure;
};

// As libsecret sorts errors: the bus's own (no service, no reply) and those it does not know leave the
// keyring unavailable; a locked object too; the Secret Service's other errors are failures of its own.
SecretStatus statusOfError(const QDBusMessage& error)
{
    const QString name = error.errorName();
    // For example, "org.freedesktop.Secret.Error.NoSuchObject" gives Failed, while
    // "org.freedesktop.DBus.Error.ServiceUnknown" lacks the prefix and gives Unavailable.
    if (name.startsWith("org.freedesktop.Secret.Error."_L1)
        && name != "org.freedesktop.Secret.Error.IsLocked"_L1)
        return SecretStatus::Failed;
    return SecretStatus::Unavailable;
}

QDBusMessage methodCall(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    return message;
}

Answer answerOf(const QDBusMessage& reply, const QString& method)
{
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return { reply, std::nullopt };
    Log::debug([&] {
        return "[SecretStore] " + method.toStdString() + " failed: " + reply.errorName().toStdString() + " "
            + reply.errorMessage().toStdString();
    });
    // A normal reply without arguments also ends here and counts as Failed, since every call made
    // here expects a value back.
    return { reply,
        reply.type() == QDBusMessage::ErrorMessage ? statusOfError(reply) : SecretStatus::Failed };
}

Answer call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments)
{
    // Blocks the calling thread until the reply arrives or the bus's default timeout turns into an
    // error reply.
    return answerOf(bus.call(methodCall(path, interface, method, arguments)), method);
}

QDBusMessage lockedQuery(const QString& path, const QString& interface)
{
    // Get takes the interface that owns the property as its first argument, and answers with the
    // value wrapped in a variant, which lockedStatusOf unwraps.
    return methodCall(path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, { interface, u"Locked"_s });
}

// Nothing when the answer says unlocked; the status to give otherwise.  A reply that is not a boolean counts
// as locked.
std::optional<SecretStatus> lockedStatusOf(const Answer& answer)
{
    if (answer.failure)
        return answer.failure;
    const QVariant value = answer.reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool || value.toBool())
        return SecretStatus::Unavailable;
    return std::nullopt;
}

// The default collection's path from ReadAlias's answer, or the status to give.
std::variant<QString, SecretStatus> collectionOf(const Answer& alias)
{
    if (alias.failure)
        return *alias.failure;
    // A first argument of another type converts to an empty path and so gives Unavailable below.
    const QString collection = alias.reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // "/" is the service's way of saying there is no such collection.
    if (collection.isEmpty() || collection == "/"_L1)
        return SecretStatus::Unavailable;
    return collection;
}

// One question after another without waiting: each reply's handler sends the next call.
class PendingSearch : public std::enable_shared_from_this<PendingSearch> {
public:
    // Must be owned by a shared_ptr before start() is called, since send uses shared_from_this().
    PendingSearch(QDBusConnection bus, QMap<QString, QString> attributes, QObject* context,
        std::function<void(SecretStatus)> done)
        : bus_(std::move(bus))
        , attributes_(std::move(attributes))
        , context_(context)
        , done_(std::move(done))
    {
    }

    void start()
    {
        send(methodCall(servicePath, serviceInterface, u"ReadAlias"_s, { u"default"_s }),
            [](PendingSearch& search, const Answer& alias) { search.collectionFound(collectionOf(alias)); });
    }

private:
    using Next = void (*)(PendingSearch&, const Answer&);

    // The handler is a plain function pointer, so it can capture nothing and gets the search
    // passed in.
    void send(const QDBusMessage& message, Next next)
    {
        if (!context_)
            return;
        // The watcher is a child of the context: when the context goes, the watcher, its
        // connection and the search held by it go too, and done is never called. A QObject child
        // must be made in its parent's thread, so this has to run on the context's thread.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), context_);
        const QString method = message.member();
        // This captured pointer is what keeps the search alive between calls. When a handler sends
        // nothing further, the last reference goes with the watcher and the search is destroyed.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_,
            [self = shared_from_this(), watcher, method, next] {
                // Deferred deletion, so the watcher can still give its reply on the next line.
                watcher->deleteLater();
                next(*self, answerOf(watcher->reply(), method));
            });
    }

    void collectionFound(const std::variant<QString, SecretStatus>& collection)
    {
        if (const auto* status = std::get_if<SecretStatus>(&collection))
            return finish(*status);
        collection_ = std::get<QString>(collection);
        send(lockedQuery(collection_, collectionInterface), [](PendingSearch& search, const Answer& locked) {
            if (const std::optional<SecretStatus> status = lockedStatusOf(locked))
                return search.finish(*status);
            search.search();
        });
    }

    void search()
    {
        send(methodCall(
                 collection_, collectionInterface, u"SearchItems"_s, { QVariant::fromValue(attributes_) }),
            [](PendingSearch& search, const Answer& found) {
                if (found.failure)
                    return search.finish(*found.failure);
                search.items_ = qdbus_cast<QList<QDBusObjectPath>>(found.reply.arguments().constFirst());
                search.nextItem();
            });
    }

    // An item may be locked on its own in a collection that is not.
    void nextItem()
    {
        // Also reached when items matched but none proved unlocked, so a locked match reads as
        // NotFound, as in find.
        if (items_.isEmpty())
            return finish(SecretStatus::NotFound);
        // Taking the item off the list is what ends the chain. With two matches, the first locked
        // and the second not, nextItem runs twice and finishes with Ok.
        const QString item = items_.takeFirst().path();
        send(lockedQuery(item, itemInterface), [](PendingSearch& search, const Answer& locked) {
            // Any status passes over the item, whether it is locked or its query failed; one bad
            // item does not end the search.
            if (!lockedStatusOf(locked))
                return search.finish(SecretStatus::Ok);
            search.nextItem();
        });
    }

    void finish(SecretStatus status)
    {
        // The callback is moved out before it is called, so it runs at most once and what it
        // captured is freed after the call.
        if (context_ && done_)
            std::exchange(done_, nullptr)(status);
    }

    QDBusConnection bus_;
    QMap<QString, QString> attributes_;
    QPointer<QObject> context_;
    std::function<void(SecretStatus)> done_;
    QString collection_;
    QList<QDBusObjectPath> items_;
};

std::optional<SecretStatus> lockedStatus(
    const QDBusConnection& bus, const QString& path, const QString& interface)
{
    return lockedStatusOf(answerOf(bus.call(lockedQuery(path, interface)), u"Get"_s));
}

} // namespace

SecretServicePresence::SecretServicePresence(QDBusConnection bus)
    : bus_(std::move(bus))
{
    // QtDBus can only marshal a map type that has been registered, and SearchItems takes its
    // attributes as one. Done here so that it precedes any call to find or findLater.
    qDBusRegisterMetaType<AttributeMap>();
}

SecretStatus SecretServicePresence::find(const AttributeMap& attributes) const
{
    if (!bus_.isConnected())
        return SecretStatus::Unavailable;
    const std::variant<QString, SecretStatus> collection
        = collectionOf(call(bus_, servicePath, serviceInterface, u"ReadAlias"_s, { u"default"_s }));
    if (const auto* status = std::get_if<SecretStatus>(&collection))
        return *status;
    const QString path = std::get<QString>(collection);
    // Asked before the search, because locked items are passed over below and a locked collection
    // could otherwise end as NotFound instead of Unavailable.
    if (const std::optional<SecretStatus> locked = lockedStatus(bus_, path, collectionInterface))
        return *locked;
    const Answer found
        = call(bus_, path, collectionInterface, u"SearchItems"_s, { QVariant::fromValue(attributes) });
    if (found.failure)
        return *found.failure;
    const auto items = qdbus_cast<QList<QDBusObjectPath>>(found.reply.arguments().constFirst());
    // An item may be locked on its own in a collection that is not.
    for (const QDBusObjectPath& item : items)
        if (!lockedStatus(bus_, item.path(), itemInterface))
            return SecretStatus::Ok;
    return SecretStatus::NotFound;
}

void SecretServicePresence::findLater(
    const AttributeMap& attributes, QObject* context, std::function<void(SecretStatus)> done) const
{
    if (!bus_.isConnected()) {
        // Queued even though the answer is known, so that done never runs inside this call, and is
        // dropped if the context is deleted first.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(SecretStatus::Unavailable); }, Qt::QueuedConnection);
        return;
    }
    // The temporary pointer ends with this statement; from then on the first call's reply handler
    // owns the search.
    std::make_shared<PendingSearch>(bus_, attributes, context, std::move(done))->start();
}

} // namespace tavren
