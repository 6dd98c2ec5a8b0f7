// The registration views offscreen: the guidelines and the sheet that covers a window until "Agree", the
// "Delete Account…" button with its two alerts, and the editor's row, which deletes an account on the
// scripted registration board and forgets its login even when the editor has closed.

#include "RegisterBoardPeerFixture.h"

#include "connections/KeychainHelper.h"
#include "favorites/ui/FavoriteEditorContent.h"
#include "platform/InMemorySecretStore.h"
#include "register/ui/CommunityGuidelinesGate.h"
#include "register/ui/CommunityGuidelinesView.h"
#include "register/ui/DeleteAccountButton.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the registration widgets with simulated clicks and key presses, then checks what is
// visible, which callbacks ran and what the board received. GuidelinesGate supplies a plain window
// for the sheet to cover. DeleteAccount adds a started board, two in-memory secret stores and a
// factory that counts the sessions it makes, and EditorRow puts a favourite for that same board
// into an editor. A deletion goes from a click through the confirmation to pollUntil, which moves
// the test clock on until the wanted state is reached. The stores have to be in place before a
// login is saved.
QStringList labelTexts(QWidget& widget)
{
    QStringList texts;
    // The search reaches nested children too, so a whole view or a single row can be passed.
    // Labels that hold only a picture have no text and are left out.
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

void flushDeletions()
{
    // Objects given to deleteLater() are not destroyed by a plain processEvents(), and no event
    // loop runs around these tests. Sending the deferred deletions by hand, for all receivers,
    // destroys them at a known point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CommunityGuidelinesSheet, ShowsTheFourRulesWithTheirSymbolsAndTheNote)
{
    CommunityGuidelinesView view;
    view.resize(460, 420);
    const QStringList texts = labelTexts(view);
    EXPECT_TRUE(texts.contains(QString::fromUtf8(CommunityGuidelinesView::introduction())));
    EXPECT_TRUE(texts.contains(u"Touch and hold (or right-click) a message or a name to block or report."_s));
    const QStringList symbols { u"hand.raised"_s, u"trash"_s, u"person.crop.circle.badge.xmark"_s,
        u"flag"_s };
    // The order counts: the rule at index i must carry the symbol at index i. Each row is then
    // found by its object name, so the second one is "rule:trash".
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(symbols[i].toStdString());
        const auto& rule = CommunityGuidelinesView::rules()[std::size_t(i)];
        EXPECT_EQ(QLatin1String(rule.symbol), symbols[i]);
        QWidget* row = view.findChild<QWidget*>(u"rule:"_s + symbols[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(labelTexts(*row).contains(QString::fromUtf8(rule.text)));
        // The symbol has to arrive as a drawn picture; a label that merely exists would not be
        // enough.
        EXPECT_FALSE(row->findChild<QLabel*>(u"symbol"_s)->pixmap().isNull());
    }
    // The loop compares the view with the same table the view is built from, so it would accept
    // any wording. Spelling one rule out here catches a change to the table itself.
    EXPECT_EQ(QString::fromUtf8(CommunityGuidelinesView::rules()[0].text),
        u"Objectionable content and abusive behavior aren't tolerated: no harassment, hate speech, threats, "
        "sexual content or spam."_s);
}

class GuidelinesGate : public testing::Test {
protected:
    void SetUp() override
    {
        // The window takes ownership of the content widget here, which is why the fixture never
        // deletes it.
        window.setCentralWidget(content);
        window.resize(700, 500);
    }
    // Runs before the fixture's members are destroyed, so objects waiting for deletion go while
    // the window still exists.
    void TearDown() override { flushDeletions(); }

    QMainWindow window;
    QWidget* content = new QWidget;
    int agreements = 0;
};

TEST_F(GuidelinesGate, NothingCoversTheWindowOnceAgreed)
{
    // With false there is nothing to agree to: no gate is returned, and showing the window and
    // handling its events must not bring one up later.
    EXPECT_EQ(CommunityGuidelinesGate::apply(*content, false, [this] { ++agreements; }), nullptr);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChild<CommunityGuidelinesGate*>(), nullptr);
}

TEST_F(GuidelinesGate, TheSheetCoversTheWindowAndOnlyAgreeClosesIt)
{
    // A QPointer turns null if the gate is destroyed, so the checks below never hold a stale
    // address.
    QPointer<CommunityGuidelinesGate> gate
        = CommunityGuidelinesGate::apply(*content, true, [this] { ++agreements; });
    ASSERT_TRUE(gate);
    // The gate exists as soon as apply() returns but stays hidden; the window showing is what
    // leads to it opening, some events later.
    EXPECT_FALSE(gate->isVisible());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return gate->isVisible(); }));
    EXPECT_EQ(gate->parentWidget(), &window);
    EXPECT_EQ(gate->windowModality(), Qt::WindowModal);
    EXPECT_EQ(gate->windowTitle(), u"Welcome to Tavren Terminal"_s);
    EXPECT_GE(gate->width(), 460);
    EXPECT_GE(gate->height(), 420);
    EXPECT_GE(gate->minimumWidth(), 460);
    EXPECT_GE(gate->minimumHeight(), 420);
    EXPECT_NE(gate->findChild<CommunityGuidelinesView*>(), nullptr);

    // Escape and close() are the two usual ways out of a dialog. Both must be refused, with
    // close() returning false, and neither may count as an agreement.
    QTest::keyClick(gate, Qt::Key_Escape);
    EXPECT_FALSE(gate->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate->isVisible());
    EXPECT_EQ(agreements, 0);

    QTest::mouseClick(&gate->agreeButton(), Qt::LeftButton);
    // The callback runs within the click itself, exactly once, and the sheet is hidden by the time
    // the click returns.
    EXPECT_EQ(agreements, 1);
    EXPECT_FALSE(gate->isVisible());
}

