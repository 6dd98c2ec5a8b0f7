// The sign-up sheet offscreen against the scripted registration board, on the test's clock: the guidelines
// first, the name check that waits for the typing to stop, answers that belong to another name, the board's
// password rules and languages, the copied password, a refused and a confirmed registration, and every way
// out of the sheet.

#include "AccessibleNames.h"
#include "RegisterBoardPeerFixture.h"

#include "platform/ui/SheetSize.h"
#include "register/ui/RegisterSheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Mode = RegisterForm::Mode;
using Field = RegisterSheet::Field;
using Destination = RegisterSheet::Destination;

namespace {

// Runs the real sheet against a board process and records what its callbacks hand out. A test
// calls open() or openConnected(), drives the widgets by object name, and moves time with
// clock.advance(); answers that cross the connection are awaited with waitUntil(), since advancing
// the clock does not bring them.
class RegisterSheetPeer : public RegisterPeerFixture {
protected:
    void TearDown() override
    {
        // The sheet was given pointers to this fixture's clock and trust and talks to the board,
        // so it goes first.
        sheet.reset();
        // Objects released with deleteLater() go away when their DeferredDelete event is
        // delivered; no event loop runs at this point, so the events are sent by hand and nothing
        // lingers into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the board and opens the sheet on it; `agreed` is the guidelines agreement at creation.
    void open(QStringList arguments = {}, bool agreed = true, QLocale locale = QLocale(QLocale::German))
    {
        // An ASSERT returns from the function it stands in, which is why the helpers that use one
        // return void.
        ASSERT_TRUE(board->start(arguments));
        RegisterSheet::Services services;
        services.scheduler = &clock;
        // The answer is fixed at creation: pressing "Agree" raises the agreements counter, but
        // this lookup still says what it said before. The move from the guidelines to the form
        // therefore can't depend on asking it again.
        services.guidelinesAccepted = [agreed] { return agreed; };
        services.acceptGuidelines = [this] { ++agreements; };
        services.locale = locale;
        // The first callback stands for saving the login and answers loginSaves as it is at that
        // moment; the second notes where the user went, with an empty optional for leaving without
        // a destination.
        sheet = std::make_unique<RegisterSheet>(
            RegisterBoard { u"Owl Board"_s, u"127.0.0.1"_s, board->port(), false },
            [this](const QString& username, const QString& password) {
                registered.append({ username, password });
                return loginSaves;
            },
            [this](std::optional<Destination> destination) { opened.append(destination); }, nullptr,
            std::move(services));
        // The client gets its trust, guidelines lookup and scheduler before open(), so nothing
        // that opening sets off runs without them.
        TelnetClient& client = sheet->session().telnetClient();
        client.setCertificateTrust(&trust);
        client.setGuidelinesLookup([agreed] { return agreed; });
        client.setScheduler(clientClock);
        sheet->open();
    }

    void openConnected(QStringList arguments = {})
    {
        open(std::move(arguments));
        // Being connected is not enough: the policy carries the languages, the password rules and
        // whether new users are welcome, and the tests read the form these shape.
        ASSERT_TRUE(waitUntil([&] { return sheet->session().isConnected() && sheet->session().policy(); }));
    }

    // Looks through the sheet's whole widget tree. The default type is enough for asking about
    // visibility; a test that clicks or types names the concrete class, which findChild also
    // requires of the match.
    template <typename T = QWidget> T& part(const QString& name)
    {
        T* found = sheet->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return *found;
    }

    // The sentence of a line (a symbol and a text) or of a plain label.
    QString lineText(const QString& name)
    {
        QWidget& widget = part(name);
        if (auto* label = qobject_cast<QLabel*>(&widget))
            return label->text();
        // In a line the symbol is a label too, so the sentence is the last label found. A widget
        // without labels gives an empty string.
        const QList<QLabel*> labels = widget.findChildren<QLabel*>();
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // Visibility is asked relative to the sheet, so the answer tells whether the part or a parent
    // inside the sheet is hidden, whether or not the sheet itself is on screen.
    bool shows(const QString& name) { return part(name).isVisibleTo(sheet.get()); }

    // Types a name and lets the check go out and come back.
    void typeCheckedName(const QString& name)
    {
        // Setting the text is enough to start the delay here; the own-password field, in contrast,
        // listens for an edit.
        part<QLineEdit>(u"username"_s).setText(name);
        clock.advance(RegisterSheet::checkDelay);
        // Any answer ends this wait, even one for a different name. Tests with a misleading board
        // rely on that: the answer has arrived, and they can look at what the sheet made of it.
        ASSERT_TRUE(waitUntil([&] { return sheet->session().availability().has_value(); }));
    }

    // Picks the frames of one type from the board's log and keeps their order, so first() is the
    // oldest and last() the newest. An empty list means that no such frame has been logged so far.
    QList<QJsonObject> requests(const QString& type)
    {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : board->frameObjects())
            if (frame.value("type") == type)
                found.append(frame);
        return found;
    }

    // Arguments are given at start(), so a test that needs a second scenario or policy puts a new
    // process here, after it has reset the sheet that used the old one.
    std::unique_ptr<RegisterBoardProcess> board = std::make_unique<RegisterBoardProcess>();
    std::unique_ptr<RegisterSheet> sheet;
    int agreements = 0;
    bool loginSaves = true; // what saving the accepted login answers
    // Name and password as handed over for saving. The pair is noted before loginSaves is
    // returned, so a failed save appears here too.
    QList<std::pair<QString, QString>> registered;
    // One entry per call, so comparing the whole list also proves that the callback ran exactly
    // once.
    QList<std::optional<Destination>> opened;
};

TEST_F(RegisterSheetPeer, TheGuidelinesComeFirstWhileTheConnectionIsMadeAndAgreeLeadsToTheForm)
{
    open({}, false);
    EXPECT_EQ(sheet->mode(), Mode::guidelines);
    EXPECT_EQ(sheet->windowTitle(), u"Community Guidelines"_s);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->minimumWidth(), 460);
    EXPECT_GE(sheet->minimumHeight(), 520);
    EXPECT_TRUE(shows(u"agree"_s));
    EXPECT_FALSE(shows(u"create"_s));
    ASSERT_TRUE(waitUntil([&] { return sheet->session().isConnected(); }))
        << "connects behind the guidelines";
    // Far more than the 300 ms after which the form takes the focus: that delay must not run while
    // the guidelines are showing.
    clock.advance(1s);
    EXPECT_EQ(sheet->requestedFocus(), std::nullopt);

