// The favourite editor's form: validation, the record it builds, the keyring and pin-store writes of a save,
// the stored login it fills in, and detection with a probe that the tests answer.
#include "EditorFixture.h"

#include "favorites/CertificateNotice.h"

#include <QFile>
#include <QSignalSpy>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using Kind = FavoriteEditorForm::EditorKind;
using Type = FavoriteEditorForm::ServerType;
using Outcome = ServerTypeProbe::Outcome;
// The wait between the last edit and the probe. The tests express their times through it, so they
// follow a change of the delay.
constexpr auto stillTime = FavoriteEditorForm::probeDelay;

class EditorForm : public test::EditorFixture { };

// The board counts as a Tavren board but carries no recorded answer for its address, so the editor
// still probes it when it opens.
Favorite tavrenTelnet(const QString& user)
{
    Favorite board = test::telnetBoard("Pellary", "pellary.example.com", 2300);
    board.isTavren = true;
    board.username = user;
    return board;
}

TEST_F(EditorForm, ANewFavouriteStartsAsATelnetBoardOnPort2300)
{
    FavoriteEditorForm& form = makeForm();
    EXPECT_EQ(form.editorKind(), Kind::bbs);
    EXPECT_EQ(form.selectedProtocol(), ConnectionProtocol::telnet);
    EXPECT_EQ(form.portString(), "2300");
    EXPECT_TRUE(form.username().isEmpty() && form.password().isEmpty());
    // Plain telnet to a server of unknown type offers no login fields. They show for SSH or a
    // Tavren board.
    EXPECT_FALSE(form.showsLoginGroup());
    EXPECT_EQ(form.serverType(), Type::needsAddress);
    EXPECT_EQ(FavoriteEditorForm::serverTypeText(Type::needsAddress),
        "Enter host and port to auto-detect server type");
}

TEST_F(EditorForm, SaveNeedsANameAHostAndAStorablePort)
{
    // The name and the host are judged without surrounding blanks. The port is not trimmed: it
    // must be a decimal number from 1 to 65535, with a leading plus allowed.
    const struct {
        const char* name;
        const char* host;
        const char* port;
        bool can;
    } cases[] = {
        { "Board", "bbs.example.com", "23", true },
        { "Board", "bbs.example.com", "+23", true },
        { "Board", "bbs.example.com", "65535", true },
        { "   ", "bbs.example.com", "23", false },
        { "Board", " \t", "23", false },
        { "Board", "bbs.example.com", "23 ", false },
        { "Board", "bbs.example.com", "0x17", false },
        { "Board", "bbs.example.com", "+", false },
        { "Board", "bbs.example.com", "0", false },
        { "Board", "bbs.example.com", "-23", false },
        { "Board", "bbs.example.com", "65536", false },
    };
    for (const auto& each : cases) {
        FavoriteEditorForm& form = makeForm();
        form.setName(each.name);
        form.setHost(each.host);
        form.setPortString(each.port);
        EXPECT_EQ(form.canSave(), each.can) << each.name << "|" << each.host << "|" << each.port;
        // A save refuses exactly what canSave refuses, so a caller that skips the check gets no
        // record and not a bad one.
        EXPECT_EQ(form.save().has_value(), each.can);
    }
}