// Seen from the window under the sheet: whether that window had been drawn when the sheet first showed.
class SheetOrder : public QObject {
public:
    SheetOrder(QWidget& window, QWidget& sheet)
        : window_(&window)
        , sheet_(&sheet)
    {
        window.installEventFilter(this);
        sheet.installEventFilter(this);
    }
    bool windowDrawn = false;
    std::optional<bool> windowDrawnWhenSheetShowed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint)
            windowDrawn = true;
        // Only the first showing is recorded, because the optional is filled once. While it is
        // empty the sheet has not been shown at all, which differs from a recorded false: shown
        // before the window was painted.
        if (watched == sheet_ && event->type() == QEvent::Show && !windowDrawnWhenSheetShowed)
            windowDrawnWhenSheetShowed = windowDrawn;
        // The filter only watches. Returning true would swallow the paint and show events it is
        // there to observe.
        return false;
    }

private:
    // Kept as plain QObject pointers because they are only compared with the watched object, never
    // used to call it.
    QObject* window_;
    QObject* sheet_;
};

// The sheet is a window of its own: it is built when it first shows, and it shows once the window under it
// has been drawn, so that neither holds up that window's first frame.
TEST_F(GuidelinesGate, TheSheetIsBuiltWhenItOpensOverTheDrawnWindow)
{
    QPointer<CommunityGuidelinesGate> gate
        = CommunityGuidelinesGate::apply(*content, true, [this] { ++agreements; });
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->findChild<CommunityGuidelinesView*>(), nullptr);
    // Has to be installed before show(), or the window's first paint could pass unseen and the
    // order would be recorded wrongly.
    SheetOrder order(window, *gate);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return gate->isVisible(); }));
    // An empty optional is not equal to true, so this also fails if no show event was seen.
    EXPECT_EQ(order.windowDrawnWhenSheetShowed, true);
    EXPECT_NE(gate->findChild<CommunityGuidelinesView*>(), nullptr);
    EXPECT_NE(gate->findChild<QPushButton*>(u"agree"_s), nullptr);
}

class DeleteAccount : public RegisterPeerFixture {
protected:
    void SetUp() override
    {
        // The stores are members of the fixture and so start empty for each test. Logins saved
        // from here on go to them and not to the user's own keyring.
        SecretStore::replaceForTesting(&preferred, &legacy);
        KeychainHelper::resetForTesting();
        ASSERT_TRUE(board.start());
    }
    void TearDown() override
    {
        // Pending objects are destroyed first, while the stores are still in place. The pointers
        // are then withdrawn before the members they refer to are destroyed.
        flushDeletions();
        SecretStore::replaceForTesting(nullptr, nullptr);
    }

    DeleteAccountButton::Services services()
    {
        // The clock is the fixture's own, so time passes for a deletion only when a test advances
        // it. Counting the calls lets a test show that cancelling never got as far as making a
        // session.
        return { &clock, [this](const RegisterBoard& target) {
                    ++sessionsMade;
                    auto session = makeSession(quint16(target.port));
                    return session;
                } };
    }

    // Steps the clock a poll at a time until `done`, letting the board's bytes arrive in between.
    bool pollUntil(const std::function<bool()>& done)
    {
        // Ends after 200 rounds, so a deletion that never finishes fails the test instead of
        // hanging it. The condition given to waitUntil is always false, so each round spends its
        // full 10 ms, about two seconds in all, while the test clock moves by one poll interval.
        for (int poll = 0; poll < 200; ++poll) {
            if (done())
                return true;
            waitUntil([] { return false; }, 10ms);
            clock.advance(AccountDeletion::pollInterval);
        }
        // Inside the loop the check comes before the step, so the effect of the last step still
        // has to be looked at.
        return done();
    }

