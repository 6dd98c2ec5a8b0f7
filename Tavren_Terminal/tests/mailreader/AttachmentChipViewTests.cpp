// Chip downloads against the HTTPS sink (tests/peers/fakeboard/mail_upload_sink.py): a success is saved, an
// error page or a broken body leaves no file and a sentence, and the chip waits disabled while it loads.

#include "ReaderViewFixture.h"

#include "MailUploadSink.h"
#include "TestCertificates.h"
#include "connections/CertificateTrust.h"
#include "mail/AttachmentDownload.h"
#include "mail/ui/AttachmentChipView.h"
#include "transfers/FileChooser.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>

using namespace tavren;
using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Answers every save chooser with `answer` and remembers the names it offered.
class ChipSaveChooser final : public FileChooser {
public:
    void chooseFile(const QString&, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
    void chooseSaveFile(const QString&, const QString& suggestedName,
        std::function<void(std::optional<QString>)> done) override
    {
        offered.append(suggestedName);
        done(answer);
    }
    std::optional<QString> answer;
    QStringList offered;
};

class AttachmentChipViewTest : public ReaderViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.isValid());
        leaf = certificates.selfSignedLeaf(u"sink"_s, { u"127.0.0.1"_s });
        ASSERT_TRUE(leaf);
        chooser.answer = saved;
    }
    bool startSink(int status, const QByteArray& replyLiteral)
    {
        return sink.start(leaf->certificate, leaf->key, status, replyLiteral);
    }
    std::unique_ptr<AttachmentChipView> chipFor(const QString& path, const QString& filename = u"a.pdf"_s)
    {
        ClientEmailAttachment attachment;
        attachment.filename = filename;
        attachment.mimeType = u"application/pdf"_s;
        attachment.url = QUrl(u"https://127.0.0.1:"_s + QString::number(sink.port()) + path);
        // The board is at 127.0.0.1: its own certificate may be pinned on first use, as its Telnet link does.
        AttachmentChipView::Services services;
        services.chooser = &chooser;
        services.boardHost = u"127.0.0.1"_s;
        services.trust = &trust;
        services.downloadFolder = downloads;
        services.openFile = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        return std::make_unique<AttachmentChipView>(attachment, services);
    }
    QStringList chipLog() const
    {
        QStringList out;
        for (const QString& line : logText().split(u'\n')) {
            const qsizetype at = line.indexOf("[AttachmentChip]");
            if (at >= 0)
                out.append(line.sliced(at));
        }
        return out;
    }

    TestCertificates certificates;
    std::optional<CertificateFiles> leaf;
    MailUploadSink sink;
    Defaults trustSettings { dir.filePath("trust.conf") };
    CertificateTrust trust { trustSettings };
    ChipSaveChooser chooser;
    QString saved = dir.filePath("saved.pdf");
    QString downloads = dir.filePath("downloads");
    QList<QUrl> opened;
};

} // namespace

TEST_F(AttachmentChipViewTest, ASuccessIsSavedAndAnErrorPageIsNot)
{
    struct Case {
        int status;
        bool saved;
    };
    for (const Case& c : { Case { 200, true }, Case { 404, false }, Case { 500, false } }) {
        QFile::remove(saved);
        ASSERT_TRUE(startSink(c.status, "b'%PDF-1.4 body \\xff'")) << c.status;
        std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s, u"../dir/a.pdf"_s);
        QSignalSpy finished(chip.get(), &AttachmentChipView::downloadFinished);
        QSignalSpy failed(chip.get(), &AttachmentChipView::downloadFailed);
        chip->click();
        EXPECT_TRUE(chip->isDownloading());
        EXPECT_FALSE(chip->isEnabled());
        ASSERT_TRUE(waitFor([&] { return !chip->isDownloading(); })) << c.status;
        EXPECT_TRUE(chip->isEnabled());
        EXPECT_EQ(chooser.offered.last(), u"a.pdf"_s);
        if (c.saved) {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 body \xff"));
            EXPECT_EQ(finished.size(), 1);
            EXPECT_TRUE(failed.isEmpty());
        } else {
            EXPECT_FALSE(QFile::exists(saved)) << c.status;
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed.first().first().toString(), u"Couldn't download ../dir/a.pdf."_s);
            EXPECT_TRUE(chipLog().last().startsWith(
                u"[AttachmentChip] Download failed: the board answered HTTP "_s + QString::number(c.status)));
        }
        // Nothing is left beside the chosen file either.
        EXPECT_EQ(QDir(dir.path()).entryList({ u"saved*"_s }, QDir::Files).size(), c.saved ? 1 : 0);
        sink.stop();
    }
}

TEST_F(AttachmentChipViewTest, AStalledDownloadKeepsTheChipDisabledAndABrokenBodyLeavesNoFile)
{
    ASSERT_TRUE(startSink(200, "b'first part'"));
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/stall"_s);
    QSignalSpy failed(chip.get(), &AttachmentChipView::downloadFailed);
    chip->click();
    // The first bytes have come and gone to disk, the rest never comes.
    ASSERT_TRUE(waitFor([&] {
        const QList<QJsonObject> requests = sink.requests();
        return !requests.isEmpty();
    }));
    EXPECT_TRUE(chip->isDownloading());
    EXPECT_FALSE(chip->isEnabled());
    chip->download(); // what a second click would do
    EXPECT_EQ(chooser.offered.size(), 1);
    EXPECT_FALSE(QFile::exists(saved));

    sink.stop();
    ASSERT_TRUE(waitFor([&] { return !chip->isDownloading(); }));
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(chip->isEnabled());
}

