// The registration session without a network: the marker search over exact chunks, the events' effects on
// the published state, the policy decode, the connection's end, and the generated passwords.

#include "register/RegisterSession.h"

#include "TavrenANSI/Log.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Four bytes: the letters T, V and P and then a byte of value 1. What comes before them is plain
// text, and what follows is read as packets.
const QByteArray marker("TVP\x01", 4);

// Wraps JSON as the board would put it on the wire. Type 1 is the one whose payload the session
// reads as an event, as the policy frames below rely on.
QByteArray frame(const QByteArray& json, std::uint8_t type = 1)
{
    return *PacketClient::encodeFrame(PacketClient::PacketType(type), json);
}

// The session is made on first use. A test that loops over cases calls `session_.reset()`, and the
// next `session()` then starts from a clean state on the same clock.
class RegisterSessionTest : public testing::Test {
protected:
    // Making the session opens no connection. The tests feed its handlers directly, so the address
    // and port matter only to a test that calls `connect()`.
    RegisterSession& session()
    {
        if (!session_)
            session_ = std::make_unique<RegisterSession>(
                RegisterBoard { u"Night Owl"_s, u"127.0.0.1"_s, 2323, false }, &clock_);
        return *session_;
    }

    // In packet mode as if the board had sent the marker; what the session sends goes nowhere.
    RegisterSession& connected()
    {
        // Text before the marker is skipped. No policy follows it here, so a test that needs one
        // sends it as an event.
        session().handlePreMagicData("Welcome\r\n" + marker);
        EXPECT_TRUE(session().isConnected());
        return session();
    }

    // Skips the framing and hands over the payload as if it had already been unpacked, so that
    // broken JSON can be tested too.
    void event(const QByteArray& json) { session().handlePacket(PacketClient::PacketType::json, json); }

    // Declared before the session, which keeps a pointer to it, so that the clock is destroyed
    // last.
    ManualScheduler clock_;
    std::unique_ptr<RegisterSession> session_;
};

// The stream is cut in two at each possible place: in the text, inside the marker and inside the
// policy frame behind it. The end result has to be the same every time.
TEST_F(RegisterSessionTest, TheMarkerIsFoundWhereverTheChunksSplitIt)
{
    const QByteArray stream
        = "\x1b[1mNight Owl\x1b[0m\r\n" + marker + frame(R"({"type":"policy","allowNewUsers":true})");
    const qsizetype markerAt = stream.indexOf(marker);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        session_.reset();
        session().handlePreMagicData(stream.first(cut));
        // The text before the marker is 19 bytes long, so the marker ends after byte 23. Cuts from
        // 23 on connect with the first chunk, and earlier ones only with the second.
        EXPECT_EQ(session().isConnected(), cut >= markerAt + marker.size());
        // The rest goes in through the same handler even if the session is connected by now, so
        // bytes behind the marker still have to reach the packet decoder.
        session().handlePreMagicData(stream.sliced(cut));
        EXPECT_TRUE(session().isConnected());
        ASSERT_TRUE(session().policy());
        EXPECT_TRUE(session().policy()->allowNewUsers);
    }
}

// The first three marker bytes arrive alone, and each has to be kept until the fourth completes
// the match, however much text went before.
TEST_F(RegisterSessionTest, AMarkerSpreadOverSingleBytesAfterLongTextIsFound)
{
    session().handlePreMagicData(QByteArray(100000, 'x'));
    for (char c : marker)
        session().handlePreMagicData(QByteArray(1, c));
    EXPECT_TRUE(session().isConnected());
    EXPECT_TRUE(session().packetClient());
}