TEST_F(EditorForm, LocalShellsCheckTheShellAndTheFolderAndSplitTheArguments)
{
    // A file created this way has no execute permission, which makes it an existing file that
    // cannot serve as a shell.
    QFile plain(dir_.filePath("not-executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Empty fields are valid. A folder usually has its execute bit set, so the check of the shell
    // has to ask for a file as well as for that permission.
    const struct {
        QString shell;
        QString folder;
        bool can;
    } cases[] = {
        { "", "", true },
        { "/bin/sh", dir_.path(), true },
        { dir_.path(), "", false }, // a folder as the shell
        { plain.fileName(), "", false }, // not executable
        { "/bin/sh", plain.fileName(), false }, // a file as the folder
        { "/no/such/shell", "", false },
    };
    for (const auto& each : cases) {
        FavoriteEditorForm& form = makeForm();
        form.setName("Shell");
        form.setEditorKind(Kind::localShell);
        form.setShellPath(each.shell);
        form.setWorkingDirectory(each.folder);
        EXPECT_EQ(form.canSave(), each.can) << each.shell.toStdString() << "|" << each.folder.toStdString();
    }

    FavoriteEditorForm& form = makeForm();
    form.setName(" Shell ");
    form.setEditorKind(Kind::localShell);
    // The arguments are split at runs of blanks, so the three spaces and the tab at the end add no
    // empty arguments.
    form.setShellArgumentsText("-l   -i\t");
    Favorite record = *form.save();
    EXPECT_EQ(record.name, "Shell");
    EXPECT_EQ(record.connectionProtocol, ConnectionProtocol::localShell);
    // A local shell has no address, so the 2300 that a new form starts with must not reach the
    // record.
    EXPECT_EQ(record.port, 0);
    EXPECT_EQ(record.shellArguments, (QStringList { "-l", "-i" }));
    // Empty fields are saved as unset, not as empty strings.
    EXPECT_FALSE(record.shellPath);
    EXPECT_FALSE(record.workingDirectory);

    // Blanks alone give no argument list at all, which differs from a list that is empty.
    form.setShellArgumentsText("   ");
    EXPECT_FALSE(form.save()->shellArguments);
}

TEST_F(EditorForm, EditingALocalShellKeepsItsIdentityAndDropsTheBoardSettings)
{
    Favorite shell = test::telnetBoard("Shell", "");
    shell.connectionProtocol = ConnectionProtocol::localShell;
    shell.port = 0;
    // These two settings have a meaning for a remote board only, and they are given values here so
    // that the save can be seen to reset them.
    shell.sendDELForBackspace = true;
    shell.keepAliveInterval = 60;
    shell.shellArguments = QStringList { "-l" };
    FavoriteEditorForm& form = makeForm(shell);
    EXPECT_EQ(form.editorKind(), Kind::localShell);
    EXPECT_EQ(form.shellArgumentsText(), "-l");
    const Favorite record = *form.save();
    // The identity and the creation time come from the edited favourite. A new id would turn the
    // edit into a second entry.
    EXPECT_EQ(record.id, shell.id);
    EXPECT_EQ(record.createdAt, shell.createdAt);
    EXPECT_FALSE(record.sendDELForBackspace);
    EXPECT_EQ(record.keepAliveInterval, 0);
    // Detection never ran for it.
    form.prepareOnAppear();
    // Twice the delay leaves room for a probe that was scheduled late.
    scheduler_.advance(2 * stillTime);
    EXPECT_TRUE(probes_.empty());
}

TEST_F(EditorForm, SwitchingProtocolsMovesThePortWithinItsFamilyAndSetsTLS)
{
    // 2300, 2301 and 2304 form one family and 23 and 22 another, so a switch stays within the
    // family of the current port. 2222 belongs to neither and is kept, and an empty field gets the
    // standard SSH port.
    const struct {
        const char* port;
        ConnectionProtocol to;
        const char* expected;
    } cases[] = {
        { "2300", ConnectionProtocol::ssh, "2304" },
        { "23", ConnectionProtocol::ssh, "22" },
        { "2222", ConnectionProtocol::ssh, "2222" },
        { "", ConnectionProtocol::ssh, "22" },
        { "2300", ConnectionProtocol::telnetTLS, "2301" },
    };
    for (const auto& each : cases) {
        FavoriteEditorForm& form = makeForm();
        form.setPortString(each.port);
        form.setSelectedProtocol(each.to);
        EXPECT_EQ(form.portString(), each.expected) << each.port;
        EXPECT_EQ(form.usesTLS(), each.to == ConnectionProtocol::telnetTLS);
    }
    // Going to TLS and back must restore both values: 2300 becomes 2301 and then 2300 again.
    FavoriteEditorForm& form = makeForm();
    form.setSelectedProtocol(ConnectionProtocol::telnetTLS);
    form.setSelectedProtocol(ConnectionProtocol::telnet);
    EXPECT_FALSE(form.usesTLS());
    EXPECT_EQ(form.portString(), "2300");
}

TEST_F(EditorForm, SavingAnSshLoginWithoutAPasswordKeepsTheNameOnRecord)
{
    FavoriteEditorForm& form = makeForm();
    form.setName("SSH");
    form.setHost("ssh.example.com");
    form.setSelectedProtocol(ConnectionProtocol::ssh);
    // Set after the protocol, because the switch has just turned the default 2300 into 2304.
    form.setPortString("22");
    EXPECT_TRUE(form.showsLoginGroup());
    EXPECT_EQ(form.loginGroupTitle(), "SSH Credentials");
    form.setUsername(" bob ");
    const Favorite record = *form.save();
    EXPECT_EQ(record.username, "bob");
    // The login is stored under the trimmed name with an empty password, so the user name is found
    // again although no password was typed.
    EXPECT_EQ(login("ssh.example.com", 22, false, "bob"), (KeychainHelper::Login { "bob", "" }));
}

TEST_F(EditorForm, RenamingATavrenLoginKeepsItsPasswordAndClearingTheNameDeletesIt)
{
    const Favorite board = tavrenTelnet("old");
    saveLogin(board.host, 2300, false, "old", "secret");
    {
        FavoriteEditorForm& form = makeForm(board);
        form.prepareOnAppear();
        EXPECT_EQ(form.username(), "old");
        EXPECT_EQ(form.password(), "secret");
        // The filled password belonged to "old" and goes with it; the save moves the stored one along.
        form.setUsername("new");
        // An empty field does not mean that the user wants no password. The save sees the changed
        // name and copies the password stored for "old".
        EXPECT_TRUE(form.password().isEmpty());
        EXPECT_EQ(form.save()->username, "new");
        EXPECT_EQ(login(board.host, 2300, false, "new")->password, "secret");
    }
    {
        // Seeds the old login again, so this block does not rest on what the first one left in the
        // store.
        saveLogin(board.host, 2300, false, "old", "secret");
        FavoriteEditorForm& form = makeForm(board);
        // Not filled (no appearance): the field is empty, so the old name's password moves along.
        form.setUsername("renamed");
        EXPECT_TRUE(form.password().isEmpty());
        EXPECT_EQ(form.save()->username, "renamed");
        EXPECT_EQ(login(board.host, 2300, false, "renamed")->password, "secret");
        // The rename copies the login, so another favourite that still uses the old name keeps
        // working.
        EXPECT_TRUE(login(board.host, 2300, false, "old")); // left in place
    }
    {
        // The board still names "old" here, because the earlier saves returned new records and did
        // not change it.
        FavoriteEditorForm& form = makeForm(board);
        form.prepareOnAppear();
        form.setUsername("");
        form.setPassword("");
        EXPECT_FALSE(form.save()->username);
        // An emptied name is the one case here in which the save deletes the stored login of the
        // old name.
        EXPECT_FALSE(login(board.host, 2300, false, "old"));
    }
}

TEST_F(EditorForm, APlainBoardKeepsItsNameAndTheKeyringIsLeftAlone)
{
    // Port 23 without the Tavren flag, so the login fields are hidden and what they hold must not
    // count.
    Favorite plain = test::telnetBoard("Plain", "plain.example.com", 23);
    plain.username = "kept";
    FavoriteEditorForm& form = makeForm(plain);
    form.setUsername("typed-but-hidden");
    form.setPassword("pw");
    EXPECT_FALSE(form.showsLoginGroup());
    // The record keeps the user name it came with. Taking the hidden text would change a value
    // that the user cannot see.
    EXPECT_EQ(form.save()->username, "kept");
    EXPECT_FALSE(login(plain.host, 23, false, "typed-but-hidden"));
}

TEST_F(EditorForm, AStoredLoginFillsOnlyFieldsTheUserHasNotEdited)
{
    Favorite board = tavrenTelnet("alice");
    saveLogin(board.host, 2300, false, "alice", "pw-a");
    saveLogin(board.host, 2300, false, "bob", "pw-b");
    FavoriteEditorForm& form = makeForm(board);
    // Attached before prepareOnAppear, which emits the first signal.
    QSignalSpy filled(&form, &FavoriteEditorForm::loginFilled);
    form.prepareOnAppear();
    EXPECT_EQ(form.username(), "alice");
    EXPECT_EQ(form.password(), "pw-a");
    ASSERT_EQ(filled.size(), 1);
    // The argument tells whether the user name was filled as well, and not the password alone.
    EXPECT_TRUE(filled[0][0].toBool());

    // Another account's name takes its own password; a name with no login takes none.
    form.setUsername("bob");
    EXPECT_EQ(form.password(), "pw-b");
    EXPECT_FALSE(filled.last()[0].toBool()) << "the name is the user's own";
    // The password of "bob" had been filled in, not typed, so it leaves as soon as the name no
    // longer matches.
    form.setUsername("bobby");
    EXPECT_TRUE(form.password().isEmpty());

    // From here on the password is the user's own. A stored login for "alice" exists and still
    // must not replace it.
    form.setPassword("typed");
    form.setUsername("alice");
    scheduler_.advance(2 * stillTime); // the lookup before the probe changes nothing either
    EXPECT_EQ(form.password(), "typed");
}

// A second account whose name starts with the first one's: typed letter by letter, the first account's
// password must not stay behind, and detection's lookup must not put it back.
TEST_F(EditorForm, TypingASecondAccountsNameNeverKeepsTheFirstOnesPassword)
{
    saveLogin("pellary.example.com", 2300, false, "tester", "first-pw");
    FavoriteEditorForm& form = makeForm();
    form.setName("Pellary");
    form.setHost("pellary.example.com");
    const QString name = "testerkeyuser";
    // Types thirteen prefixes. The sixth is "tester", whose password is filled in, and the seventh
    // has to take it away again.
    for (qsizetype typed = 1; typed <= name.size(); ++typed) {
        form.setUsername(name.left(typed));
        if (name.left(typed) == "tester") {
            EXPECT_EQ(form.password(), "first-pw") << "the account typed so far is stored";
        }
    }
    EXPECT_TRUE(form.password().isEmpty());
    // Lets the wait run out, which starts the lookup before the probe. It finds a login for this
    // address, but for another name than the typed one.
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 1u);
    // The answer shows the login fields, which is another moment at which a stored login could be
    // filled in.
    probes_[0].done(Outcome::tavren);
    EXPECT_EQ(form.username(), "testerkeyuser");
    EXPECT_TRUE(form.password().isEmpty());
    form.setPassword("second-pw");
    ASSERT_TRUE(form.save());
    EXPECT_EQ(login("pellary.example.com", 2300, false, "testerkeyuser")->password, "second-pw");
    // Saving the second account adds a login beside the first and changes nothing in it.
    EXPECT_EQ(login("pellary.example.com", 2300, false, "tester")->password, "first-pw");
}

TEST_F(EditorForm, AUserNameTheUserClearedIsNotFilledAgain)
{
    saveLogin("pellary.example.com", 2300, false, "tester", "first-pw");
    FavoriteEditorForm& form = makeForm();
    form.setHost("pellary.example.com");
    // Typing and deleting a letter leaves the field as empty as before, but it now counts as
    // edited, which is what blocks the filling.
    form.setUsername("x");
    form.setUsername("");
    scheduler_.advance(stillTime);
    EXPECT_TRUE(form.username().isEmpty());
    EXPECT_TRUE(form.password().isEmpty());

    // Untouched fields are filled by the lookup before the probe, the user name included.
    FavoriteEditorForm& fresh = makeForm();
    QSignalSpy filled(&fresh, &FavoriteEditorForm::loginFilled);
    fresh.setHost("pellary.example.com");
    scheduler_.advance(stillTime);
    // No name was given, so the lookup by address alone supplies the user name together with the
    // password.
    EXPECT_EQ(fresh.username(), "tester");
    EXPECT_EQ(fresh.password(), "first-pw");
    ASSERT_EQ(filled.size(), 1);
    EXPECT_TRUE(filled[0][0].toBool());
}

TEST_F(EditorForm, OneProbeOnceTheFieldsAreStillAndOnlyTheNewestCounts)
{
    FavoriteEditorForm& form = makeForm();
    // Each pause ends 100 ms too early, and each edit starts the wait anew. After the last host
    // exactly those 100 ms are missing.
    for (const char* typed : { "b", "bb", "bbs.", "bbs.example.com" }) {
        form.setHost(typed);
        scheduler_.advance(stillTime - 100ms);
    }
    EXPECT_TRUE(probes_.empty());
    // The form reports checking during the wait already, not just once the probe runs.
    EXPECT_EQ(form.serverType(), Type::checking);
    EXPECT_EQ(FavoriteEditorForm::serverTypeText(Type::checking), "Checking server...");
    scheduler_.advance(100ms);
    ASSERT_EQ(probes_.size(), 1u);
    EXPECT_EQ(probes_[0].host, "bbs.example.com");
    EXPECT_EQ(probes_[0].port, 2300);

    // A change while the probe runs: its answer is dropped, the newer probe's applies.
    form.setPortString("2301");
    // Starts a second probe while the first is unanswered. A running probe does not hold up a
    // newer one.
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 2u);
    // This answer would set the Tavren flag, but it belongs to port 2300, which the form has left.
    probes_[0].done(Outcome::tavren);
    EXPECT_FALSE(form.isTavren());
    EXPECT_EQ(form.serverType(), Type::checking);
    probes_[1].done(Outcome::notTavren);
    EXPECT_EQ(form.serverType(), Type::standard);
    EXPECT_EQ(FavoriteEditorForm::serverTypeText(Type::standard), "Standard BBS (Tavren BBS not detected)");
}