// Opening another message takes the chip away, not its download: the file still arrives, and a chip of the
// same attachment made meanwhile waits for the running download instead of starting another.
TEST_F(AttachmentChipViewTest, ARunningDownloadOutlivesItsChip)
{
    ASSERT_TRUE(startSink(200, "b'%PDF-1.4 whole'"));
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s);
    chip->click();
    ASSERT_TRUE(chip->isDownloading());
    chip.reset();
    std::unique_ptr<AttachmentChipView> again = chipFor(u"/files/1"_s);
    EXPECT_TRUE(again->isDownloading());
    EXPECT_FALSE(again->isEnabled());
    again.reset();
    ASSERT_TRUE(waitFor([&] { return AttachmentDownload::runningCount() == 0; }));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 whole"));
    EXPECT_EQ(sink.requests().size(), 1);
}

TEST_F(AttachmentChipViewTest, CancelledChooserAndUnusableAddressesStartNothing)
{
    ASSERT_TRUE(startSink(200, "b'x'"));
    chooser.answer.reset();
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s);
    chip->click();
    EXPECT_FALSE(chip->isDownloading());
    EXPECT_TRUE(sink.requests().isEmpty());

    // A board URL that is not http or https is never fetched.
    chooser.answer = saved;
    ClientEmailAttachment local;
    local.filename = u"b.zip"_s;
    local.mimeType = u"application/zip"_s;
    local.url = QUrl(u"file:///etc/passwd"_s);
    AttachmentChipView fileChip(local, { &chooser, u"127.0.0.1"_s, &trust, downloads, {} });
    QSignalSpy failed(&fileChip, &AttachmentChipView::downloadFailed);
    fileChip.click();
    EXPECT_FALSE(fileChip.isDownloading());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), u"Couldn't download b.zip."_s);
    EXPECT_FALSE(QFile::exists(saved));
}

TEST_F(AttachmentChipViewTest, OpenSavesIntoTheDownloadsFolderAndHandsTheFileToTheDesktop)
{
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(startSink(200, "b'%PDF-1.4 body \\xff'"));
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s);
        ASSERT_TRUE(chip->canOpen());
        QList<std::pair<qint64, qint64>> progress;
        QObject::connect(chip.get(), &AttachmentChipView::downloadStarted, [&](AttachmentDownload* download) {
            QObject::connect(download, &AttachmentDownload::progressed, [&, download] {
                progress.append({ download->received(), download->total() });
            });
        });
        const QIcon idle = chip->icon();
        chip->open();
        ASSERT_TRUE(chip->isDownloading());
        // The chip shows the download, not the attachment's symbol.
        EXPECT_NE(chip->icon().cacheKey(), idle.cacheKey());
        ASSERT_TRUE(waitFor([&] { return !chip->isDownloading(); }));
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().first, 15);
    }
    // Never over an earlier file: the second Open took a free name of its own.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    for (const QUrl& url : opened) {
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), QFileInfo(downloads).absoluteFilePath());
        QFile file(url.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 body \xff"));
    }
    sink.stop();

    // A failed download leaves nothing in the folder and opens nothing.
    ASSERT_TRUE(startSink(404, "b'not here'"));
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/2"_s, u"b.pdf"_s);
    QSignalSpy failed(chip.get(), &AttachmentChipView::downloadFailed);
    chip->open();
    ASSERT_TRUE(waitFor([&] { return !chip->isDownloading(); }));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(QFile::exists(QDir(downloads).filePath(u"b.pdf"_s)));
    sink.stop();
}

TEST_F(AttachmentChipViewTest, AProgramOrLauncherIsNeverOpened)
{
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s, u"start.desktop"_s);
    EXPECT_FALSE(chip->canOpen());
    chip->open();
    EXPECT_FALSE(chip->isDownloading());
    const QList<QAction*> items = chip->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), u"Save Attachment\u2026"_s);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), u"Open"_s);
    EXPECT_FALSE(items[1]->isEnabled());
}

namespace {

// The colour of the most opaque pixel of the chip's symbol as it is drawn: the ink it was tinted with.
QColor chipSymbolInk(const AttachmentChipView& chip)
{
    const QImage symbol = chip.icon().pixmap(QSize(16, 16)).toImage();
    QColor ink(Qt::transparent);
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (const QColor pixel = symbol.pixelColor(x, y); pixel.alpha() > ink.alpha())
                ink = pixel;
    return ink;
}

} // namespace

// The symbol was tinted once, when the chip was made: a palette switched to dark while the message was
// open left it black on the dark window.
TEST_F(AttachmentChipViewTest, TheSymbolFollowsAPaletteChangeWhileShown)
{
    const QPalette before = QApplication::palette();
    std::unique_ptr<AttachmentChipView> chip = chipFor(u"/files/1"_s);
    chip->show();
    EXPECT_EQ(chipSymbolInk(*chip).rgb(), before.color(QPalette::WindowText).rgb());

    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(chipSymbolInk(*chip).rgb(), QColor(235, 235, 235).rgb());
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    EXPECT_EQ(chipSymbolInk(*chip).rgb(), before.color(QPalette::WindowText).rgb());
}
