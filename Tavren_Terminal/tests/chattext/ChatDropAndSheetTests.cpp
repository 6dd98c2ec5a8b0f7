// The drop area with real pictures (ImageMagick and heif-enc make them) and the new-message sheet over a
// chat session fed by the scripted transport.
#include "PictureTools.h"
#include "ScriptedTransport.h"

#include "chat/ChatSession.h"
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/DropReceivingView.h"
#include "chat/ui/NewMessageSheet.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace test;

// SHA-256 of the whole file, to compare a copy with its source byte for byte. A file that can't be
// opened gives an empty array, which never equals the 32 bytes of a readable one.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs the event loop in steps of 5 ms until the condition holds, for 6000 rounds (about 30
// seconds) at most. The condition is asked again at the end, so it must bear repeating; a timeout
// comes back as false.
bool settleLonger(const std::function<bool()>& condition)
{
    for (int i = 0; i < 6000 && !condition(); ++i)
        QTest::qWait(5);
    return condition();
}

// The view's callback appends the path of each copy to the list, so a test drops something, runs
// the event loop and then looks at what was appended.
class DropTest : public testing::Test {
protected:
    DropTest()
        : view(nullptr, [this](const QString& path) { dropped << path; })
    {
    }

    // The extension in the name decides the format ImageMagick writes, and the picture is one of
    // its built-in sources, by default a flat blue. The tool's result is not looked at here, so
    // the tests ask haveTool() first.
    QString make(const QString& name, const QString& picture = "xc:blue", QSize size = { 64, 48 })
    {
        const QString path = QDir(sources.path()).filePath(name);
        runTool(convert, { "-size", QString("%1x%2").arg(size.width()).arg(size.height()), picture, path });
        return path;
    }

    QTemporaryDir sources;
    QStringList dropped;
    // Declared last, so it is destroyed first and its callback can't reach a list that is already
    // gone.
    DropReceivingView view;
};

TEST_F(DropTest, PngAndJpegArriveUnchangedAsPrivateCopies)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    const QString png = make("shot.png");
    const QString jpeg = make("photo.jpeg");
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(png) }));
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(jpeg) }));
    // The copy need not be there when receive() returns; its path comes through the callback,
    // perhaps only once the event loop runs.
    ASSERT_TRUE(settleLonger([&] { return dropped.size() == 2; }));
    EXPECT_EQ(QFileInfo(dropped[0]).fileName(), "shot.png");
    EXPECT_EQ(QFileInfo(dropped[1]).fileName(), "photo.jpeg");
    EXPECT_EQ(digest(dropped[0]), digest(png));
    EXPECT_EQ(digest(dropped[1]), digest(jpeg));
    for (const QString& copy : dropped) {
        EXPECT_TRUE(ChatAttachment::isInTemporaryDirectory(copy)) << copy.toStdString();
        // The mask keeps the owner, user, group and other digits of Qt's flags. The owner and user
        // digits alone may be set, 0x7700, so group and others have no access to the folder.
        EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).permissions() & 0x7777,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ExeUser);
    }
    EXPECT_TRUE(QFile::exists(png)) << "the user's file stays";
}

TEST_F(DropTest, HeicBecomesAnUprightJpegOfTheSameName)
{
    if (!haveTool(convert) || !haveTool("heif-enc"))
        GTEST_SKIP() << "needs ImageMagick and heif-enc";
    const QString png = make("big.png", "gradient:red-blue", { 3000, 1000 });
    const QString heic = QDir(sources.path()).filePath("IMG_7.HEIC");
    if (!runTool("heif-enc", { "-q", "50", "-o", heic, png }))
        GTEST_SKIP() << "heif-enc could not encode here";
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(heic) }));
    ASSERT_TRUE(settleLonger([&] { return dropped.size() == 1; }));
    EXPECT_EQ(QFileInfo(dropped[0]).fileName(), "IMG_7.jpg");
    EXPECT_EQ(QImageReader(dropped[0]).format(), "jpeg");
    const QSize size = QImageReader(dropped[0]).size();
    // The width is brought down from 3000 to 2048 and the height follows in proportion: 1000 *
    // 2048 / 3000 = 682.7, so 683, with one pixel left for rounding.
    EXPECT_EQ(size.width(), 2048);
    EXPECT_NEAR(size.height(), 683, 1);
    EXPECT_FALSE(QFile::exists(QDir(QFileInfo(dropped[0]).absolutePath()).filePath("IMG_7.HEIC")))
        << "the copy made for the drop is replaced by its JPEG";
    EXPECT_TRUE(QFile::exists(heic));
}