// A port typed digit by digit, at the pace of someone reading it off a note, reaches the board once.
TEST_F(EditorForm, APortTypedDigitByDigitIsDetectedOnce)
{
    // The hesitant pace, one millisecond short of the delay, is the longest pause that must not
    // start a probe. The slow one relies on the delay being longer than 700 ms.
    const struct {
        const char* pace;
        std::chrono::milliseconds between;
    } paces[] = { { "quick", 150ms }, { "slow", 700ms }, { "hesitant", stillTime - 1ms } };
    for (const auto& each : paces) {
        // The list belongs to the fixture and grows over all rows, so it is emptied to count the
        // probes of one form.
        probes_.clear();
        FavoriteEditorForm& form = makeForm();
        form.setHost("bbs.example.com");
        form.setPortString("");
        for (const char* typed : { "4", "42", "420", "4202", "42023" }) {
            // The pause comes before each digit, so the emptied field is left standing as well. An
            // empty port must not start a probe.
            scheduler_.advance(each.between);
            form.setPortString(typed);
        }
        scheduler_.advance(stillTime);
        ASSERT_EQ(probes_.size(), 1u) << each.pace;
        // 4, 42, 420 and 4202 are usable ports too, so the wait is what keeps them from being
        // probed.
        EXPECT_EQ(probes_[0].port, 42023) << each.pace;
    }
}

