// The owner check as polkit receives it: the call's form, this process as its subject, our own action and the
// answer read back, against a stand-in for polkit's authority on a private bus that plays the system bus.
#include "favorites/OwnerAuthentication.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tavren {
namespace {

// One entry of polkit's EnumerateActions answer, (ssssssuuua{ss}); only the identifier matters here.
struct ActionDescription {
    QString id;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ActionDescription& action)
{
    argument.beginStructure();
    argument << action.id << QStringLiteral("description") << QStringLiteral("message")
             << QStringLiteral("vendor") << QString() << QString() << quint32(2) << quint32(2) << quint32(2)
             << QMap<QString, QString>();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ActionDescription&)
{
    return argument; // never read back by the test
}

} // namespace
} // namespace tavren

Q_DECLARE_METATYPE(tavren::ActionDescription)

namespace tavren {
namespace {

// Answers CheckAuthorization as polkit would, with a verdict the test chooses, and keeps every call.
class FakeAuthority final : public QDBusVirtualObject {
public:
    enum class Verdict { allow, deny, error };

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("EnumerateActions")) {
            QList<ActionDescription> list { { QStringLiteral("org.freedesktop.login1.reboot") } };
            if (actionInstalled)
                list.append({ QString::fromLatin1(OwnerAuthentication::actionID) });
            QDBusMessage reply = message.createReply();
            reply << QVariant::fromValue(list);
            connection.send(reply);
            return true;
        }
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        calls.append(message);
        if (verdict == Verdict::error) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"), QStringLiteral("no such action")));
            return true;
        }
        QDBusArgument result;
        result.beginStructure();
        result << (verdict == Verdict::allow) << false << QMap<QString, QString>();
        result.endStructure();
        QDBusMessage reply = message.createReply();
        reply << QVariant::fromValue(result);
        connection.send(reply);
        return true;
    }

    Verdict verdict = Verdict::allow;
    bool actionInstalled = true;
    QList<QDBusMessage> calls;
};

// A thread that is stopped and waited for when it goes.
struct StoppedOnExit : QThread {
    ~StoppedOnExit() override
    {
        quit();
        wait();
    }
};

std::optional<bool> ask(OwnerAuthentication& owner)
{
    std::optional<bool> answer;
    owner.evaluate(QString::fromLatin1(OwnerAuthentication::revealReason), nullptr,
        [&](bool allowed) { answer = allowed; });
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 10000)
        tavren::testing_wait::processEventsOrSleep(50);
    return answer;
}

TEST(OwnerAuthentication, AsksPolkitForOurActionOnBehalfOfThisProcess)
{
    PolkitOwnerAuthentication owner;
    ASSERT_TRUE(QDBusConnection::systemBus().isConnected()) << "no private bus";
    EXPECT_FALSE(owner.canEvaluate()); // nobody answers for polkit yet
    EXPECT_EQ(owner.missingSetup(), QString()) << "no answer is not a missing action";
    qDBusRegisterMetaType<ActionDescription>();
    qDBusRegisterMetaType<QList<ActionDescription>>();

    QDBusConnection service = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")), QStringLiteral("fake-polkit"));
    FakeAuthority authority;
    // polkit answers from a process of its own: the list of actions is asked for with a blocking call.
    StoppedOnExit authorityThread;
    authority.moveToThread(&authorityThread);
    authorityThread.start();
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &authority));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    EXPECT_TRUE(owner.canEvaluate());
    EXPECT_EQ(owner.missingSetup(), QString());
    authority.actionInstalled = false;
    EXPECT_EQ(owner.missingSetup(), QString::fromUtf8(PolkitOwnerAuthentication::missingActionSentence));
    authority.actionInstalled = true;

    EXPECT_EQ(ask(owner), true);
    ASSERT_EQ(authority.calls.size(), 1);
    const QDBusMessage& call = authority.calls[0];
    EXPECT_EQ(call.interface(), "org.freedesktop.PolicyKit1.Authority");
    EXPECT_EQ(call.signature(), "(sa{sv})sa{ss}us");
    ASSERT_EQ(call.arguments().size(), 5);
    const QDBusArgument subject = call.arguments()[0].value<QDBusArgument>();
    QString kind;
    QVariantMap details;
    subject.beginStructure();
    subject >> kind >> details;
    subject.endStructure();
    EXPECT_EQ(kind, "unix-process");
    EXPECT_EQ(details.value("pid").toUInt(), quint32(::getpid()));
    EXPECT_EQ(call.arguments()[1].toString(), OwnerAuthentication::actionID);
    EXPECT_EQ(call.arguments()[3].toUInt(), 1u); // the owner may be asked

    authority.verdict = FakeAuthority::Verdict::deny;
    EXPECT_EQ(ask(owner), false);
    authority.verdict = FakeAuthority::Verdict::error;
    EXPECT_EQ(ask(owner), false);

    service.unregisterService(QStringLiteral("org.freedesktop.PolicyKit1"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-polkit"));
}

} // namespace
} // namespace tavren