    part<QPushButton>(u"agree"_s).click();
    EXPECT_EQ(agreements, 1);
    EXPECT_EQ(sheet->mode(), Mode::form);
    EXPECT_EQ(sheet->windowTitle(), u"Create Account"_s);
    EXPECT_TRUE(shows(u"create"_s));
    EXPECT_FALSE(shows(u"agree"_s));
    // The focus delay counts from "Agree": nothing at 299 ms, the name field at 300 ms. The second
    // spent on the guidelines earlier doesn't count towards it.
    clock.advance(299ms);
    EXPECT_EQ(sheet->requestedFocus(), std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(sheet->requestedFocus(), Field::username);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RegisterSheetPeer, CancelOnTheGuidelinesClosesSaysNowhereAndEndsTheSession)
{
    open({}, false);
    ASSERT_TRUE(waitUntil([&] { return sheet->session().isConnected(); }));
    part<QPushButton>(u"cancel"_s).click();
    EXPECT_FALSE(sheet->isVisible());
    // "Cancel" reports an empty destination, which differs from not calling back at all, as
    // happens when the sheet is rejected.
    EXPECT_EQ(opened, QList<std::optional<Destination>> { std::nullopt });
    EXPECT_EQ(agreements, 0);
    ASSERT_TRUE(waitUntil([&] { return !requests(u"logoff"_s).isEmpty(); }));
    // The connection outlives the goodbye by this delay on the test's clock. The logoff frame is
    // awaited first, so the board has it before time moves on.
    clock.advance(RegisterSession::logoffCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board->hasRecord("afterLogoff", true); }));
}