    static void choose(QMessageBox* alert, const QString& buttonName)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it; the failure
        // is recorded and the caller carries on.
        ASSERT_NE(alert, nullptr);
        auto* button = alert->findChild<QPushButton*>(buttonName);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    InMemorySecretStore preferred;
    InMemorySecretStore legacy;
    RegisterBoardProcess board;
    int sessionsMade = 0;
};

TEST_F(DeleteAccount, AnEmptyPasswordOrNameKeepsTheButtonDisabled)
{
    DeleteAccountButton button(
        { u"Night Owl"_s, u"127.0.0.1"_s, board.port(), false }, std::nullopt, services());
    button.show();
    // Each pair lacks one half of the login, so neither a name nor a password alone is enough. The
    // click shows that the disabled button opens no confirmation either.
    for (auto [user, password] : { std::pair { u"alice"_s, u""_s }, std::pair { u""_s, u"secret"_s } }) {
        button.setCredentials(user, password);
        EXPECT_FALSE(button.button().isEnabled());
        QTest::mouseClick(&button.button(), Qt::LeftButton);
        EXPECT_EQ(button.confirmation(), nullptr);
    }
    button.setCredentials(u"alice"_s, u"secret"_s);
    EXPECT_TRUE(button.button().isEnabled());
    EXPECT_EQ(button.button().text(), u"Delete Account…"_s);
}

TEST_F(DeleteAccount, ConfirmingDeletesOnTheBoardAndTheResultAlertSaysSo)
{
    DeleteAccountButton button(
        { u"Night Owl"_s, u"127.0.0.1"_s, board.port(), false }, std::nullopt, services());
    button.setCredentials(u"alice"_s, u"secret"_s);
    button.show();
    int deletedCalls = 0;
    QObject context;
    button.setOnDeleted(&context, [&] { ++deletedCalls; });

    QTest::mouseClick(&button.button(), Qt::LeftButton);
    ASSERT_NE(button.confirmation(), nullptr);
    EXPECT_EQ(button.confirmation()->windowTitle(), u"Delete your account?"_s);
    EXPECT_EQ(button.confirmation()->informativeText(),
        AccountDeletion::confirmationMessage(u"alice"_s, u"Night Owl"_s));
    choose(button.confirmation(), u"cancelDelete"_s);
    // Clears away an alert that is waiting for deletion before the next press asks for a
    // confirmation again.
    flushDeletions();
    EXPECT_EQ(sessionsMade, 0);
    EXPECT_FALSE(button.isWorking());

    QTest::mouseClick(&button.button(), Qt::LeftButton);
    choose(button.confirmation(), u"confirmDelete"_s);
    // The working state is set within the click on the confirm button, before the clock has moved
    // or the board has answered.
    EXPECT_TRUE(button.isWorking());
    EXPECT_FALSE(button.button().isEnabled());
    EXPECT_TRUE(button.findChild<QProgressBar*>(u"deleting"_s)->isVisible());
    ASSERT_TRUE(pollUntil([&] { return button.resultAlert() != nullptr; }));
    EXPECT_EQ(button.resultAlert()->windowTitle(), u"Delete Account"_s);
    EXPECT_EQ(button.resultAlert()->informativeText(), u"The account alice on Night Owl has been deleted."_s);
    EXPECT_EQ(button.resultMessage(), u"The account alice on Night Owl has been deleted."_s);
    EXPECT_EQ(deletedCalls, 1);
    EXPECT_FALSE(button.isWorking());
    EXPECT_FALSE(button.findChild<QProgressBar*>(u"deleting"_s)->isVisible());

    choose(button.resultAlert(), u"ok"_s);
    // Dismissing the alert also clears the message, leaving no value and not an empty string.
    EXPECT_EQ(button.resultMessage(), std::nullopt);

    // A second press starts over with a session of its own.
    QTest::mouseClick(&button.button(), Qt::LeftButton);
    choose(button.confirmation(), u"confirmDelete"_s);
    // Sessions are made per confirmed press: none for the cancelled one, then one for each of the
    // two confirmed.
    EXPECT_EQ(sessionsMade, 2);
    ASSERT_TRUE(pollUntil([&] { return !button.isWorking(); }));
}

class EditorRow : public DeleteAccount {
protected:
    Favorite tavrenBoard() const
    {
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        favorite.name = u"Night Owl"_s;
        favorite.host = u"127.0.0.1"_s;
        favorite.port = board.port();
        favorite.isTavren = true;
        favorite.username = u"alice"_s;
        // Built from the host and port, so those have to be set first. It records the type check
        // as done for this very address.
        favorite.serverTypeCheckedFor = Favorite::serverTypeAddress(favorite.host, favorite.port, false);
        return favorite;
    }