// Only the first of several files; a web link, a folder, a drag of our own and an empty drop do nothing.
TEST_F(DropTest, WhatIsTakenAndWhatIsNot)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    const QString first = make("one.png");
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(first), QUrl::fromLocalFile(make("two.png")),
        QUrl::fromLocalFile(make("three.png")) }));
    EXPECT_FALSE(view.receive({ QUrl("https://example.org/cat.png") }));
    EXPECT_FALSE(view.receive({}));
    // A folder, a device and a missing file are local URLs too, so receive() says true, yet no
    // path follows. True means that the drop was taken up, not that a copy will arrive.
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(sources.path()) }));
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile("/dev/zero") }));
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(QDir(sources.path()).filePath("missing.png")) }));
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(first) }));
    // Five drops returned true, but just the first and the last, both of one.png, lead to a copy.
    ASSERT_TRUE(settleLonger([&] { return dropped.size() == 2; }));
    // A little more of the event loop, so that a late third path would show up in the count below.
    QTest::qWait(50);
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(QFileInfo(dropped[0]).fileName(), "one.png");
    // A second drop of the same name gets a folder of its own; the first copy stays for its upload.
    EXPECT_EQ(QFileInfo(dropped[1]).fileName(), "one.png");
    EXPECT_NE(dropped[0], dropped[1]);
    EXPECT_TRUE(QFile::exists(dropped[0]));

    QMimeData web;
    web.setUrls({ QUrl("http://example.org/x.png") });
    QMimeData file;
    file.setUrls({ QUrl::fromLocalFile(first) });
    EXPECT_FALSE(DropReceivingView::accepts(&web, false));
    EXPECT_TRUE(DropReceivingView::accepts(&file, false));
    EXPECT_FALSE(DropReceivingView::accepts(&file, true)) << "a drag of our own card";
}

// Nothing already in the private directory is removed or replaced by a drop of the same name, even a link
// planted there.
TEST_F(DropTest, NothingOutsideTheDropsOwnFolderIsTouched)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    const QString source = make("same.png");
    const QString planted = QDir(ChatAttachment::temporaryDirectory()).filePath("same.png");
    // Clears a link left by a run that stopped early; QFile::link() fails when the name is taken.
    QFile::remove(planted);
    const QString target = QDir(sources.path()).filePath("target.txt");
    // Creates an empty file, closed again at once as the temporary goes away. Bytes written
    // through the link would make its size more than 0.
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(target, planted));
    ASSERT_TRUE(view.receive({ QUrl::fromLocalFile(source) }));
    ASSERT_TRUE(settleLonger([&] { return dropped.size() == 1; }));
    EXPECT_NE(dropped[0], planted);
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 0);
    QFile::remove(planted);
}

TEST_F(DropTest, ADropEventFromAnotherProgram)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    QSignalSpy targeted(&view, &DropReceivingView::dropTargetedChanged);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(make("event.png")) });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view.isDropTargeted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view.isDropTargeted());
    EXPECT_EQ(targeted.size(), 2);
    ASSERT_TRUE(settleLonger([&] { return dropped.size() == 1; }));
    EXPECT_EQ(QFileInfo(dropped[0]).fileName(), "event.png");
}

// A ChatSession over a transport whose far end is played by the tests: they deliver frames as the
// server would and read back what the session sent.
class SheetTest : public testing::Test {
protected:
    SheetTest()
    {
        auto owned = std::make_unique<test::ScriptedTransport>();
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        // The session gets bare pointers to the clock and the settings, so both are declared
        // before it and outlive it.
        services.scheduler = &clock;
        services.defaults = &defaults;
        Favorite board;
        board.id = QUuid::createUuid();
        board.name = "Tavren";
        board.host = "bbs.example";
        board.port = 2323;
        board.isTavren = true;
        session = std::make_unique<ChatSession>(board, "alice", "secret", std::move(services));
    }

    // Takes the session from connecting to chat with a greeting whose last bytes switch it to
    // packets, then forgets the frames sent so far, so that tests see their own requests alone. A
    // failing ASSERT leaves just this helper, not the test that called it.
    void enterPacketMode()
    {
        session->connect();
        transport->comeUp();
        transport->deliver(QByteArray("Welcome\r\nTVP\x01", 13));
        ASSERT_TRUE(session->isChatConnected());
        transport->forgetSent();
    }