TEST_F(RegisterSheetPeer, OnlyANameLeftAloneForTheDelayIsChecked)
{
    openConnected();
    EXPECT_FALSE(shows(u"banner"_s)) << "connected, new users welcome";
    QLineEdit& name = part<QLineEdit>(u"username"_s);
    name.setText(u"ab"_s);
    // Typing again restarts the wait. "ab" has used 300 of 450 ms when "abc" replaces it; 449 ms
    // later nothing has gone out, although 749 ms have passed since "ab", and the next millisecond
    // sends "abc".
    clock.advance(300ms);
    name.setText(u"abc"_s);
    clock.advance(449ms);
    EXPECT_TRUE(requests(u"check"_s).isEmpty());
    clock.advance(1ms);
    EXPECT_TRUE(shows(u"status"_s));
    EXPECT_EQ(lineText(u"status"_s), u"Checking…"_s);
    ASSERT_TRUE(waitUntil([&] { return sheet->session().availability().has_value(); }));
    EXPECT_EQ(lineText(u"status"_s), u"Available"_s);
    // Comparing the whole list shows that "ab" was never sent and that the frame holds nothing
    // beyond its type and the name.
    EXPECT_EQ(requests(u"check"_s), (QList<QJsonObject> { { { "type", "check" }, { "username", "abc" } } }));
    // Return in the name field moves on to the e-mail field rather than submitting the form.
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(sheet->requestedFocus(), Field::email);

    // A change forgets the answer at once; a name too short after trimming is never sent.
    name.setText(u" a\t"_s);
    // No time passes and no events are awaited between the change and these checks, so the old
    // answer must be dropped within the change itself. Otherwise "Available" would stand beside a
    // name nobody has asked about.
    EXPECT_FALSE(sheet->session().availability());
    EXPECT_FALSE(shows(u"status"_s));
    EXPECT_FALSE(sheet->isCheckPending());
    // Longer than the check delay, so a check wrongly left waiting for the one-letter name would
    // come due here, before the next name is typed.
    clock.advance(1s);
    name.setText(u"  sysop "_s);
    clock.advance(RegisterSheet::checkDelay);
    ASSERT_TRUE(waitUntil([&] { return sheet->session().availability().has_value(); }));
    EXPECT_EQ(requests(u"check"_s).last().value("username"), "sysop") << "the trimmed name";
    EXPECT_EQ(lineText(u"status"_s), u"That name is taken."_s);
    EXPECT_FALSE(part<QPushButton>(u"create"_s).isEnabled());
}

TEST_F(RegisterSheetPeer, AnAnswerForAnotherNameShowsNothingAndKeepsCreateDisabled)
{
    for (const char* scenario : { "other-name", "other-case" }) {
        SCOPED_TRACE(scenario);
        board = std::make_unique<RegisterBoardProcess>();
        openConnected({ u"--scenario"_s, QString::fromLatin1(scenario) });
        typeCheckedName(u"newbie"_s);
        // The session holds an answer by now, but it isn't for "newbie". The sheet has to compare
        // names before it trusts an answer; otherwise a late reply could enable "Create" for a
        // name that was not checked.
        EXPECT_FALSE(shows(u"status"_s));
        EXPECT_FALSE(part<QPushButton>(u"create"_s).isEnabled());
        // The next round replaces the board process, so the sheet connected to it has to be gone
        // first.
        sheet.reset();
    }
}