TEST_F(EditorForm, OnlyACompleteHostIsDetectedAndLeavingTheFieldDetectsAtOnce)
{
    // The incomplete hosts are stages of typing: a dot or hyphen at the end, an empty label, two
    // parts of an IPv4 address. A single label is complete, since a local network may use such
    // names.
    const struct {
        const char* host;
        bool complete;
    } hosts[] = { { "bbs", true }, { "bbs.example.com", true }, { "10.0.0.1", true }, { "::1", true },
        { "bbs.", false }, { "bbs..example.com", false }, { ".bbs", false }, { "bbs-", false },
        { "192.168", false }, { "bbs example", false }, { ":::", false } };
    for (const auto& each : hosts) {
        probes_.clear();
        FavoriteEditorForm& form = makeForm();
        form.setHost(each.host);
        // The state changes with the edit itself. An incomplete host asks for an address and does
        // not claim that a check is under way.
        EXPECT_EQ(form.serverType(), each.complete ? Type::checking : Type::needsAddress) << each.host;
        scheduler_.advance(stillTime);
        EXPECT_EQ(probes_.size(), each.complete ? 1u : 0u) << each.host;
    }

    probes_.clear();
    FavoriteEditorForm& form = makeForm();
    form.setHost("bbs.example.com");
    // Runs the pending detection now and uses up the wait, so the timer has nothing left to start.
    form.finishAddressEditing();
    ASSERT_EQ(probes_.size(), 1u) << "no wait once the user has left the field";
    form.finishAddressEditing();
    scheduler_.advance(stillTime);
    EXPECT_EQ(probes_.size(), 1u) << "and no second probe for the same address";
}

