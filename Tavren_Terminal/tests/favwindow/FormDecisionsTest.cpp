// What the favourites forms make of typed text: trimming, whole numbers and ports, the login sheets' rule and
// the quick-connect form.
#include "favorites/FormInput.h"
#include "favorites/LoginForm.h"
#include "favorites/QuickConnectForm.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Trimming strips only spaces and tabs, and only at the two ends: the space inside "a b" stays.
// isBlank follows the same rule, so a lone line break counts as content.
TEST(FormInput, TrimsSpacesAndTabsButNotLineBreaks)
{
    EXPECT_EQ(FormInput::trimmed(" \t alice\t "), "alice");
    EXPECT_EQ(FormInput::trimmed("\nalice\n"), "\nalice\n");
    EXPECT_EQ(FormInput::trimmed(" a b "), "a b");
    EXPECT_TRUE(FormInput::isBlank(" \t "));
    EXPECT_FALSE(FormInput::isBlank("\n"));
}

// A whole number is an optional sign followed by ASCII digits and nothing else, within the full
// qint64 range. One step past either end gives nullopt, not a clamped value. Surrounding spaces
// are refused too, so a caller that wants to allow them has to trim first.
TEST(FormInput, ReadsWholeNumbersStrictly)
{
    const struct {
        const char* text;
        std::optional<qint64> expected;
    } cases[] = {
        { "23", 23 }, { "+23", 23 }, { "-5", -5 }, { "0", 0 },
        { "9223372036854775807", std::numeric_limits<qint64>::max() },
        { "-9223372036854775808", std::numeric_limits<qint64>::min() },
        { "9223372036854775808", std::nullopt }, { "-9223372036854775809", std::nullopt },
        { "23 ", std::nullopt }, { " 23", std::nullopt }, { "0x17", std::nullopt }, { "+", std::nullopt },
        { "", std::nullopt }, { "2_3", std::nullopt },
        { "٢٣", std::nullopt }, // other scripts' digits are not decimal digits here
    };
    for (const auto& each : cases)
        EXPECT_EQ(FormInput::wholeNumber(QString::fromUtf8(each.text)), each.expected) << each.text;
}