TEST_F(RegisterSheetPeer, ARegistrationSendsTheTrimmedFormAndTheWelcomeOpensTheChosenPlace)
{
    openConnected();
    // Trimming takes the outer spaces and the tab but leaves the inner space: the board gets "new
    // user".
    typeCheckedName(u"  new user\t"_s);
    // An e-mail of nothing but spaces counts as not given, so the frame has no "email" member
    // instead of an empty one.
    part<QLineEdit>(u"email"_s).setText(u"   "_s);
    part<QToolButton>(u"optionalProfile"_s).click();
    part<QLineEdit>(u"realName"_s).setText(u" Ann Lee "_s);
    EXPECT_TRUE(shows(u"language"_s)) << "two languages offered";
    EXPECT_EQ(part<QComboBox>(u"language"_s).currentData().toString(), u"de"_s) << "the locale's, offered";
    // A copy taken before "Create", because "Generate another" replaces the password in the fields
    // further down.
    const QString password = sheet->fields().password;
    QPushButton& create = part<QPushButton>(u"create"_s);
    ASSERT_TRUE(create.isEnabled());
    create.click();
    // Checked right after the click, before an answer can have been handled: the button changes
    // and locks at once, so a second click can't register twice.
    EXPECT_EQ(create.text(), u"Creating…"_s);
    EXPECT_FALSE(create.isEnabled());
    // A new password drawn while the board answers is not the account's.
    part<QToolButton>(u"generate"_s).click();
    EXPECT_NE(sheet->fields().password, password);
    ASSERT_TRUE(waitUntil([&] { return sheet->mode() == Mode::welcome; }));

    // The password saved is the one that was sent, not the one the fields hold when the answer
    // comes.
    EXPECT_EQ(registered, (QList<std::pair<QString, QString>> { { u"new user"_s, password } }));
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens before the user chooses";
    EXPECT_EQ(sheet->windowTitle(), u"Welcome"_s);
    EXPECT_FALSE(shows(u"cancel"_s)) << "no toolbar";
    EXPECT_EQ(part<QLabel>(u"headline"_s).text(), u"You're in, new user!"_s);
    EXPECT_EQ(
        part<QLabel>(u"welcomeSubtitle"_s).text(), u"Your login is saved. Where would you like to go?"_s);
    EXPECT_FALSE(shows(u"unsavedPassword"_s));
    EXPECT_EQ(sheet->isLoginSaved(), true);
    EXPECT_EQ(requests(u"register"_s),
        (QList<QJsonObject> { { { "type", "register" }, { "username", "new user" }, { "password", password },
            { "language", "de" }, { "realName", "Ann Lee" } } }))
        << "no e-mail, no empty location";

    part<QPushButton>(u"forums"_s).click();
    EXPECT_EQ(opened, QList<std::optional<Destination>> { Destination::forums });
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(registered.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !requests(u"logoff"_s).isEmpty(); }));
    // The sheet is destroyed while the logoff delay still runs. Closing the connection must not
    // depend on it, so the board still sees the end once the clock moves on.
    sheet.reset();
    clock.advance(RegisterSession::logoffCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board->hasRecord("afterLogoff", true); }));
    EXPECT_EQ(requests(u"logoff"_s).size(), 1) << "the button, the hiding and the end say goodbye once";
}

// Without a keyring the accepted login would be lost: the welcome says it was not saved and shows the
// password the board accepted (not one drawn since), in the clear, with a copy button.
TEST_F(RegisterSheetPeer, ALoginThatCannotBeSavedIsShownOnTheWelcomeWithItsCopyButton)
{
    loginSaves = false;
    openConnected();
    typeCheckedName(u"auditor"_s);
    const QString password = sheet->fields().password;
    part<QPushButton>(u"create"_s).click();
    // Clicked between sending and the answer so that the sent password and the one in the fields
    // differ. Without this the checks below would pass even if the sheet saved or showed the wrong
    // one.
    part<QToolButton>(u"generate"_s).click();
    ASSERT_TRUE(waitUntil([&] { return sheet->mode() == Mode::welcome; }));

    EXPECT_EQ(registered, (QList<std::pair<QString, QString>> { { u"auditor"_s, password } }));
    EXPECT_EQ(sheet->isLoginSaved(), false);
    EXPECT_EQ(part<QLabel>(u"headline"_s).text(), u"You're in, auditor!"_s);
    const QString subtitle = part<QLabel>(u"welcomeSubtitle"_s).text();
    EXPECT_EQ(subtitle,
        u"Your login couldn't be saved in the keyring, so keep this password somewhere safe. It is used once "
        "for the window you open now. Where would you like to go?"_s);
    EXPECT_FALSE(subtitle.contains(u"Your login is saved"_s));
    EXPECT_TRUE(shows(u"unsavedPassword"_s));
    EXPECT_EQ(part<QLabel>(u"unsavedPasswordText"_s).text(), password);
    part<QToolButton>(u"copyUnsavedPassword"_s).click();
    QClipboard* clipboard = QGuiApplication::clipboard();
    EXPECT_EQ(clipboard->text(), password);
    // Clipboard managers that know this hint, such as KDE's, keep the text out of their history.
    EXPECT_EQ(clipboard->mimeData()->data(u"x-kde-passwordManagerHint"_s), "secret");

    part<QPushButton>(u"chat"_s).click();
    EXPECT_EQ(opened, QList<std::optional<Destination>> { Destination::chat });
}