    void event(const QJsonObject& object) { transport->deliver(test::ScriptedTransport::jsonFrame(object)); }

    static QJsonArray users(const QStringList& names)
    {
        QJsonArray list;
        for (const QString& name : names)
            list.append(QJsonObject { { "username", name }, { "name", name } });
        return list;
    }

    static QStringList namesOf(const QList<ChatUserPresence>& people)
    {
        QStringList names;
        for (const ChatUserPresence& person : people)
            names << person.name;
        return names;
    }

    QTemporaryDir dir;
    // Members are built in the order of their declaration, so the directory must come before the
    // settings file inside it.
    Defaults defaults { dir.filePath("settings.conf") };
    ManualScheduler clock;
    test::ScriptedTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
};

TEST_F(SheetTest, ListsPeoplePresentThenTheDirectoryAndPicks)
{
    enterPacketMode();
    // ALICE is missing from the list below although the session's own name is spelled alice, so
    // that name is matched without regard to case. The others keep the server's order, Bob before
    // Abbott.
    event({ { "type", "userList" }, { "users", users({ "ALICE", "Bob", "Abbott" }) },
        { "avatars", QJsonObject { { "Bob", "knight" } } } });
    QStringList picked;
    NewMessageSheet sheet(session.get(), [&](const QString& name) { picked << name; });
    EXPECT_EQ(sheet.windowTitle(), "New Message");
    EXPECT_EQ(sheet.searchField()->placeholderText(), "Name");
    EXPECT_GE(sheet.minimumSize().width(), 320);
    EXPECT_GE(sheet.minimumSize().height(), 420);
    sheet.show();
    // Showing the sheet asks for the directory once. Until the answer comes, the people present
    // fill the list.
    EXPECT_EQ(transport->sentFrames(), (QList<QJsonObject> { QJsonObject { { "type", "directory" } } }));
    EXPECT_EQ(namesOf(sheet.shownPeople()), QStringList({ "Bob", "Abbott" }));

    // The two letters left without the spaces don't narrow the list; three do, and bob finds Bob
    // whatever the case.
    sheet.searchField()->setText("  bo ");
    EXPECT_EQ(namesOf(sheet.shownPeople()), QStringList({ "Bob", "Abbott" }));
    sheet.searchField()->setText("bob");
    EXPECT_EQ(namesOf(sheet.shownPeople()), QStringList({ "Bob" }));
    sheet.searchField()->clear();

    event({ { "type", "directory" }, { "users", users({ "alice", "bob", "carol" }) } });
    EXPECT_EQ(namesOf(sheet.shownPeople()), QStringList({ "alice", "bob", "carol" }));
    EXPECT_FALSE(sheet.rowHasPresenceDot("bob")) << "Bob is present, bob is another name";
    EXPECT_FALSE(sheet.rowHasPresenceDot("carol"));
    // A userList that comes while the sheet is open changes the dots without a new directory.
    event({ { "type", "userList" }, { "users", users({ "carol" }) } });
    EXPECT_TRUE(sheet.rowHasPresenceDot("carol"));

    const QRect row = sheet.rowRect("carol");
    ASSERT_TRUE(row.isValid());
    // An item view gets its mouse events through its viewport, so the click goes there and not to
    // the view itself.
    QTest::mouseClick(sheet.peopleView()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(picked, QStringList { "carol" });
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());

    // Each appearance asks again and starts with an empty search.
    transport->forgetSent();
    sheet.searchField()->setText("zzz");
    sheet.show();
    EXPECT_EQ(sheet.searchField()->text(), "");
    EXPECT_EQ(transport->sentFrames().size(), 1);
}

TEST_F(SheetTest, CancelPicksNobodyAndNoRequestBeforePacketMode)
{
    QStringList picked;
    NewMessageSheet sheet(session.get(), [&](const QString& name) { picked << name; });
    sheet.show();
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    EXPECT_TRUE(sheet.shownPeople().isEmpty());
    // Starts with whichever button is found first, then prefers the one labelled Cancel; the text
    // check after the loop catches the case where there is none.
    auto* cancel = sheet.findChild<QPushButton*>();
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->text() == "Cancel")
            cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(picked.isEmpty());
}

} // namespace
} // namespace tavren