// The range is checked on the value, not on the sign: "-0" is 0 and passes, "-1" does not. The
// 23-digit row does not even fit 64 bits and must give nullopt instead of wrapping into the range.
TEST(FormInput, ProbePortsAreSixteenBitWithZeroAsTheOnlySignedNegative)
{
    const struct {
        const char* text;
        std::optional<quint16> expected;
    } cases[] = {
        { "0", 0 },
        { "65535", 65535 },
        { "+2300", 2300 },
        { "-0", 0 },
        { "65536", std::nullopt },
        { "-1", std::nullopt },
        { "99999999999999999999999", std::nullopt },
        { "23a", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& each : cases)
        EXPECT_EQ(FormInput::probePort(QString::fromUtf8(each.text)), each.expected) << each.text;
    // A storable port narrows the range to 1 to 65535: 0 is accepted by probePort but not here. A
    // plus sign is still read, so "+1" gives 1.
    EXPECT_EQ(FormInput::storablePort("0"), std::nullopt);
    EXPECT_EQ(FormInput::storablePort("65536"), std::nullopt);
    EXPECT_EQ(FormInput::storablePort("+1"), 1);
}

// The name is judged after trimming, so three spaces are no name. The password is taken exactly as
// given, because its spaces may be part of it; a single space survives as a password.
TEST(LoginForm, TrimsTheNameNeverThePassword)
{
    EXPECT_EQ(LoginForm::credentials("  alice\t", " pw "), (std::pair<QString, QString> { "alice", " pw " }));
    EXPECT_EQ(LoginForm::credentials("alice", " "), (std::pair<QString, QString> { "alice", " " }));
    EXPECT_FALSE(LoginForm::canLogIn("   ", "pw"));
    EXPECT_FALSE(LoginForm::canLogIn("alice", ""));
    // A line break is not trimmed, so it counts as a name.
    EXPECT_TRUE(LoginForm::canLogIn("\n", "pw"));
}

TEST(LoginForm, TextsSayKeyringAndNameEachFrontEnd)
{
    EXPECT_EQ(LoginForm::terminalNote(true),
        "Stored securely in your keyring for auto-login. Or connect without logging in to sign in at the BBS "
        "prompt.");
    EXPECT_EQ(LoginForm::terminalNote(false), "Stored securely in your keyring.");
    // Both sides are decoded from UTF-8, so the dash is compared as one character and not as
    // separate bytes.
    EXPECT_EQ(QString::fromUtf8(LoginForm::createAccountCaption),
        QString::fromUtf8("Sign up natively \u2014 no need to visit the text interface."));
    EXPECT_EQ(QString::fromUtf8(LoginForm::createAccountTitle),
        QString::fromUtf8("New here? Create an account\u2026"));
    EXPECT_EQ(frontEndLoginTitle(FrontEndPurpose::chat), "Chat Login");
    EXPECT_EQ(frontEndLoginTitle(FrontEndPurpose::mail), "Mail Login");
    EXPECT_EQ(frontEndLoginTitle(FrontEndPurpose::forums), "Forums Login");
    EXPECT_EQ(frontEndLoginSymbol(FrontEndPurpose::mail), "envelope.fill");
}

// Types a text key by key, as the field reports each intermediate text.
void typeInto(QuickConnectForm& form, const QString& text)
{
    // Starts at one character, so "22" is reported as "2" and then "22". An empty text makes no
    // call at all; clearing the field needs setPort("") directly.
    for (qsizetype i = 1; i <= text.size(); ++i)
        form.setPort(text.left(i));
}

// Each switch replaces the port text while it is not custom: 23, 2301, 22 and back to 23. The
// form's own replacements must not mark the port as custom, or the second switch would already
// leave it alone.
TEST(QuickConnectForm, DefaultPortsFollowTheProtocolUntilTheUserTypesOne)
{
    QuickConnectForm form;
    form.appear();
    EXPECT_EQ(form.port(), "23");
    form.setProtocol(ConnectionProtocol::telnetTLS);
    EXPECT_EQ(form.port(), "2301");
    form.setProtocol(ConnectionProtocol::ssh);
    EXPECT_EQ(form.port(), "22");
    form.setProtocol(ConnectionProtocol::telnet);
    EXPECT_EQ(form.port(), "23");
    EXPECT_FALSE(form.isPortCustom());
}

// A typed port the form recognises moves to its counterpart under the new protocol: 2300 becomes
// 2304 and 992 becomes 22. One it does not recognise, such as 2222, stays, and so does text that
// is no number.
TEST(QuickConnectForm, ACustomPortMovesWithinItsFamilyOrStays)
{
    const struct {
        const char* typed;
        ConnectionProtocol switchTo;
        const char* expected;
    } cases[] = {
        { "2300", ConnectionProtocol::ssh, "2304" },
        { "992", ConnectionProtocol::ssh, "22" },
        { "2222", ConnectionProtocol::ssh, "2222" },
        { "2222", ConnectionProtocol::telnetTLS, "2222" },
        { "abc", ConnectionProtocol::ssh, "abc" },
    };
    for (const auto& each : cases) {
        QuickConnectForm form;
        form.appear();
        // The port is typed before the switch, since the switch is what may rewrite it.
        form.setPort(each.typed);
        form.setProtocol(each.switchTo);
        EXPECT_EQ(form.port(), each.expected) << each.typed;
    }
}

TEST(QuickConnectForm, EveryIntermediateTextCounts)
{
    QuickConnectForm typed;
    // SSH is chosen first so that "22" is the default it is compared with. Typed key by key, "2"
    // already differs and marks the port custom, and arriving at "22" does not undo that. Pasted
    // in one step, "22" never differs.
    typed.setProtocol(ConnectionProtocol::ssh);
    typed.appear();
    typeInto(typed, "22");
    EXPECT_TRUE(typed.isPortCustom()); // it passed through "2"

    QuickConnectForm pasted;
    pasted.setProtocol(ConnectionProtocol::ssh);
    pasted.appear();
    pasted.setPort("22");
    EXPECT_FALSE(pasted.isPortCustom());

    // Clearing marks it custom: a switch leaves it empty and connecting uses the protocol's default.
    QuickConnectForm cleared;
    cleared.appear();
    cleared.setPort("");
    cleared.setProtocol(ConnectionProtocol::telnetTLS);
    EXPECT_EQ(cleared.port(), "");
    cleared.setHost("bbs.example.com");
    EXPECT_EQ(cleared.connection()->favorite.port, 2301);
}

// Text that gives no usable port falls back to the protocol's default: empty, zero, negative or
// letters. So "0" under TLS connects to 2301. Spaces around a number are dropped, although
// wholeNumber itself refuses them.
TEST(QuickConnectForm, ConnectingBuildsAOneOffFavourite)
{
    const struct {
        const char* port;
        ConnectionProtocol protocol;
        qint64 expectedPort;
    } ports[] = {
        { "", ConnectionProtocol::telnet, 23 },
        { "0", ConnectionProtocol::telnetTLS, 2301 },
        { "-5", ConnectionProtocol::telnet, 23 },
        { "letters", ConnectionProtocol::telnet, 23 },
        { " 2323 ", ConnectionProtocol::telnet, 2323 },
        { "65535", ConnectionProtocol::telnet, 65535 },
    };
    for (const auto& each : ports) {
        QuickConnectForm form;
        form.setHost("  bbs.example.com\t");
        // The protocol is set before the port, so no later switch can rewrite the text under test.
        form.setProtocol(each.protocol);
        form.setPort(each.port);
        const auto connection = form.connection();
        // An assertion that ends the test, because the lines below dereference the result.
        ASSERT_TRUE(connection) << each.port;
        EXPECT_EQ(connection->favorite.port, each.expectedPort) << each.port;
        EXPECT_EQ(connection->favorite.host, "bbs.example.com");
        // The form is given no separate name, so the favourite takes the trimmed host for it.
        EXPECT_EQ(connection->favorite.name, "bbs.example.com");
        EXPECT_EQ(connection->favorite.usesTLS, each.protocol == ConnectionProtocol::telnetTLS);
        EXPECT_FALSE(connection->favorite.isTavren);
        EXPECT_FALSE(connection->favorite.username);
        EXPECT_FALSE(connection->favorite.id.isNull());
    }
}

// Too large a port blocks connecting, unlike 0 or -5, which fall back to the default. The last
// value overflows 64 bits, where wholeNumber gives the same nullopt as for letters, yet it must
// still count as too large and not as missing.
TEST(QuickConnectForm, PortsAboveTheRangeKeepConnectDisabled)
{
    for (const char* port : { "65536", "+70000", "99999999999999999999999" }) {
        QuickConnectForm form;
        form.setHost("bbs.example.com");
        form.setPort(port);
        EXPECT_FALSE(form.canConnect()) << port;
        EXPECT_FALSE(form.connection()) << port;
    }
}

TEST(QuickConnectForm, LoginsAreHandedOverAsTyped)
{
    QuickConnectForm ssh;
    ssh.setHost("bbs.example.com");
    ssh.setProtocol(ConnectionProtocol::ssh);
    // SSH requires a username, and one made only of spaces does not count.
    ssh.setUsername("  ");
    EXPECT_FALSE(ssh.canConnect());
    EXPECT_EQ(ssh.usernamePlaceholder(), "username (required)");
    ssh.setUsername(" bob ");
    ssh.setPassword(" secret ");
    // The name loses its outer spaces while the password keeps them.
    EXPECT_EQ(ssh.connection()->credentials, (QuickConnectForm::Credentials { "bob", " secret " }));

    QuickConnectForm tls;
    tls.setHost("bbs.example.com");
    tls.setProtocol(ConnectionProtocol::telnetTLS);
    tls.setPassword("pw");
    // Under TLS the username is optional: a password alone still yields credentials, with an empty
    // name.
    EXPECT_EQ(tls.connection()->credentials, (QuickConnectForm::Credentials { "", "pw" }));

    QuickConnectForm plain;
    plain.setHost("bbs.example.com");
    // With neither field filled there are no credentials at all, as opposed to a pair of empty
    // texts.
    EXPECT_EQ(plain.connection()->credentials, std::nullopt);

    // A login typed under SSH stays when the fields are hidden by a switch to Telnet.
    ssh.setProtocol(ConnectionProtocol::telnet);
    EXPECT_FALSE(ssh.isSecureProtocol());
    // What is handed over depends on the texts the form holds, not on isSecureProtocol(); the
    // plain form above had none only because nothing was entered.
    EXPECT_EQ(ssh.connection()->credentials, (QuickConnectForm::Credentials { "bob", " secret " }));
}

} // namespace
} // namespace tavren
