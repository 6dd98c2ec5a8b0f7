// The editor panel, its password field and certificate notice, offscreen.
#include "EditorFixture.h"

#include "favorites/OwnerAuthentication.h"
#include "favorites/ui/FavoriteEditorPanel.h"
#include "favorites/ui/RevealablePasswordField.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tavren {
namespace {

using namespace std::chrono_literals;

// An owner check the test answers.
struct FakeOwner final : OwnerAuthentication {
    bool canEvaluate() override { return available; }
    QString missingSetup() override { return missing; }
    // The reply is queued instead of being called, so a test can look at the field between the
    // question and the answer. The context object is ignored: a queued reply outlives nothing by
    // itself, and a test has to answer while the asking field still exists.
    void evaluate(const QString& reason, QObject*, std::function<void(bool)> reply) override
    {
        reasons << reason;
        pending.push_back(std::move(reply));
    }
    // Answers the oldest question first. The reply is moved out and its entry erased before it
    // runs, so a reply that asks again adds to a list that is already consistent.
    void answer(bool allowed)
    {
        ASSERT_FALSE(pending.empty());
        auto reply = std::move(pending.front());
        pending.erase(pending.begin());
        reply(allowed);
    }
    bool available = true;
    // Empty means the setup is complete; any other text is the sentence the field is expected to
    // show.
    QString missing;
    QStringList reasons;
    std::vector<std::function<void(bool)>> pending;
};

// The field gets pointers to the owner and the scheduler. Members are built in the order they are
// declared and destroyed in reverse, so both must stay above the field to outlive it.
class PasswordField : public testing::Test {
protected:
    FakeOwner owner;
    ManualScheduler scheduler;
    RevealablePasswordField field { "Optional", nullptr, &owner, &scheduler };
    QToolButton* reveal() { return field.findChild<QToolButton*>("reveal"); }
    QToolButton* copy() { return field.findChild<QToolButton*>("copy"); }
};

TEST_F(PasswordField, AnEmptyPasswordOffersNothing)
{
    // A child of a window that was not shown reports itself invisible, so without this call the
    // two checks below would pass whatever the field did.
    field.show();
    EXPECT_FALSE(reveal()->isVisible());
    EXPECT_FALSE(copy()->isVisible());
    field.setText("pw");
    EXPECT_TRUE(reveal()->isVisible());
    EXPECT_EQ(reveal()->toolTip(), "Show Password");
}

TEST_F(PasswordField, ShowingAsksTheOwnerOnceForTheLifeOfTheField)
{
    field.setText("s3cret");
    field.toggleReveal();
    EXPECT_EQ(owner.reasons, QStringList { "Show the saved password" });
    // Asking alone must not reveal anything; the text turns readable only when the reply arrives
    // with true.
    EXPECT_FALSE(field.isRevealed());
    owner.answer(true);
    EXPECT_TRUE(field.isRevealed());
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reveal()->toolTip(), "Hide Password");
    // The first call hides the password and the second shows it again. The count of reasons stays
    // at 1, so hiding does not lock the field again.
    field.toggleReveal();
    field.toggleReveal();
    EXPECT_TRUE(field.isRevealed());
    EXPECT_EQ(owner.reasons.size(), 1);
}