TEST(RegisterFormNames, ABoardsNameInATitleIsCutToTheLimit)
{
    const QString huge(60'000, u'W');
    EXPECT_EQ(RegisterForm::accountTitle(std::nullopt, huge),
        u"Account on "_s + QString(RegisterForm::titleNameLimit, u'W') + u'…');
    EXPECT_EQ(RegisterForm::accountTitle(std::nullopt, u"Owl Board"_s), u"Account on Owl Board"_s);
    // A value-initialized state stands for a connection still being made, so the banner is the
    // connecting one.
    RegisterForm::SessionState connecting {};
    // Two ellipses are right here: the first marks the cut name, the second belongs to the
    // sentence "Connecting to …".
    EXPECT_EQ(RegisterForm::banner(connecting, huge)->text,
        u"Connecting to "_s + QString(RegisterForm::titleNameLimit, u'W') + u"……"_s);
    // A pair of surrogates is never cut in two.
    QString faces = u"x"_s;
    // Each owl takes two UTF-16 units, so the text has 1 + 40 × 2 = 81. The leading "x" puts the
    // pairs at odd positions, and a cut at an even limit falls inside one. At a limit of 4 that
    // would leave "x", an owl and half an owl; stepping back to 3 drops the half.
    for (int i = 0; i < 40; ++i)
        faces += QString::fromUcs4(U"\U0001F989", 1);
    EXPECT_EQ(RegisterForm::titleName(faces), faces.left(RegisterForm::titleNameLimit - 1) + u'…');
}

TEST_F(RegisterSheetPeer, ARefusedRegistrationShowsTheBoardsWordsAndCanBeTriedAgain)
{
    openConnected({ u"--scenario"_s, u"reject"_s });
    typeCheckedName(u"newbie"_s);
    part<QPushButton>(u"useMyOwn"_s).click();
    QLineEdit& own = part<QLineEdit>(u"ownPassword"_s);
    // Real key presses, since the field reacts to editing. The outer spaces are part of the
    // password and must reach the board, unlike those around the name, the e-mail or the real
    // name.
    QTest::keyClicks(&own, u" my pass 1234 "_s);
    part<QPushButton>(u"create"_s).click();
    ASSERT_TRUE(waitUntil([&] { return !requests(u"register"_s).isEmpty(); }));
    EXPECT_EQ(requests(u"register"_s).first().value("password"), u" my pass 1234 "_s) << "as typed";
    ASSERT_TRUE(waitUntil([&] { return sheet->session().lastError().has_value(); }));
    EXPECT_TRUE(shows(u"error"_s));
    EXPECT_EQ(lineText(u"error"_s), u"That email address is already in use."_s);
    EXPECT_EQ(sheet->mode(), Mode::form);
    // Ready again without a new name check: the refusal leaves the earlier "Available" in place.
    EXPECT_TRUE(part<QPushButton>(u"create"_s).isEnabled());
    EXPECT_EQ(part<QPushButton>(u"create"_s).text(), u"Create"_s);
    EXPECT_TRUE(registered.isEmpty());
}

TEST_F(RegisterSheetPeer, AfterTheAccountExistsALostConnectionLeavesTheWelcomeWorking)
{
    openConnected({ u"--scenario"_s, u"close-after"_s });
    typeCheckedName(u"newbie"_s);
    part<QPushButton>(u"create"_s).click();
    ASSERT_TRUE(waitUntil([&] { return sheet->mode() == Mode::welcome; }));
    // Waits for the drop itself before looking at the mode again; checked sooner, the welcome
    // might merely not have heard of it yet.
    ASSERT_TRUE(waitUntil([&] { return !sheet->session().telnetClient().isConnected(); }));
    EXPECT_EQ(sheet->mode(), Mode::welcome);
    EXPECT_EQ(registered.size(), 1);
    part<QPushButton>(u"notNow"_s).click();
    EXPECT_EQ(opened, QList<std::optional<Destination>> { std::nullopt });
}

TEST_F(RegisterSheetPeer, TheBoardsPolicyShapesTheForm)
{
    // No new users: the orange banner and no "Create" even for a free name.
    openConnected({ u"--policy"_s, u"{\"allowNewUsers\": false}"_s });
    // The sheet was opened for "Owl Board", so the name in this sentence is not the one it was
    // given but the one learned from the board.
    EXPECT_EQ(lineText(u"banner"_s), u"Night Owl is not accepting new users right now."_s);
    EXPECT_EQ(part(u"banner"_s).findChild<QLabel*>(u"symbol"_s)->property("symbol"), u"hand.raised"_s);
    typeCheckedName(u"newbie"_s);
    // Whether a name is free and whether new users are welcome are separate matters: the line
    // still says "Available" while "Create" stays off.
    EXPECT_EQ(lineText(u"status"_s), u"Available"_s);
    EXPECT_FALSE(part<QPushButton>(u"create"_s).isEnabled());
    sheet.reset();

    // One language the locale does not speak: no picker, the board's default is sent.
    board = std::make_unique<RegisterBoardProcess>();
    openConnected({ u"--policy"_s,
        u"{\"languages\": [{\"code\": \"fr\", \"name\": \"Français\"}], \"defaultLanguage\": \"fr\"}"_s });
    EXPECT_FALSE(shows(u"language"_s));
    EXPECT_EQ(sheet->fields().language, u"fr"_s);
    sheet.reset();

    // A minimum above a generated password's 19 characters: the problem shows until the user's own is long
    // enough.
    board = std::make_unique<RegisterBoardProcess>();
    openConnected({ u"--policy"_s, u"{\"minLength\": 24, \"requireSymbol\": true}"_s });
    typeCheckedName(u"newbie"_s);
    EXPECT_TRUE(shows(u"problem"_s));
    EXPECT_EQ(lineText(u"problem"_s), u"At least 24 characters."_s);
    EXPECT_FALSE(part<QPushButton>(u"create"_s).isEnabled());
    part<QPushButton>(u"useMyOwn"_s).click();
    EXPECT_TRUE(sheet->fields().useOwnPassword);
    // Choosing one's own starts from an empty password; the generated one is not carried over.
    EXPECT_EQ(sheet->fields().password, u""_s);
    EXPECT_EQ(sheet->requestedFocus(), Field::password);
    EXPECT_TRUE(shows(u"ownPassword"_s));
    EXPECT_FALSE(shows(u"generatedPassword"_s));
    EXPECT_EQ(lineText(u"problem"_s), u"At least 24 characters."_s) << "at once, for the empty password";
    EXPECT_TRUE(lineText(u"passwordHelp"_s).startsWith(u"Saved in your keyring and used"_s));
    QLineEdit& own = part<QLineEdit>(u"ownPassword"_s);
    // Exactly 24 characters, so the length rule is met at its boundary and the next unmet rule
    // shows. The spaces don't count as symbols; the "!" added below does.
    own.setText(u"correct horse battery 42"_s);
    // setText() emits textChanged but not textEdited, the signal of a user's edit, so the test
    // emits it itself.
    emit own.textEdited(own.text());
    EXPECT_EQ(lineText(u"problem"_s), u"Needs a symbol."_s);
    own.setText(u"correct horse battery 42!"_s);
    emit own.textEdited(own.text());
    EXPECT_FALSE(shows(u"problem"_s));
    // The name's answer has survived the change of password mode, so meeting the password rules is
    // all that was lacking.
    EXPECT_TRUE(part<QPushButton>(u"create"_s).isEnabled());

    // Back to a generated one: a new password, not the one before.
    part<QPushButton>(u"generateOne"_s).click();
    EXPECT_FALSE(sheet->fields().useOwnPassword);
    EXPECT_EQ(sheet->fields().password.size(), 19);
    EXPECT_EQ(lineText(u"problem"_s), u"At least 24 characters."_s);
}

TEST_F(RegisterSheetPeer, ThePasswordChoiceIsAPairOfRadioButtonsThatTheArrowKeysMove)
{
    openConnected();
    sheet->activateWindow();
    // Keyboard focus needs an active window; without this wait the arrow keys below could come too
    // early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    auto& generate = part<QPushButton>(u"generateOne"_s);
    auto& own = part<QPushButton>(u"useMyOwn"_s);
    // Asks the accessibility interface rather than the button, so the test sees what a screen
    // reader is told. The checked state is a bit-field and is turned into a bool to match the
    // expected pairs.
    const auto announced = [](QPushButton& segment) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&segment);
        return std::pair { node->role(), bool(node->state().checked) };
    };
    EXPECT_EQ(announced(generate), std::pair(QAccessible::RadioButton, true));
    EXPECT_EQ(announced(own), std::pair(QAccessible::RadioButton, false));

    generate.setFocus(Qt::TabFocusReason);
    // One arrow key has to do everything a click does: move the check mark, switch the form's mode
    // and show the other field.
    QTest::keyClick(&generate, Qt::Key_Right);
    EXPECT_EQ(announced(own), std::pair(QAccessible::RadioButton, true));
    EXPECT_EQ(announced(generate), std::pair(QAccessible::RadioButton, false));
    EXPECT_TRUE(sheet->fields().useOwnPassword);
    EXPECT_TRUE(shows(u"ownPassword"_s));

    own.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&own, Qt::Key_Left);
    EXPECT_TRUE(generate.isChecked());
    EXPECT_FALSE(sheet->fields().useOwnPassword);
    EXPECT_TRUE(shows(u"generatedPassword"_s));
}