TEST_F(EditorForm, EmptyingTheHostWhileCheckingAsksForAnAddressAtOnce)
{
    FavoriteEditorForm& form = makeForm();
    form.setHost("bbs.example.com");
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 1u);
    form.setHost("");
    // No time has passed since the edit, so this change does not go through the wait.
    EXPECT_EQ(form.serverType(), Type::needsAddress);
    // The probe was started for a host that is no longer there, so its answer must change neither
    // the flag nor the text.
    probes_[0].done(Outcome::tavren);
    EXPECT_FALSE(form.isTavren());
    EXPECT_EQ(form.serverType(), Type::needsAddress);
}

TEST_F(EditorForm, UsablePortsForDetection)
{
    // Detection takes ports from 0 to 65535, while a save starts at 1, so port 0 is probed
    // although it cannot be saved.
    const struct {
        const char* port;
        bool probes;
    } cases[] = { { "0", true }, { "65535", true }, { "65536", false }, { "-1", false }, { "23a", false } };
    for (const auto& each : cases) {
        probes_.clear();
        FavoriteEditorForm& form = makeForm();
        form.setHost("bbs.example.com");
        form.setPortString(each.port);
        scheduler_.advance(2 * stillTime);
        EXPECT_EQ(probes_.size(), each.probes ? 1u : 0u) << each.port;
    }
}

