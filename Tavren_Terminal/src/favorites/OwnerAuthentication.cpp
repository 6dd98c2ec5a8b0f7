#include "favorites/OwnerAuthentication.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMap>
#include <QPointer>

#include <optional>

#include <unistd.h>

namespace tavren {

namespace {

constexpr const char* service = "org.freedesktop.PolicyKit1";
constexpr const char* path = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char* interface = "org.freedesktop.PolicyKit1.Authority";
constexpr quint32 allowUserInteraction = 1;
// The owner may take a while at the password prompt.
constexpr int replyTimeoutMs = 5 * 60 * 1000;
// The list of actions is asked for while the owner waits for the prompt.
constexpr int listTimeoutMs = 5000;

// polkit's subject: a kind and its details, (sa{sv}).
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PolkitSubject& subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PolkitSubject& subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// The first field of polkit's answer (bba{ss}): whether the action is authorised.
bool isAuthorized(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    if (result.currentType() != QDBusArgument::StructureType)
        return false;
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    return authorized;
}

// Whether polkit's list of actions (a(ssssssuuua{ss}), the identifier first) holds ours; nothing when
// the answer is not such a list.
std::optional<bool> listsOurAction(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QDBusArgument actions = reply.arguments().constFirst().value<QDBusArgument>();
    if (actions.currentType() != QDBusArgument::ArrayType)
        return std::nullopt;
    bool found = false;
    actions.beginArray();
    while (!actions.atEnd()) {
        QString id, description, message, vendor, vendorURL, icon;
        quint32 anyone = 0, inactive = 0, active = 0;
        QMap<QString, QString> annotations;
        actions.beginStructure();
        actions >> id >> description >> message >> vendor >> vendorURL >> icon >> anyone >> inactive >> active
            >> annotations;
        actions.endStructure();
        found = found || id == QLatin1String(OwnerAuthentication::actionID);
    }
    actions.endArray();
    return found;
}

} // namespace

} // namespace tavren

Q_DECLARE_METATYPE(tavren::PolkitSubject)

namespace tavren {

OwnerAuthentication::~OwnerAuthentication() = default;

OwnerAuthentication& OwnerAuthentication::standard()
{
    static PolkitOwnerAuthentication instance;
    return instance;
}

bool PolkitOwnerAuthentication::canEvaluate()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(service);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

QString PolkitOwnerAuthentication::missingSetup()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service),
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("EnumerateActions"));
    call << QString();
    // A polkit that cannot answer is not taken for a missing action: the check itself then says no.
    const std::optional<bool> listed
        = listsOurAction(QDBusConnection::systemBus().call(call, QDBus::Block, listTimeoutMs));
    return listed == false ? QString::fromUtf8(missingActionSentence) : QString();
}

void PolkitOwnerAuthentication::evaluate(
    const QString& reason, QObject* context, std::function<void(bool)> reply)
{
    static const int registered = [] {
        qDBusRegisterMetaType<PolkitSubject>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return 0;
    }();
    Q_UNUSED(registered);
    // The reason the owner reads is the action's message in our .policy file; polkit lets only privileged
    // callers replace it, so it is not sent.
    Q_UNUSED(reason);

    PolkitSubject subject { QStringLiteral("unix-process"),
        { { QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid())) },
            { QStringLiteral("start-time"), QVariant::fromValue(quint64(0)) },
            { QStringLiteral("uid"), QVariant::fromValue(qint32(::getuid())) } } };
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service),
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(subject) << QString::fromLatin1(actionID)
         << QVariant::fromValue(QMap<QString, QString>()) << allowUserInteraction << QString();

    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto* watcher
        = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, replyTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [watcher, guard, hasContext, reply = std::move(reply)] {
            watcher->deleteLater();
            if (hasContext && !guard)
                return;
            reply(isAuthorized(watcher->reply()));
        });
}

} // namespace tavren