TEST_F(RegisterSheetPeer, EveryFocusableControlOfTheFormHasAName)
{
    openConnected();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // The profile's fields are hidden until this click, and the own-password field until
    // "useMyOwn", so the report is made in both password modes with the profile open.
    part<QAbstractButton>(u"optionalProfile"_s).click();
    EXPECT_EQ(unnamedFocusableReport(sheet.get()), "") << "with a generated password";
    part<QPushButton>(u"useMyOwn"_s).click();
    EXPECT_EQ(unnamedFocusableReport(sheet.get()), "") << "with the user's own";
}

// At 2× a laptop's screen has about 640 × 380 points of room: the sheet and its minimum give way to it,
// and the form scrolls.
TEST(RegisterSheetSize, TheSheetAndItsMinimumGiveWayToTheScreensRoom)
{
    const QSize wanted(500, 640);
    const QSize minimum(RegisterSheet::sheetMinimumWidth, RegisterSheet::sheetMinimumHeight);
    // Width and height are limited separately, for the size and for the minimum. With a room of
    // 1280 × 600 the height drops from 640 to 600 and the 460 × 520 minimum stays; at 400 × 300
    // all four numbers give way, so the minimum doesn't exceed the size. A default QSize is
    // invalid and sets no limit.
    const struct {
        QSize room;
        QSize size;
        QSize minimum;
    } cases[] = {
        { { 1920, 1050 }, wanted, minimum }, { { 1280, 600 }, { 500, 600 }, { 460, 520 } },
        { { 640, 380 }, { 500, 380 }, { 460, 380 } }, { { 400, 300 }, { 400, 300 }, { 400, 300 } },
        { {}, wanted, minimum }, // no screen known
    };
    for (const auto& fit : cases) {
        const SheetSize fitted = sheetSizeWithin(wanted, minimum, fit.room);
        EXPECT_EQ(fitted.size, fit.size) << fit.room.width() << "x" << fit.room.height();
        EXPECT_EQ(fitted.minimum, fit.minimum) << fit.room.width() << "x" << fit.room.height();
    }
}

