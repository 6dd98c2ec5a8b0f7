/*
 * Checks the record kept for a favourite: its JSON form, the defaults for absent keys, what makes
 * a decode fail, and which ports may be stored. It also pins the rules the record rests on, namely
 * the protocols' stored text and ports and the date format. minimal() gives the least object that
 * decodes and full() a record with its optional fields set; tables of cases vary these and print
 * the failing case's label or values.
 */
#include "FavoritesTestSupport.h"

#include "favorites/ConnectionProtocol.h"
#include "favorites/Favorite.h"
#include "favorites/InternetDateTime.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace tavren {
namespace {

using test::wholeSecond;

QJsonObject object(const char* json)
{
    // Text that does not parse gives an empty object. JSON text is used where a test depends on
    // key order or on how a large number is parsed.
    return QJsonDocument::fromJson(json).object();
}

// The smallest stored object that decodes, with `extra` keys merged in (a null value removes a key).
QJsonObject minimal(const QJsonObject& extra = {})
{
    QJsonObject base { { "id", "0F8FAD5B-D9CB-469F-A165-70867728950E" }, { "name", "Board" },
        { "host", "bbs.example.com" }, { "port", 23 }, { "createdAt", "2024-03-01T12:30:05Z" } };
    // insert replaces a value already there, so { "port", "23" } gives an object whose one flaw is
    // a port stored as text.
    for (auto each = extra.begin(); each != extra.end(); ++each)
        base.insert(each.key(), each.value());
    return base;
}

Favorite full()
{
    // The values need not make sense together, such as a shell path on an SSH board. They differ
    // from the defaults so that a field lost on the way shows up as an inequality.
    Favorite favorite = test::telnetBoard("Full Board", "Shell.Example.com", 2222);
    favorite.usesTLS = false;
    favorite.isTavren = true;
    favorite.connectionProtocol = ConnectionProtocol::ssh;
    favorite.sendDELForBackspace = true;
    favorite.keepAliveInterval = 30;
    favorite.username = "alice";
    favorite.shellPath = "/bin/zsh";
    favorite.shellArguments = QStringList { "-l", "-i" };
    favorite.workingDirectory = "/home/alice";
    return favorite;
}

TEST(FavoriteRecord, EncodesFourteenKeysAndRoundTrips)
{
    const Favorite favorite = full();
    const QJsonObject encoded = favorite.toJson();
    // Ten keys are written for any record and four more for the optionals, which are all set here.
    // A new field changes this count and the ten expected of the bare record below.
    EXPECT_EQ(encoded.size(), 14);
    const QString id = encoded.value("id").toString();
    // 32 hex digits and 4 hyphens. QUuid's own default text is in lower case with braces, 38
    // characters long, so the id needs its own formatting.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(QUuid::fromString(id), favorite.id);
    EXPECT_EQ(encoded.value("createdAt").toString(), "2024-03-01T12:30:05Z");
    EXPECT_EQ(encoded.value("connectionProtocol").toString(), "ssh");
    EXPECT_EQ(encoded.value("shellArguments").toArray(), QJsonArray({ "-l", "-i" }));
    EXPECT_EQ(Favorite::fromJson(encoded), favorite);
    Favorite edited = favorite;
    edited.workingDirectory.reset();
    EXPECT_NE(edited, favorite) << "equality covers every field, optionals too";
    // Equal records must hash alike, or a hashed container would not find a decoded copy.
    EXPECT_EQ(qHash(*Favorite::fromJson(encoded)), qHash(favorite));

    // Absent optionals are left out, never written as null, and read back absent.
    Favorite bare = test::telnetBoard("Bare", "bbs.example.com");
    const QJsonObject bareJson = bare.toJson();
    EXPECT_EQ(bareJson.size(), 10);
    for (const char* key : { "username", "shellPath", "shellArguments", "workingDirectory" })
        EXPECT_FALSE(bareJson.contains(key)) << key;
    EXPECT_EQ(Favorite::fromJson(bareJson), bare);

    // Whole seconds only: a fraction does not survive, so the record comes back unequal.
    bare.createdAt = wholeSecond().addMSecs(250);
    const std::optional<Favorite> truncated = Favorite::fromJson(bare.toJson());
    ASSERT_TRUE(truncated);
    // 12:30:05.250 is written as 12:30:05Z, so the 250 ms are gone after one round trip.
    EXPECT_EQ(truncated->createdAt, wholeSecond());
    EXPECT_NE(*truncated, bare);
}

TEST(FavoriteRecord, AbsentOrNullKeysTakeTheirDefaults)
{
    struct Case {
        const char* what;
        QJsonObject extra;
        ConnectionProtocol protocol;
        bool usesTLS;
    };
    // The TLS flag picks the protocol only where none is stated: usesTLS true alone gives
    // telnetTLS, but beside "ssh" it leaves the protocol at ssh and is itself still read as true.
    const Case cases[] = {
        { "neither key", {}, ConnectionProtocol::telnet, false },
        { "TLS without protocol", { { "usesTLS", true } }, ConnectionProtocol::telnetTLS, true },
        { "null protocol", { { "usesTLS", true }, { "connectionProtocol", QJsonValue::Null } },
            ConnectionProtocol::telnetTLS, true },
        { "null TLS", { { "usesTLS", QJsonValue::Null } }, ConnectionProtocol::telnet, false },
        { "stated protocol wins", { { "usesTLS", true }, { "connectionProtocol", "ssh" } },
            ConnectionProtocol::ssh, true },
    };
    for (const Case& c : cases) {
        const std::optional<Favorite> decoded = Favorite::fromJson(minimal(c.extra));
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoded->connectionProtocol, c.protocol) << c.what;
        EXPECT_EQ(decoded->usesTLS, c.usesTLS) << c.what;
        EXPECT_FALSE(decoded->isTavren);
        EXPECT_EQ(decoded->keepAliveInterval, 0);
        EXPECT_FALSE(decoded->username);
    }
    // A null counts as absent for keys that have a default or are optional. A required key has
    // nothing to fall back on, so a null port fails in the next test.
    const std::optional<Favorite> nulls = Favorite::fromJson(minimal({ { "username", QJsonValue::Null },
        { "shellArguments", QJsonValue::Null }, { "keepAliveInterval", QJsonValue::Null } }));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->username);
    EXPECT_FALSE(nulls->shellArguments);

    // Keys in any order, unknown keys ignored.
    const std::optional<Favorite> reordered = Favorite::fromJson(
        object(R"({"createdAt":"2024-03-01T12:30:05Z","port":23,"future":[1],"host":"h","name":"n",)"
               R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"));
    ASSERT_TRUE(reordered);
    EXPECT_EQ(reordered->host, "h");
}

TEST(FavoriteRecord, AWrongTypeOrAMissingRequiredKeyFailsTheDecode)
{
    struct Case {
        const char* what;
        QJsonObject extra;
        const char* removed = nullptr;
    };
    // A value of the wrong type is refused, not converted: 1 is no boolean and "23" no port. Text
    // must match exactly as well. QUuid::fromString would accept the id in braces, so the decoder
    // has to check the form itself, and 30 February is refused although its digits are well
    // formed.
    const Case cases[] = {
        { "no id", {}, "id" },
        { "no name", {}, "name" },
        { "no host", {}, "host" },
        { "no port", {}, "port" },
        { "no createdAt", {}, "createdAt" },
        { "null port", { { "port", QJsonValue::Null } } },
        { "port as text", { { "port", "23" } } },
        { "port with a fraction", { { "port", 23.5 } } },
        { "id not a UUID", { { "id", "board-1" } } },
        { "id in braces", { { "id", "{0F8FAD5B-D9CB-469F-A165-70867728950E}" } } },
        { "TLS as text", { { "usesTLS", "true" } } },
        { "Tavren as a number", { { "isTavren", 1 } } },
        { "protocol of a newer build", { { "connectionProtocol", "rlogin" } } },
        { "protocol in another case", { { "connectionProtocol", "Telnet" } } },
        { "keep-alive as text", { { "keepAliveInterval", "30" } } },
        { "user name as a number", { { "username", 7 } } },
        { "arguments not all text", { { "shellArguments", QJsonArray { "-l", 2 } } } },
        { "arguments as text", { { "shellArguments", "-l" } } },
        { "date with a fraction", { { "createdAt", "2024-03-01T12:30:05.5Z" } } },
        { "date without a zone", { { "createdAt", "2024-03-01T12:30:05" } } },
        { "impossible date", { { "createdAt", "2024-02-30T12:30:05Z" } } },
        { "date as a number", { { "createdAt", 1709296205 } } },
    };
    for (const Case& c : cases) {
        // A missing key is made by removing it here, since a null passed through minimal() stays
        // in the object as a null.
        QJsonObject json = minimal(c.extra);
        if (c.removed)
            json.remove(c.removed);
        QString error;
        EXPECT_FALSE(Favorite::fromJson(json, &error)) << c.what;
        // The reason matters as much as the refusal: the store drops a record that fails to decode
        // and logs why.
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(FavoriteRecord, IntegersAndOffsetsAreReadExactly)
{
    // Beyond the 53 bits a double holds exactly.
    const std::optional<Favorite> big = Favorite::fromJson(object(
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"n","host":"h","port":9007199254740993,)"
        R"("createdAt":"2024-03-01T13:30:05+01:00"})"));
    // The port is 2^53 + 1. Read through a double it would come back as 9007199254740992, so the
    // decoder and the encoder must both keep it as an integer. The date, 13:30:05 at +01:00, is
    // the same instant as 12:30:05 UTC.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->port, 9007199254740993LL);
    EXPECT_EQ(big->createdAt, wholeSecond());
    // Decoding does not check the port's range; that is a separate question put to the finished
    // record.
    EXPECT_FALSE(big->hasConnectablePort());
    EXPECT_EQ(Favorite::fromJson(big->toJson())->port, 9007199254740993LL);
}

TEST(FavoriteRecord, PortsOutsideTheTcpRangeCannotBeStored)
{
    struct Case {
        ConnectionProtocol protocol;
        qint64 port;
        bool storable;
    };
    // 65536 + 22 is 65558, which cut to 16 bits would pass for port 22, so the check must be made
    // on the 64-bit value. A local shell has no port to connect to and is stored with 0, which the
    // network protocols may not use.
    const Case cases[] = {
        { ConnectionProtocol::telnet, 1, true },
        { ConnectionProtocol::telnet, 65535, true },
        { ConnectionProtocol::telnet, 0, false },
        { ConnectionProtocol::telnet, 65536, false },
        { ConnectionProtocol::ssh, 65536 + 22, false },
        { ConnectionProtocol::telnetTLS, -1, false },
        { ConnectionProtocol::localShell, 0, true },
        { ConnectionProtocol::localShell, -1, false },
    };
    for (const Case& c : cases) {
        Favorite favorite = test::telnetBoard("b", "h", c.port);
        favorite.connectionProtocol = c.protocol;
        EXPECT_EQ(favorite.hasStorablePort(), c.storable)
            << rawValue(c.protocol).toStdString() << " " << c.port;
    }
}

TEST(ConnectionProtocolRules, CasesLabelsAndDefaultPorts)
{
    struct Case {
        ConnectionProtocol protocol;
        const char* raw;
        const char* label;
        qint64 port;
    };
    // The rows stand in the order of allConnectionProtocols(), because they are compared by index.
    // A new protocol needs a row here in the same place.
    const Case cases[] = {
        { ConnectionProtocol::telnet, "telnet", "Telnet", 23 },
        { ConnectionProtocol::telnetTLS, "telnetTLS", "TelnetS", 2301 },
        { ConnectionProtocol::ssh, "ssh", "SSH", 22 },
        { ConnectionProtocol::localShell, "localShell", "Local Shell", 0 },
    };
    // Fatal on a mismatch, so that the loop does not index past the end of a shorter list.
    ASSERT_EQ(allConnectionProtocols().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allConnectionProtocols()[i], c.protocol);
        // The raw text is what saved favourites contain, so changing it would make existing
        // records fail to decode. The label is for display and is not read back.
        EXPECT_EQ(rawValue(c.protocol), c.raw);
        EXPECT_EQ(connectionProtocolFromRawValue(c.raw), c.protocol);
        EXPECT_EQ(displayName(c.protocol), c.label);
        EXPECT_EQ(defaultPort(c.protocol), c.port);
    }
}

TEST(ConnectionProtocolRules, SwitchingKeepsThePortFamily)
{
    using P = ConnectionProtocol;
    struct Case {
        qint64 port;
        P to;
        std::optional<qint64> expected;
    };
    // The known ports form two families, 23/992/22 and 2300/2301/2304, each in the order telnet,
    // telnetTLS, ssh. Switching stays in the family, so 23 goes to 992 for TLS although the
    // protocol's own default is 2301. A port outside both, such as 2222, or a switch to a local
    // shell gives no suggestion.
    const Case cases[] = {
        { 23, P::telnetTLS, 992 },
        { 992, P::ssh, 22 },
        { 22, P::telnet, 23 },
        { 2300, P::telnetTLS, 2301 },
        { 2301, P::ssh, 2304 },
        { 2304, P::telnet, 2300 },
        { 2222, P::ssh, std::nullopt },
        { 2222, P::telnet, std::nullopt },
        { 23, P::localShell, std::nullopt },
        { 0, P::ssh, std::nullopt },
        { 23, P::telnet, 23 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultPort(c.port, c.to), c.expected) << c.port << " to " << rawValue(c.to).toStdString();
}

TEST(InternetDateTimeText, WritesUtcWithWholeSeconds)
{
    // 14:30:05.999 at two hours east is 12:30:05 UTC. The fraction is cut off, since rounding
    // would give 12:30:06.
    const QDateTime local(QDate(2024, 3, 1), QTime(14, 30, 5, 999), QTimeZone(2 * 3600));
    EXPECT_EQ(InternetDateTime::format(local), "2024-03-01T12:30:05Z");
    // The reader takes one strict form: a capital T and Z, two-digit fields, and hours and offsets
    // below 24. Each text here breaks one of these, apart from the empty one, which has nothing to
    // read.
    for (const char* bad : { "2024-03-01 12:30:05Z", "2024-3-01T12:30:05Z", "2024-03-01T24:00:00Z",
             "2024-03-01T12:30:05+24:00", "2024-03-01T12:30:05z", "" })
        EXPECT_FALSE(InternetDateTime::parse(bad)) << bad;
}

} // namespace
} // namespace tavren