TEST_F(PasswordField, ARefusedOrUnavailableCheckLeavesEverythingAsItWas)
{
    // The clipboard is shared by the whole process, so a known text goes in first; finding it
    // again afterwards shows that the copy did not happen.
    QGuiApplication::clipboard()->setText("before");
    field.setText("s3cret");
    field.copyPassword();
    owner.answer(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(field.isUnlocked());

    // The refused question has already left the queue, so an empty queue below means that neither
    // call asked a new one.
    owner.available = false;
    field.toggleReveal();
    field.copyPassword();
    EXPECT_TRUE(owner.pending.empty());
    EXPECT_FALSE(field.isRevealed());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Our polkit action is not installed: show and copy say so under the field instead of doing nothing, and
// ask nothing; once it is there the check goes ahead and the sentence goes.
TEST_F(PasswordField, AMissingPolkitActionIsToldInASentence)
{
    QGuiApplication::clipboard()->setText("before");
    field.setText("s3cret");
    field.show();
    auto* problem = field.findChild<QLabel*>("revealProblem");
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->isVisible());
    owner.missing = QString::fromUtf8(PolkitOwnerAuthentication::missingActionSentence);
    for (auto action : { &RevealablePasswordField::toggleReveal, &RevealablePasswordField::copyPassword }) {
        // Hidden again before each round, so that copying has to bring the sentence up itself
        // instead of finding it left over from showing.
        problem->hide();
        (field.*action)();
        EXPECT_TRUE(problem->isVisible());
        EXPECT_EQ(problem->text(), owner.missing);
    }
    EXPECT_TRUE(owner.pending.empty());
    EXPECT_FALSE(field.isRevealed());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    owner.missing.clear();
    // The sentence goes as soon as the question is put, before the owner has answered it.
    field.toggleReveal();
    EXPECT_FALSE(problem->isVisible());
    owner.answer(true);
    EXPECT_TRUE(field.isRevealed());
}

TEST_F(PasswordField, ACopiedPasswordIsMarkedSecretAndLeavesTheClipboardAfterAMinute)
{
    // The spaces at both ends check that the password is copied exactly, without trimming.
    field.setText(" s3cret ");
    field.copyPassword();
    owner.answer(true);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), " s3cret ");
    EXPECT_EQ(data->data(RevealablePasswordField::passwordManagerHint), "secret");
    // Copying unlocks the field but leaves the text masked; being unlocked and being revealed are
    // separate states.
    EXPECT_FALSE(field.isRevealed());
    // The two steps bracket the limit: at 59 seconds the password is still there, and one more
    // second makes 60 and clears it.
    scheduler.advance(59s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " s3cret ");
    scheduler.advance(1s);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // Something the user copied since stays.
    field.copyPassword(); // unlocked: no second question
    EXPECT_TRUE(owner.pending.empty());
    // Replaces the copied password before its minute is over, so the clearing that falls due at 60
    // seconds meets a text that is not the field's own.
    QGuiApplication::clipboard()->setText("mine");
    scheduler.advance(60s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "mine");
}

class EditorPanel : public test::EditorFixture {
protected:
    // Opens a panel on the fixture's services and the fake owner, and remembers it in panel_,
    // which the other helpers use. Saved favorites land in saved_.
    FavoriteEditorPanel* open(std::optional<Favorite> favorite = std::nullopt)
    {
        FavoriteEditorContent::Services made;
        made.form = services();
        made.authentication = &owner_;
        QPointer<FavoriteEditorPanel> panel = FavoriteEditorPanel::present(
            favorite,
            [this](const Favorite& f) {
                // Notes whether the panel was still on screen when the favorite was handed over.
                // The flag starts as true, so a callback that never ran cannot pass for one that
                // came after closing.
                savedWhileOpen_ = panel_ && panel_->isVisible();
                saved_.push_back(f);
            },
            made);
        panel_ = panel;
        return panel;
    }
    void TearDown() override
    {
        // The panel works with services from the base fixture, so it goes before the base is torn
        // down. If it has already deleted itself the pointer is null, and deleting null does
        // nothing.
        delete panel_.data();
        EditorFixture::TearDown();
    }
    // Needs a live panel. The result is null when no child has both this type and this name.
    template <typename T> T* child(const QString& name) { return panel_->findChild<T*>(name); }

    FakeOwner owner_;
    // Turns null by itself when the panel is destroyed, which is how the tests see that a closed
    // panel is really gone.
    QPointer<FavoriteEditorPanel> panel_;
    std::vector<Favorite> saved_;
    bool savedWhileOpen_ = true;
};