TEST_F(RegisterSheetPeer, CopyMarksTheClipboardSecretAndTheCheckMarkLastsFromEachCopy)
{
    openConnected();
    const QString first = sheet->fields().password;
    QToolButton& copy = part<QToolButton>(u"copy"_s);
    copy.click();
    QClipboard* clipboard = QGuiApplication::clipboard();
    EXPECT_EQ(clipboard->text(), first);
    EXPECT_EQ(clipboard->mimeData()->data(u"x-kde-passwordManagerHint"_s), "secret");
    EXPECT_TRUE(sheet->isCopied());
    EXPECT_EQ(copy.property("symbol"), u"checkmark"_s);
    clock.advance(1s);
    // Copying again doesn't extend the running mark. The first copy was at 0 s and this one at 1
    // s; the mark is still there at 1.499 s and gone at 1.5 s, although this copy is then only
    // half a second old.
    copy.click();
    clock.advance(499ms);
    EXPECT_TRUE(sheet->isCopied());
    clock.advance(1ms);
    EXPECT_FALSE(sheet->isCopied()) << "1.5 s after the first copy";
    EXPECT_EQ(copy.property("symbol"), u"doc.on.doc"_s);

    // "Generate another" leaves the clipboard, the mark and the reveal alone.
    part<QToolButton>(u"reveal"_s).click();
    // Copied before "Generate another", so the clipboard still holds the first password while the
    // fields already have a new one.
    copy.click();
    part<QToolButton>(u"generate"_s).click();
    EXPECT_NE(sheet->fields().password, first);
    EXPECT_TRUE(sheet->isCopied());
    EXPECT_TRUE(sheet->isPasswordRevealed());
    EXPECT_EQ(part<QLabel>(u"passwordText"_s).text(), sheet->fields().password);
    EXPECT_EQ(clipboard->text(), first);

    // A minute after its copy the password leaves the clipboard; something copied since stays.
    clock.advance(RegisterSheet::clipboardLifetime - 1500ms);
    EXPECT_EQ(clipboard->text(), QString());
    copy.click();
    clipboard->setText(u"something else"_s);
    // The deadlines of the earlier repeats fall into this step as well as that of the last copy.
    // None may clear the clipboard, so the sheet has to look at what it holds before emptying it.
    clock.advance(RegisterSheet::clipboardLifetime);
    EXPECT_EQ(clipboard->text(), u"something else"_s);
}

