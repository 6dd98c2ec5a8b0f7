// Uploads from the window to the transfers' HTTP peer: pasted pictures, a dropped file and a picked HEIC
// picture reach it in the order they were given, each after its own "/share" and "uploadReady".
#include "ChatActionsFixture.h"

#include "TransferTestSupport.h"

#include "chat/ui/DropReceivingView.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferManager.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;

// Drives real uploads from the composer and the drop area through the session to a local HTTP
// server, and then reads the server's record of what arrived. A file waits until the session has
// sent "/share" and received "uploadReady", so a test first hands over its files and then calls
// answerShares, which plays the board's part until enough posts are in. Order is checked on the
// session's list of transfers, while content is checked on the posts, looked up by name.
QByteArray uploadPng(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ChatUploadEndToEndTest : public ChatActionsTest {
protected:
    Favorite board() const override { return boardFavorite(u"127.0.0.1"_s); }

    // Answers each "/share" the session sends with the peer's address, until `count` files were posted.
    QList<QJsonObject> answerShares(int count)
    {
        int answered = 0;
        QList<QJsonObject> posts;
        // qWaitFor keeps the event loop running between calls of the lambda, which is what lets
        // the session and its transfers make progress while the test waits.
        const bool done = QTest::qWaitFor(
            [&] {
                // The count covers all shares sent so far, so it is compared with the number
                // already answered. At most one is answered per round; a second one waits for the
                // next.
                const int shares = int(sent().count(u"/share"_s));
                if (shares > answered) {
                    ++answered;
                    event({ { "type", "uploadReady" }, { "url", server.url(u"localhost"_s, u"/upload"_s) } });
                }
                posts = server.events(u"POST"_s);
                return posts.size() >= count;
            },
            120000);
        // An ASSERT can't be used in a function that returns a value. The callers therefore check
        // the number of posts themselves before reading them.
        EXPECT_TRUE(done) << server.output().toStdString();
        return posts;
    }

    // The files the session handed to its transfers, in that order (the peer may finish them in another).
    QStringList handedOver() const
    {
        QStringList names;
        for (const FileTransfer& transfer : session->fileTransferManager().transfers())
            names.append(transfer.filename);
        return names;
    }
    static QJsonObject postNamed(const QList<QJsonObject>& posts, const QString& name)
    {
        for (const QJsonObject& post : posts) {
            if (post.value("filename").toString() == name)
                return post;
        }
        // A missing post gives an empty object whose values read as 0 or "", so the caller's
        // comparison fails with a message.
        return {};
    }

    // Declared before the server so that it is destroyed after it; the directory must outlive the
    // server that uses it.
    QTemporaryDir served;
    BoardHttpServer server;
};

TEST_F(ChatUploadEndToEndTest, TwoPastedPicturesAndADroppedFileArriveInOrder)
{
    ASSERT_TRUE(server.start(served.path()));
    enterRoom(u"lobby"_s);
    ChatComposer& composer = *view->composer();
    const QByteArray big = uploadPng(QSize(3000, 1000), Qt::darkCyan);
    composer.uploadPastedImage(big, u"png"_s);
    composer.uploadPastedImage(uploadPng(QSize(40, 30), Qt::red), u"png"_s); // the same second
    QFile notes(dir_.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("dropped");
    // Closing writes the buffered bytes to disk; otherwise the drop could find an empty file.
    notes.close();
    auto* drop = view->findChild<DropReceivingView*>(u"chatDropArea"_s);
    ASSERT_TRUE(drop);
    ASSERT_TRUE(drop->receive({ QUrl::fromLocalFile(notes.fileName()) }));

    const QList<QJsonObject> posts = answerShares(3);
    ASSERT_EQ(posts.size(), 3);
    // Pasted pictures are named after the clock's second, so two in the same second would collide.
    // The later one gets "-2" in front of "-shared".
    const QString seconds = QString::number(clock.now().toSecsSinceEpoch());
    const QString first = u"Photo-"_s + seconds + u"-shared.png"_s;
    const QString second = u"Photo-"_s + seconds + u"-2-shared.png"_s;
    EXPECT_EQ(handedOver(), (QStringList { first, second, u"notes.txt"_s }));
    // Looked up by name, since the posts may be recorded in another order than the files were
    // given.
    for (const QString& name : { first, second, u"notes.txt"_s })
        EXPECT_EQ(postNamed(posts, name).value("status").toInt(), 200) << name.toStdString();
    EXPECT_EQ(postNamed(posts, u"notes.txt"_s).value("length").toInt(), 7);
    // The big paste was scaled down, so it is not the bytes that were pasted.
    EXPECT_NE(postNamed(posts, first).value("length").toInt(), big.size());
    // Three files must cost exactly three shares and leave none waiting in the session.
    EXPECT_EQ(sent().count(u"/share"_s), 3);
    EXPECT_TRUE(session->queuedChatFiles().isEmpty());
}

TEST_F(ChatUploadEndToEndTest, APickedHeicArrivesAsJpegAndAPickedPngUnchanged)
{
    if (QStandardPaths::findExecutable(u"heif-enc"_s).isEmpty())
        GTEST_SKIP() << "needs heif-enc (libheif-examples)";
    ASSERT_TRUE(server.start(served.path()));
    enterRoom(u"lobby"_s);
    const QString png = dir_.filePath(u"holiday.png"_s);
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::WriteOnly));
    const QByteArray pngBytes = uploadPng(QSize(64, 48), Qt::blue);
    pngFile.write(pngBytes);
    pngFile.close();
    const QString heic = dir_.filePath(u"IMG_7.HEIC"_s);
    QProcess encoder;
    // The HEIC is made from the same PNG that is uploaded second, so the PNG must be closed before
    // the encoder reads it.
    encoder.start(u"heif-enc"_s, { u"-q"_s, u"60"_s, u"-o"_s, heic, png });
    ASSERT_TRUE(encoder.waitForFinished(120000) && encoder.exitCode() == 0);

    // The chooser's answer has to be set before each request. The first goes through attach() and
    // the second through a click on the button, and both must ask the chooser, hence the count of
    // two.
    chooser.answer = heic;
    view->composer()->attach();
    chooser.answer = png;
    QTest::mouseClick(view->composer()->attachButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.asked, 2);

    const QList<QJsonObject> posts = answerShares(2);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(handedOver(), (QStringList { u"IMG_7.jpg"_s, u"holiday.png"_s }));
    EXPECT_EQ(postNamed(posts, u"IMG_7.jpg"_s).value("contentType").toString(), u"image/jpeg"_s);
    // An equal length shows that the PNG wasn't encoded again, while the HEIC changed both its
    // ending and its content type.
    EXPECT_EQ(postNamed(posts, u"holiday.png"_s).value("length").toInt(), pngBytes.size());
    // The user's own files stay where they were.
    EXPECT_TRUE(QFile::exists(heic));
    EXPECT_TRUE(QFile::exists(png));
}

} // namespace
} // namespace tavren