TEST_F(EditorPanel, TitledForAddingOrEditingWithOnlyASaveButton)
{
    EXPECT_EQ(open()->windowTitle(), "Add Favorite");
    EXPECT_EQ(panel_->doneAction()->toolTip(), "Save");
    // A toolbar sets a default action on the buttons it makes for actions. Its own overflow button
    // has none, so it is not counted.
    int actionButtons = 0;
    for (QToolButton* button : child<QWidget>("FavoriteEditorToolbar")->findChildren<QToolButton*>())
        actionButtons += button->defaultAction() != nullptr;
    EXPECT_EQ(actionButtons, 1);
    // Opening again overwrites panel_, and TearDown deletes only the panel held there, so the
    // first one is deleted by hand.
    delete panel_.data();
    EXPECT_EQ(open(test::telnetBoard("B", "b.example.com"))->windowTitle(), "Edit Favorite");
}

TEST_F(EditorPanel, DoneSavesOnlyAValidFormAndHandsOverAfterClosing)
{
    open();
    panel_->doneAction()->trigger();
    EXPECT_TRUE(saved_.empty());
    EXPECT_TRUE(panel_->isVisible());

    QTest::keyClicks(child<QLineEdit>("name"), "My BBS");
    QTest::keyClicks(child<QLineEdit>("host"), "bbs.example.com");
    panel_->doneAction()->trigger();
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_FALSE(savedWhileOpen_);
    EXPECT_EQ(saved_[0].host, "bbs.example.com");
    // No port was typed, so 2300 is what the form filled in.
    EXPECT_EQ(saved_[0].port, 2300);
    // Gone with its form, however it closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel_);
}

TEST_F(EditorPanel, ClosingFromTheTitleBarDeletesThePanelAndItsPassword)
{
    Favorite board = test::tavrenBoard("Pellary", "pellary.example.com", "alice");
    saveLogin(board.host, 2301, true, "alice", "pw");
    open(board);
    EXPECT_EQ(child<RevealablePasswordField>("password")->text(), "pw");
    panel_->close();
    // Deferred deletion normally waits for the event loop, which is not running here, so those
    // events are delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel_);
    EXPECT_TRUE(saved_.empty());
}

TEST_F(EditorPanel, TheLoginGroupComesWithSshAndThePanelGrowsByIt)
{
    open();
    // Lets pending layout work finish, so that the recorded size is the settled one; the last
    // check compares against it exactly.
    QCoreApplication::processEvents();
    const QSize before = panel_->size();
    EXPECT_FALSE(child<QGroupBox>("loginGroup")->isVisible());
    child<QPushButton>("protocol:ssh")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QGroupBox>("loginGroup")->isVisible());
    EXPECT_EQ(child<QGroupBox>("loginGroup")->title(), "SSH Credentials");
    EXPECT_EQ(child<QLineEdit>("port")->text(), "2304");
    EXPECT_GT(panel_->height(), before.height());
    EXPECT_EQ(panel_->width(), before.width());
    child<QPushButton>("protocol:telnet")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel_->size(), before);
}

TEST_F(EditorPanel, EscapeCancelsAndReturnSavesWhenItCan)
{
    open();
    QApplication::setActiveWindow(panel_);
    QTest::keyClick(child<QLineEdit>("host"), Qt::Key_Return);
    EXPECT_TRUE(panel_->isVisible());
    QTest::keyClick(child<QLineEdit>("host"), Qt::Key_Escape);
    // Escape may leave the panel hidden or already deleted; either counts as closed, and the null
    // test keeps the second case from being dereferenced.
    EXPECT_FALSE(panel_ && panel_->isVisible());
    EXPECT_TRUE(saved_.empty());

    open();
    QApplication::setActiveWindow(panel_);
    QTest::keyClicks(child<QLineEdit>("name"), "Board");
    QTest::keyClicks(child<QLineEdit>("host"), "bbs.example.com");
    QTest::keyClick(child<QLineEdit>("host"), Qt::Key_Return);
    EXPECT_EQ(saved_.size(), 1u);
}