    std::unique_ptr<FavoriteEditorContent> makeEditor(std::optional<Favorite> favorite)
    {
        FavoriteEditorContent::Services made;
        made.form.scheduler = &clock;
        made.form.certificateTrust = &trust;
        made.form.hasLoginKey = [] { return false; };
        // This probe never calls back, so no result can change the favourite's board type during a
        // test.
        made.form.probe = [](const QString&, quint16, bool, QObject*, ServerTypeProbe::Done) {};
        made.deletion = services();
        auto editor = std::make_unique<FavoriteEditorContent>(std::move(favorite), std::move(made));
        editor->show();
        QCoreApplication::processEvents();
        return editor;
    }

    bool loginStored() const
    {
        // Looks up by address and not by user name, so any login left for this board counts as
        // stored.
        return KeychainHelper::loadCredential(u"127.0.0.1"_s, board.port(), false).has_value();
    }
};

TEST_F(EditorRow, IsShownForAnEditedTavrenBoardWithAUserNameOverTelnet)
{
    struct Case {
        const char* name;
        std::function<void(Favorite&)> change;
        bool editing;
        bool shown;
    };
    // Each later row departs from the first in one respect, so a failure points to the condition
    // that was missed.
    const Case cases[] = {
        { "tavren board with a login", [](Favorite&) {}, true, true },
        { "new favourite", [](Favorite&) {}, false, false },
        { "no user name", [](Favorite& f) { f.username.reset(); }, true, false },
        { "not a tavren board", [](Favorite& f) { f.isTavren = false; }, true, false },
        { "over ssh", [](Favorite& f) { f.connectionProtocol = ConnectionProtocol::ssh; }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Favorite favorite = tavrenBoard();
        c.change(favorite);
        auto editor = makeEditor(c.editing ? std::optional(favorite) : std::nullopt);
        QWidget* row = editor->findChild<QWidget*>(u"deleteAccountRow"_s);
        // The row may be missing or merely hidden; both count as not shown.
        EXPECT_EQ(row && row->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(labelTexts(*row).contains(
                u"Deletes your account on this board, with the username and password above."_s));
        }
    }
}

TEST_F(EditorRow, DeletingTheAccountForgetsTheStoredLoginAndEmptiesTheFields)
{
    // Saved before the editor is made. The favourite holds a user name but no password, so the
    // enabled button below shows that the stored password reached the form.
    ASSERT_TRUE(KeychainHelper::saveCredential(u"127.0.0.1"_s, board.port(), false, u"alice"_s, u"secret"_s));
    auto editor = makeEditor(tavrenBoard());
    ASSERT_EQ(editor->form().username(), u"alice"_s);
    DeleteAccountButton* button = editor->deleteAccountButton();
    ASSERT_TRUE(button->button().isEnabled());
    QTest::mouseClick(&button->button(), Qt::LeftButton);
    choose(button->confirmation(), u"confirmDelete"_s);
    ASSERT_TRUE(pollUntil([&] { return button->resultAlert() != nullptr; }));
    EXPECT_FALSE(loginStored());
    EXPECT_EQ(editor->form().username(), u""_s);
    EXPECT_EQ(editor->form().password(), u""_s);
    EXPECT_FALSE(button->button().isEnabled());
    // The name was sent to the board in its first message, although the form's field is empty by
    // now.
    EXPECT_EQ(board.frameObjects().first().value("username"), "alice");
}

TEST_F(EditorRow, TheDeletionRunsOnAfterTheEditorClosed)
{
    ASSERT_TRUE(KeychainHelper::saveCredential(u"127.0.0.1"_s, board.port(), false, u"alice"_s, u"secret"_s));
    auto editor = makeEditor(tavrenBoard());
    DeleteAccountButton* button = editor->deleteAccountButton();
    QTest::mouseClick(&button->button(), Qt::LeftButton);
    choose(button->confirmation(), u"confirmDelete"_s);
    // Taken while the button still exists: destroying the editor leaves the plain button pointer
    // dangling, whereas this one turns null if the deletion goes away.
    QPointer<AccountDeletion> deletion = button->deletion();
    ASSERT_TRUE(deletion);
    editor.reset();
    // A deletion may end by being finished or by having been destroyed. The null check comes
    // first, so a destroyed one is never called.
    ASSERT_TRUE(pollUntil([&] { return !deletion || deletion->isFinished(); }));
    EXPECT_FALSE(loginStored());
    // The deletion can be over before the board has reported the last message, so this waits for
    // it. Two messages are expected in all, and the log-off comes last.
    ASSERT_TRUE(waitUntil([&] { return board.frameObjects().size() == 2; }));
    EXPECT_EQ(board.frameObjects().last(), (QJsonObject { { "type", "logoff" } }));
}

} // namespace