// A listener that reacts to the first change with `isConnected()` true may look at the policy
// straight away. It must be there by then if it came in the same chunk as the marker.
TEST_F(RegisterSessionTest, APolicyThatTravelsWithTheMarkerIsInPlaceWhenTheSessionCountsAsConnected)
{
    std::vector<bool> policyWhenConnected;
    QObject::connect(&session(), &RegisterSession::changed, [&] {
        // Only changes seen while connected are noted. What counts is that a policy exists, not
        // that it allows new users, which this one does not.
        if (session().isConnected())
            policyWhenConnected.push_back(session().policy().has_value());
    });
    session().handlePreMagicData("TV");
    session().handlePreMagicData("P\x01" + frame(R"({"type":"policy","allowNewUsers":false})"));
    ASSERT_FALSE(policyWhenConnected.empty());
    // Only the first entry matters, as later changes could have the policy even if the session had
    // announced the connection too early.
    EXPECT_TRUE(policyWhenConnected.front());
}

// Each event should touch its own part of the state and leave the rest alone, so all three values
// are compared in every row, along with the connection, which stays up.
TEST_F(RegisterSessionTest, EventsChangeThePublishedState)
{
    using Availability = RegisterSession::Availability;
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<Availability> availability;
        std::optional<QString> registered;
        std::optional<QString> deleted;
    };
    // A check result always yields an answer, with an empty name and false for what is missing or
    // of the wrong type. A registration without a usable name publishes nothing, whereas such a
    // deletion publishes an empty name.
    const Case cases[] = {
        { "check, all members", R"({"type":"checkResult","username":"bob","available":true,"reason":"ok"})",
            Availability { "bob", true, "ok" }, {}, {} },
        { "check, no members", R"({"type":"checkResult"})", Availability { "", false, std::nullopt }, {},
            {} },
        { "check, wrong types", R"({"type":"checkResult","username":5,"available":"yes","reason":false})",
            Availability { "", false, std::nullopt }, {}, {} },
        { "registered", R"({"type":"registered","username":"bob"})", {}, "bob", {} },
        { "registered without a name", R"({"type":"registered"})", {}, {}, {} },
        { "registered, name not text", R"({"type":"registered","username":1})", {}, {}, {} },
        { "deleted", R"({"type":"accountDeleted","username":"BOB"})", {}, {}, "BOB" },
        { "deleted without a name", R"({"type":"accountDeleted"})", {}, {}, "" },
        { "deleted, name not text", R"({"type":"accountDeleted","username":[]})", {}, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_.reset();
        connected();
        event(c.json);
        EXPECT_EQ(session().availability(), c.availability);
        EXPECT_EQ(session().registeredUsername(), c.registered);
        EXPECT_EQ(session().deletedUsername(), c.deleted);
        EXPECT_TRUE(session().isConnected());
    }
}

// Three requests can be under way at once, each with its own flag. An answer ends only its own
// request. An error ends them all, here one that does not name the request it is for.
TEST_F(RegisterSessionTest, AnswersLowerTheirFlagsAndAnErrorLowersThemAll)
{
    RegisterSession& s = connected();
    s.checkUsername(u"bob"_s);
    s.registerAccount(u"bob"_s, u"pw"_s, std::nullopt, std::nullopt, std::nullopt, u"en"_s);
    s.deleteAccount(u"bob"_s, u"pw"_s);
    EXPECT_TRUE(s.isChecking() && s.isRegistering() && s.isDeleting());
    event(R"({"type":"checkResult","username":"bob","available":true})");
    EXPECT_FALSE(s.isChecking());
    EXPECT_TRUE(s.isRegistering() && s.isDeleting());
    // Raises the check's flag again, so that the error below finds all three raised.
    s.checkUsername(u"bob"_s);
    event(R"({"type":"error","message":"Busy"})");
    EXPECT_FALSE(s.isChecking() || s.isRegistering() || s.isDeleting());
    EXPECT_EQ(s.lastError(), u"Busy"_s);
    // A check keeps the last error and answer until its own answer replaces them; the other requests clear
    // the error.
    s.checkUsername(u"carol"_s);
    EXPECT_EQ(s.lastError(), u"Busy"_s);
    // Still the answer for "bob", though "carol" is being checked. The form compares names, so it
    // does not show this answer for the new one.
    EXPECT_EQ(s.availability()->username, u"bob"_s);
    s.deleteAccount(u"bob"_s, u"pw"_s);
    EXPECT_EQ(s.lastError(), std::nullopt);
}