TEST_F(RegisterSheetPeer, TheGeneratedPasswordShowsTwelveBulletsUntilRevealed)
{
    openConnected();
    QLabel& text = part<QLabel>(u"passwordText"_s);
    QToolButton& reveal = part<QToolButton>(u"reveal"_s);
    // The count is fixed and doesn't follow the password, which has 19 characters.
    EXPECT_EQ(text.text(), QString(12, QChar(0x2022)));
    EXPECT_EQ(reveal.toolTip(), u"Reveal"_s);
    EXPECT_TRUE(lineText(u"passwordHelp"_s).startsWith(u"Saved in your keyring, so you never"_s));
    EXPECT_FALSE(shows(u"problem"_s)) << "a generated password meets the board's rules";
    reveal.click();
    EXPECT_EQ(text.text(), sheet->fields().password);
    EXPECT_EQ(reveal.toolTip(), u"Hide"_s);
    EXPECT_EQ(reveal.property("symbol"), u"eye.slash"_s);
}

TEST_F(RegisterSheetPeer, ClosingAnyOtherWayEndsTheSessionWithoutADestination)
{
    openConnected();
    part<QLineEdit>(u"username"_s).setText(u"pending"_s);
    sheet->reject(); // Escape, the window's close
    EXPECT_FALSE(sheet->isVisible());
    // Unlike "Cancel", which reports an empty destination, rejecting the sheet makes no call at
    // all.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !requests(u"logoff"_s).isEmpty(); }));
    // The name check still waiting finds the session gone and sends nothing.
    clock.advance(RegisterSheet::checkDelay);
    // Lets anything the clock step queued run before the check frames are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests(u"check"_s).isEmpty());
}

TEST_F(RegisterSheetPeer, TheBannerSaysConnectingThenTheErrorWhenTheBoardCannotBeReached)
{
    RegisterSheet::Services services;
    services.scheduler = &clock;
    services.guidelinesAccepted = [] { return true; };
    // Built by hand instead of with open(), which would start a board; here the port has nobody
    // listening. No save callback is needed because no registration can get through.
    sheet = std::make_unique<RegisterSheet>(
        RegisterBoard { u"Owl Board"_s, u"127.0.0.1"_s, unusedPort(), false }, nullptr,
        [this](std::optional<Destination> destination) { opened.append(destination); }, nullptr,
        std::move(services));
    sheet->session().telnetClient().setScheduler(clientClock);
    sheet->open();
    // Read straight after open() without waiting, so the banner has to be there from the start and
    // not appear with the first event from the connection.
    EXPECT_EQ(lineText(u"banner"_s), u"Connecting to Owl Board…"_s);
    EXPECT_EQ(part(u"banner"_s).findChild<QLabel*>(u"symbol"_s)->property("symbol"),
        u"antenna.radiowaves.left.and.right"_s);
    ASSERT_TRUE(waitUntil([&] { return sheet->session().connectionError().has_value(); }));
    EXPECT_EQ(lineText(u"banner"_s), u"Could not connect to the BBS."_s);
    EXPECT_FALSE(part<QPushButton>(u"create"_s).isEnabled());
    // "Cancel" on the form reports an empty destination just as it does on the guidelines, even
    // though no connection was ever made.
    part<QPushButton>(u"cancel"_s).click();
    EXPECT_EQ(opened, QList<std::optional<Destination>> { std::nullopt });
}

} // namespace