TEST_F(EditorForm, OnlyAnAnswerFromTheBoardChangesTheFlag)
{
    const struct {
        Outcome outcome;
        // The form starts with the flag set. An unreachable board says nothing about its type, so
        // the flag stays, and a board that is down for a while does not lose its login fields.
        bool expected;
    } cases[] = { { Outcome::tavren, true }, { Outcome::notTavren, false }, { Outcome::unreachable, true } };
    for (const auto& each : cases) {
        probes_.clear();
        FavoriteEditorForm& form = makeForm(tavrenTelnet("alice"));
        form.prepareOnAppear();
        EXPECT_TRUE(form.showsLoginGroup()); // visible during the probe
        scheduler_.advance(stillTime);
        // One probe although the record is already flagged, because the flag alone is not a
        // recorded answer.
        ASSERT_EQ(probes_.size(), 1u);
        probes_[0].done(each.outcome);
        EXPECT_EQ(form.isTavren(), each.expected);
        EXPECT_EQ(form.showsLoginGroup(), each.expected);
        EXPECT_FALSE(form.isProbing());
        // The save takes the flag as the probe left it and not as the edited favourite had it.
        EXPECT_EQ(form.save()->isTavren, each.expected);
    }
}

TEST_F(EditorForm, ABoardThatCannotBeReachedIsShownAsUnreachable)
{
    FavoriteEditorForm& form = makeForm();
    form.setHost("bbs.example.com");
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 1u);
    probes_[0].done(Outcome::unreachable);
    EXPECT_EQ(form.serverType(), Type::unreachable);
    EXPECT_EQ(FavoriteEditorForm::serverTypeText(Type::unreachable),
        "Not reachable: nothing answered at this host and port.");
    // A new address is a new question.
    form.setPortString("2301");
    // The old result goes at once, before any new probe has run.
    EXPECT_EQ(form.serverType(), Type::checking);
    EXPECT_FALSE(form.save()->serverTypeCheckedFor) << "nothing was learnt about the board";
}

// The answer is kept with the favourite: reopening the editor, or coming back to the same address, asks the
// board nothing; a changed address is asked once.
TEST_F(EditorForm, ABoardWhoseAnswerIsKnownIsNotAskedAgain)
{
    FavoriteEditorForm& first = makeForm();
    first.setName("Plain");
    first.setHost("bbs.example.com");
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 1u);
    probes_[0].done(Outcome::notTavren);
    // Held by value, because the next makeForm destroys the form that produced it.
    const std::optional<Favorite> saved = first.save();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isServerTypeKnown());
    EXPECT_FALSE(saved->isTavren);

    FavoriteEditorForm& again = makeForm(saved);
    again.prepareOnAppear();
    scheduler_.advance(2 * stillTime);
    // The count is still that of the first form: the saved answer fits the address, so opening the
    // editor starts no probe.
    EXPECT_EQ(probes_.size(), 1u);
    EXPECT_EQ(again.serverType(), Type::standard);

    again.setPortString("2323");
    scheduler_.advance(stillTime);
    ASSERT_EQ(probes_.size(), 2u);
    // The second probe has not been answered, so the record must not carry the answer for the old
    // port over to this one.
    EXPECT_FALSE(again.save()->isServerTypeKnown()) << "the answer for the old port says nothing of this one";
    // Back at the address of the saved answer, which applies again without a probe.
    again.setPortString(QString::number(saved->port));
    scheduler_.advance(2 * stillTime);
    EXPECT_EQ(probes_.size(), 2u);
    // The probe for port 2323 was never answered, yet it no longer counts, because its address has
    // been left.
    EXPECT_FALSE(again.isProbing());
}