// A board that does not know the deletion command gets a sentence of its own, but only if the
// error says it is for `deleteAccount`. The same message for another request, or for none, is
// passed on as it came.
TEST_F(RegisterSessionTest, ErrorMessagesAndTheBoardTooOldSentence)
{
    struct Case {
        const char* json;
        QString lastError;
    };
    const QString tooOld = QString::fromLatin1(RegisterSession::deletionUnsupportedText);
    // A missing message or one that is not text becomes "Unknown server error", and naming
    // `deleteAccount` does not alter that.
    const Case cases[] = {
        { R"({"type":"error","message":"Unknown command: deleteAccount","for":"deleteAccount"})", tooOld },
        { R"({"type":"error","message":"Unknown command","for":"deleteAccount"})", tooOld },
        { R"({"type":"error","message":"Unknown command: deleteAccount","for":"register"})",
            u"Unknown command: deleteAccount"_s },
        { R"({"type":"error","message":"Unknown command: deleteAccount"})",
            u"Unknown command: deleteAccount"_s },
        { R"({"type":"error","message":"Wrong password.","for":"deleteAccount"})", u"Wrong password."_s },
        { R"({"type":"error","for":"deleteAccount"})", u"Unknown server error"_s },
        { R"({"type":"error","message":42})", u"Unknown server error"_s },
        { R"({"type":"error"})", u"Unknown server error"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        session_.reset();
        connected();
        event(c.json);
        EXPECT_EQ(session().lastError(), c.lastError);
    }
}

// The policy and the running check are set up first, so that there is something a wrongly accepted
// packet could change.
TEST_F(RegisterSessionTest, UnreadablePacketsChangeNothing)
{
    RegisterSession& s = connected();
    event(R"({"type":"policy","allowNewUsers":true,"bbsName":"Owl"})");
    s.checkUsername(u"bob"_s);
    int changes = 0;
    // Connected after the setup, so that only signals caused by the packets below are counted.
    QObject::connect(&s, &RegisterSession::changed, [&] { ++changes; });
    // The payload would be a valid error event, so only its binary type can be the reason it is
    // ignored.
    s.handlePacket(PacketClient::PacketType::binary, R"({"type":"error","message":"x"})");
    // In turn: broken JSON, two documents that are not objects, an object without members, one
    // without a type, one whose type is a number, and a type the session does not know.
    for (const QByteArray& json : { QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("\"error\""),
             QByteArray("{}"), QByteArray(R"({"message":"x"})"), QByteArray(R"({"type":7,"message":"x"})"),
             QByteArray(R"({"type":"news","text":"x"})") })
        event(json);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(s.isChecking());
    EXPECT_EQ(s.lastError(), std::nullopt);
    EXPECT_EQ(s.policy()->bbsName, u"Owl"_s);
}

// The type name comes from the board. Written out raw, its line break would start a new line in
// the log and its escape sequence would act on a terminal showing it.
TEST_F(RegisterSessionTest, AnUnhandledTypeIsLoggedWithItsControlCharactersEscaped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"client.log"_s);
    Log::setLogFilePath(path.toStdString());
    Log::setDebugLogging(true);
    connected();
    // `toJson()` writes the control characters as JSON escapes, and the session's decoding turns
    // them back into real ones before they are logged.
    event(QJsonDocument(QJsonObject { { "type", u"motd\x1b[2J\r\nFAKE\\"_s } }).toJson());
    // Logging is switched off and the path taken back before the file is read, so later tests do
    // not write into this directory.
    Log::setDebugLogging(false);
    Log::setLogFilePath(std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // Control characters appear as \x and two hex digits, and a backslash is doubled, so text that
    // merely looks like an escape can be told from a real one.
    EXPECT_TRUE(log.contains(R"([RegisterSession] unhandled packet: motd\x1B[2J\x0D\x0AFAKE\\)"))
        << log.toStdString();
    EXPECT_FALSE(log.contains('\x1b'));
}

// The second policy is not ignored as unreadable: it removes the first. The form then has no
// policy, and without one it does not allow "Create".
TEST_F(RegisterSessionTest, APolicyWithoutABooleanAllowNewUsersClearsTheEarlierOne)
{
    connected();
    event(R"({"type":"policy","allowNewUsers":true})");
    ASSERT_TRUE(session().policy());
    event(R"({"type":"policy","allowNewUsers":"yes","bbsName":"Owl"})");
    EXPECT_EQ(session().policy(), std::nullopt);
}

// Uses `session()` rather than `connected()`, so no marker has been seen and there is no packet
// client to send with. A flag raised here would wait for an answer that cannot come.
TEST_F(RegisterSessionTest, RequestsWhileDisconnectedChangeNothing)
{
    RegisterSession& s = session();
    int changes = 0;
    QObject::connect(&s, &RegisterSession::changed, [&] { ++changes; });
    s.checkUsername(u"bob"_s);
    s.registerAccount(u"bob"_s, u"pw"_s, u"a@b.c"_s, std::nullopt, std::nullopt, u"en"_s);
    s.deleteAccount(u"bob"_s, u"pw"_s);
    EXPECT_FALSE(s.isChecking() || s.isRegistering() || s.isDeleting());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(s.packetClient(), nullptr);
}

// A loss is reported only when nothing explains it. A finished registration or deletion makes it
// the expected end, and an error already published is more precise than "Connection lost."
TEST_F(RegisterSessionTest, TheEndOfTheConnection)
{
    struct Case {
        const char* name;
        QByteArray eventBefore;
        std::optional<QString> errorBefore;
        std::optional<QString> errorAfter;
    };
    // The deletion row sends no name on purpose: the published name is then empty but present, and
    // that is enough to count as done.
    const Case cases[] = {
        { "plain loss", {}, std::nullopt, u"Connection lost."_s },
        { "after registering", R"({"type":"registered","username":"bob"})", std::nullopt, std::nullopt },
        { "after deleting", R"({"type":"accountDeleted"})", std::nullopt, std::nullopt },
        { "an earlier error stays", {}, u"Could not connect to the BBS."_s,
            u"Could not connect to the BBS."_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_.reset();
        connected();
        if (!c.eventBefore.isEmpty())
            event(c.eventBefore);
        // The text itself is not fed in. `handleConnectionFailed()` publishes exactly this
        // sentence, which must then survive the loss.
        if (c.errorBefore)
            session().handleConnectionFailed();
        session().handleConnectionLost();
        EXPECT_FALSE(session().isConnected());
        EXPECT_EQ(session().connectionError(), c.errorAfter);
    }
    // A failure overwrites whatever was there and leaves the connected flag alone.
    session_.reset();
    connected();
    // Publishes "Connection lost." first, so that the failure below has a text to replace.
    session().handleConnectionLost();
    session().handleConnectionFailed();
    EXPECT_EQ(session().connectionError(), u"Could not connect to the BBS."_s);
}

TEST_F(RegisterSessionTest, APortOutsideTheRangeOpensNothingAndFailsFromTheEventLoop)
{
    // The port is held in 64 bits, so it has to be checked before it is narrowed to 16. Cut down,
    // -1 would become 65535, a valid port, and both 65536 and 2^40 would become 0.
    for (qint64 port : { qint64(0), qint64(-1), qint64(65536), qint64(1) << 40 }) {
        SCOPED_TRACE(port);
        session_ = std::make_unique<RegisterSession>(
            RegisterBoard { u"Owl"_s, u"127.0.0.1"_s, port, false }, &clock_);
        session().connect();
        // `connect()` itself reports nothing. The error arrives only once the event loop runs, so
        // a caller can still attach its handlers after calling it.
        EXPECT_EQ(session().connectionError(), std::nullopt);
        QCoreApplication::processEvents();
        EXPECT_EQ(session().connectionError(), u"Could not connect to the BBS."_s);
        EXPECT_FALSE(session().telnetClient().isConnected());
        EXPECT_EQ(session().telnetClient().connectionGeneration(), 0u);
    }
}

// Whatever an earlier use left behind must not leak into the new connection, neither half a marker
// nor login details.
TEST_F(RegisterSessionTest, ConnectStartsOverWithAnEmptyMarkerBufferAndNoPacketClient)
{
    RegisterSession& s = session();
    // Given a login here to show that `connect()` removes it, since a registration session must
    // not log anyone in.
    s.telnetClient().autoLoginUsername = u"alice"_s;
    s.telnetClient().autoLoginPassword = u"secret"_s;
    // Three of the four marker bytes. If they were kept, the single byte sent after `connect()`
    // would complete the marker.
    s.handlePreMagicData("TVP");
    s.connect();
    EXPECT_TRUE(s.telnetClient().isRegisterOnly);
    EXPECT_FALSE(s.telnetClient().autoLoginUsername || s.telnetClient().autoLoginPassword);
    EXPECT_EQ(s.telnetClient().terminalTypeName(), u"TAVREN-REGISTER"_s);
    // The "TVP" before the new connection does not complete a marker with a 1 after it.
    s.handlePreMagicData("\x01");
    EXPECT_FALSE(s.isConnected());
    s.disconnect();
}

// Only `allowNewUsers` is required, and it has to be a real boolean. Other members that are
// missing or of the wrong type fall back one by one and do not spoil the rest.
TEST(RegistrationPolicyDecode, MembersFallBackToTheirDefaults)
{
    using Language = RegistrationPolicy::Language;
    struct Case {
        const char* json;
        std::optional<RegistrationPolicy> policy;
    };
    const RegistrationPolicy defaults;
    // Starts from the defaults with new users allowed, so that a row names only the members it
    // expects to differ.
    auto with = [&](auto change) {
        RegistrationPolicy changed = defaults;
        changed.allowNewUsers = true;
        change(changed);
        return changed;
    };
    // The minimum length has to be a whole number that fits: 3.0 reads as 3 and -2 is taken as it
    // is, while "12", 8.5 and 1e30 leave the default.
    const Case cases[] = {
        { R"({"allowNewUsers":false})", defaults },
        { R"({"type":"policy","allowNewUsers":"false"})", std::nullopt },
        { R"({"bbsName":"Owl"})", std::nullopt },
        { R"({"allowNewUsers":true,"bbsName":"Owl","minLength":12,"requireLetterAndNumber":true,"requireSymbol":true,"defaultLanguage":"de"})",
            with([](RegistrationPolicy& p) {
                p.bbsName = u"Owl"_s;
                p.minLength = 12;
                p.requireLetterAndNumber = true;
                p.requireSymbol = true;
                p.defaultLanguage = u"de"_s;
            }) },
        { R"({"allowNewUsers":true,"bbsName":7,"requireSymbol":"yes","defaultLanguage":null})",
            with([](auto&) {}) },
        { R"({"allowNewUsers":true,"minLength":3.0})", with([](RegistrationPolicy& p) { p.minLength = 3; }) },
        { R"({"allowNewUsers":true,"minLength":-2})", with([](RegistrationPolicy& p) { p.minLength = -2; }) },
        { R"({"allowNewUsers":true,"minLength":"12"})", with([](auto&) {}) },
        { R"({"allowNewUsers":true,"minLength":8.5})", with([](auto&) {}) },
        { R"({"allowNewUsers":true,"minLength":1e30})", with([](auto&) {}) },
        { R"({"allowNewUsers":true,"languages":[{"code":"en"},{"name":"Deutsch"},{"code":"fr","name":"Français"},{"code":"en","name":7},"de",{"code":3}]})",
            with([](RegistrationPolicy& p) {
                // Six entries become three. Those without a text code are dropped ("Deutsch", the
                // bare "de" and code 3), a missing or mistyped name is replaced by the code, and
                // the repeated "en" stays.
                p.languages = { Language { u"en"_s, u"en"_s }, Language { u"fr"_s, u"Français"_s },
                    Language { u"en"_s, u"en"_s } };
            }) },
        { R"({"allowNewUsers":true,"languages":{"code":"en"}})", with([](auto&) {}) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(RegistrationPolicy::fromJson(QJsonDocument::fromJson(c.json).object()), c.policy);
    }
}

// Real random draws, so the test checks what must hold for each password and that nothing in the
// alphabet is left out.
TEST(GeneratedPassword, HasTheShapeAndALetterAndADigitOverManyDraws)
{
    const QString& alphabet = RegisterSession::passwordAlphabet();
    // The 62 letters and digits without the seven that are easily mistaken for one another, which
    // are tested next.
    EXPECT_EQ(alphabet.size(), 55);
    for (const QChar c : u"IOilo01"_s)
        EXPECT_FALSE(alphabet.contains(c)) << c.toLatin1();
    // Four groups of four joined by hyphens. The alphabet can go into the brackets unescaped, as
    // it holds only letters and digits.
    static const QRegularExpression shape(u"^[%1]{4}(-[%1]{4}){3}$"_s.arg(alphabet));
    std::set<QChar> seen;
    std::set<QString> passwords;
    for (int i = 0; i < 2000; ++i) {
        const QString password = RegisterSession::generatePassword();
        ASSERT_TRUE(shape.match(password).hasMatch()) << password.toStdString();
        EXPECT_TRUE(std::any_of(password.begin(), password.end(), [](QChar c) { return c.isDigit(); }));
        EXPECT_TRUE(std::any_of(password.begin(), password.end(), [](QChar c) { return c.isLetter(); }));
        passwords.insert(password);
        seen.insert(password.begin(), password.end());
    }
    // With 55 characters in 16 places there are about 7 × 10^27 passwords, so a repeat among 2000
    // would point to a broken generator, not to chance.
    EXPECT_EQ(passwords.size(), 2000u);
    // 2000 passwords make 32000 drawn characters, some 580 for each of the 55, so one that is
    // missing is not bad luck.
    EXPECT_EQ(seen.size(), 56u); // every character of the alphabet, and the hyphen
}

// Feeds chosen bytes in place of random ones, so the whole path from byte to character can be
// followed by hand.
TEST(GeneratedPassword, ForcedDrawsGiveTheFixedFirstCharacterAndBiasedBytesAreDrawnAgain)
{
    struct Case {
        const char* name;
        // Each row needs at least one byte below 220, as those from 220 up are drawn again and a
        // row of nothing else would not come to an end.
        std::vector<std::uint8_t> bytes; // repeated as needed
        QString password;
    };
    // 220 is four times 55, so the bytes 0 to 219 hit every character equally often. In the third
    // row 255 and 220 are passed over, 54 gives "9" and 1 gives "B", and the pattern repeats.
    const Case cases[] = {
        // Byte 0 is "A": sixteen letters, so the first becomes "7".
        { "only letters", { 0 }, u"7AAA-AAAA-AAAA-AAAA"_s },
        // 47 is "2": sixteen digits, so the first becomes "K".
        { "only digits", { 47 }, u"K222-2222-2222-2222"_s },
        // 220 and up would favour the first characters: they are drawn again.
        { "biased bytes skipped", { 255, 220, 54, 1 }, u"9B9B-9B9B-9B9B-9B9B"_s },
        // 219 is the last byte kept: 219 % 55 = 54, "9".
        { "last fair byte", { 219, 0 }, u"9A9A-9A9A-9A9A-9A9A"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the bytes that were skipped as well, so each round through a row starts again at
        // its first byte.
        std::size_t next = 0;
        const QString password
            = RegisterSession::generatePassword([&] { return c.bytes[next++ % c.bytes.size()]; });
        EXPECT_EQ(password, c.password);
    }
}

// The country is dropped, so Austria gives plain "de". The C locale has no language of its own and
// falls back to "en".
TEST(RegisterLanguage, TheLocalesCodeOrEnglish)
{
    EXPECT_EQ(RegisterSession::languageCode(QLocale(QLocale::German, QLocale::Austria)), u"de"_s);
    EXPECT_EQ(RegisterSession::languageCode(QLocale(QLocale::French)), u"fr"_s);
    EXPECT_EQ(RegisterSession::languageCode(QLocale::c()), u"en"_s);
}

} // namespace