TEST_F(EditorPanel, TheServerTypeRowFollowsDetection)
{
    open();
    auto* label = child<QLabel>("serverType");
    EXPECT_EQ(label->text(), "Enter host and port to auto-detect server type");
    QTest::keyClicks(child<QLineEdit>("host"), "bbs.example.com");
    // The text changes while typing, but the probe waits for the delay. The fifteen keystrokes end
    // in a single probe once the scheduler has moved on.
    EXPECT_EQ(label->text(), "Checking server...");
    scheduler_.advance(FavoriteEditorForm::probeDelay);
    ASSERT_EQ(probes_.size(), 1u);
    probes_[0].done(ServerTypeProbe::Outcome::tavren);
    EXPECT_EQ(label->text(), "Tavren BBS Server");
    EXPECT_TRUE(child<QGroupBox>("loginGroup")->isVisible());
    EXPECT_EQ(child<QGroupBox>("loginGroup")->title(), "Auto-Login");

    // The mark beside it is a green check, whatever colour the theme draws its icon in.
    const QImage mark = child<QLabel>("symbol:checkmark.circle.fill")->pixmap().toImage();
    int green = 0;
    int other = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x) {
            const QColor pixel = mark.pixelColor(x, y);
            // Pixels less than about half opaque, such as the soft edges of the drawing, would
            // blur the count and are skipped.
            if (pixel.alpha() < 128)
                continue;
            (pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 120 ? green : other) += 1;
        }
    // The minimum makes sure that something was drawn at all; a missing picture counts zero.
    EXPECT_GT(green, 20);
    // Integer division: with 45 green pixels the limit is 4, so at most 3 of another colour pass.
    EXPECT_LT(other, green / 10);
}

// A stored login arrives selected, so that typing another account's name replaces it; and leaving the
// host field detects at once instead of after the wait.
TEST_F(EditorPanel, AFilledLoginIsSelectedAndTypingReplacesIt)
{
    saveLogin("bbs.example.com", 2300, false, "tester", "first-pw");
    open();
    // Keyboard focus goes to widgets of the active window, and the focus changes below are what
    // the test depends on.
    QApplication::setActiveWindow(panel_);
    child<QLineEdit>("host")->setFocus();
    QTest::keyClicks(child<QLineEdit>("host"), "bbs.example.com");
    child<QLineEdit>("port")->setFocus(); // leaves the host field
    // The scheduler has not been advanced, so this probe can only come from leaving the host
    // field.
    ASSERT_EQ(probes_.size(), 1u);
    probes_[0].done(ServerTypeProbe::Outcome::tavren);
    auto* username = child<QLineEdit>("username");
    auto* password = child<RevealablePasswordField>("password");
    EXPECT_EQ(username->text(), "tester");
    EXPECT_EQ(username->selectedText(), "tester");
    // Compares lengths only: all eight characters of the password are selected.
    EXPECT_EQ(password->lineEdit()->selectedText().size(), QString("first-pw").size());

    username->setFocus();
    username->selectAll(); // as the Tab key leaves it
    // The new name passes through the stored "tester" at its sixth letter, yet the password has to
    // be empty once the full name stands.
    QTest::keyClicks(username, "testerkeyuser");
    EXPECT_EQ(username->text(), "testerkeyuser");
    EXPECT_TRUE(password->text().isEmpty()) << "the first account's password went with its name";
    // Lets a full probe delay pass, to show that no later detection fills the old password in
    // again.
    scheduler_.advance(FavoriteEditorForm::probeDelay);
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(EditorPanel, TheCertificateNoticeShowsForAPinnedBoard)
{
    CertificateTrust::BoardMap boards;
    // The board is keyed by host, its pin by host and port. The test types only the host, never
    // port 2301.
    boards["pinned.example.com"].pins.insert("pinned.example.com:2301", "aa");
    storeBoards(boards);
    open();
    EXPECT_FALSE(child<QGroupBox>("certificateGroup")->isVisible());
    QTest::keyClicks(child<QLineEdit>("host"), "pinned.example.com");
    // Neither a probe nor the scheduler is involved: the stored pin alone brings the notice up as
    // the host is typed.
    EXPECT_TRUE(child<QGroupBox>("certificateGroup")->isVisible());
    EXPECT_EQ(child<QLabel>("certificateHeading")->text(), "This board uses a self-signed certificate");
}

} // namespace
} // namespace tavren