TEST_F(EditorForm, TheSshNotesFollowTheLoginKey)
{
    FavoriteEditorForm& form = makeForm();
    form.setSelectedProtocol(ConnectionProtocol::ssh);
    EXPECT_EQ(form.passwordPlaceholder(), "Required");
    EXPECT_EQ(form.loginNote(),
        "Username and password are required for SSH, unless you make an SSH key in Settings.");
    loginKeyStored_ = true;
    // The same form gives other texts after the flag changes, so the key is asked for at each call
    // and not once when the form is made.
    EXPECT_EQ(form.passwordPlaceholder(), "Optional");
    EXPECT_EQ(form.loginNote(),
        QString::fromUtf8(
            "Logs in with your SSH key first (Settings \u203A SSH), then the password if there is one."));
    // Leaving SSH brings back the telnet texts, whatever the state of the key.
    form.setSelectedProtocol(ConnectionProtocol::telnet);
    EXPECT_EQ(form.loginNote(), "Credentials are stored in your keyring.");
    EXPECT_EQ(form.loginGroupTitle(), "Auto-Login");
}

TEST_F(EditorForm, AForgottenAccountTakesTheStoredLoginAndEmptiesTheFields)
{
    Favorite board = tavrenTelnet("alice");
    saveLogin(board.host, 2300, false, "alice", "pw");
    FavoriteEditorForm& form = makeForm(board);
    form.prepareOnAppear();
    form.setHost("elsewhere.example.com"); // the stored address counts, not the form's
    form.forgetDeletedAccount();
    // Looked up at the board's saved address, because the login was stored there before the form's
    // host changed.
    EXPECT_FALSE(login(board.host, 2300, false, "alice"));
    // The fields are emptied too, since a later save would otherwise write the forgotten login
    // back.
    EXPECT_TRUE(form.username().isEmpty() && form.password().isEmpty());
}

TEST_F(EditorForm, TheCertificateNoticeAppliesToPinnedOrTrustRequiringBoardsOnly)
{
    // A board needs a pin or the trust requirement for the notice to apply, and public trust
    // overrules both. The public entry therefore has all three set.
    CertificateTrust::BoardMap boards;
    boards["pinned.example.com"].pins.insert("pinned.example.com:2301", "aa");
    boards["required.example.com"].requireTrusted = true;
    boards["public.example.com"].publiclyTrusted = true;
    boards["public.example.com"].pins.insert("public.example.com:2301", "aa");
    boards["public.example.com"].requireTrusted = true;
    // The subscript creates an entry with neither pins nor flags, which has to behave like an
    // unknown board.
    boards["empty.example.com"];
    storeBoards(boards);
    const struct {
        const char* host;
        bool applies;
    } cases[] = {
        { "pinned.example.com", true },
        { "  PINNED.Example.com\t", true },
        { "required.example.com", true },
        { "public.example.com", false },
        { "empty.example.com", false },
        { "unknown.example.com", false },
    };
    // The host is trimmed and compared without regard to case, so the notice appears while the
    // field still holds raw input.
    for (const auto& each : cases)
        EXPECT_EQ(CertificateNotice::applies(trust_, each.host), each.applies) << each.host;

    // The toggle is written back only where the notice applies.
    for (const char* host : { "pinned.example.com", "unknown.example.com" }) {
        FavoriteEditorForm& form = makeForm();
        form.setName("Board");
        form.setHost(host);
        // Both forms have the toggle set and both saves succeed, so the difference below comes
        // from the notice alone.
        form.setRequireTrustedCertificate(true);
        ASSERT_TRUE(form.save());
    }
    EXPECT_TRUE(trust_.board("pinned.example.com")->requireTrusted);
    // The save must not create an entry for a board that has none.
    EXPECT_FALSE(trust_.board("unknown.example.com"));

    Favorite edited = test::telnetBoard("Req", "required.example.com", 2301);
    // The favourite itself does not carry the requirement here. The form reads it from the pin
    // store by the host name.
    EXPECT_TRUE(makeForm(edited).requireTrustedCertificate());
}

TEST(EditorShell, TheShellPlaceholderIsTheUsersLoginShell)
{
    const QString shell = FavoriteEditorForm::loginShellPlaceholder();
    // Needs no fixture, because the placeholder is a static function that does not depend on a
    // form.
    EXPECT_FALSE(shell.isEmpty());
    EXPECT_TRUE(shell.startsWith(u'/'));
}

} // namespace
} // namespace tavren
