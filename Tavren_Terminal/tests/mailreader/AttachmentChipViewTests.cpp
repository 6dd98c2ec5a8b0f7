// Chip downloads against the HTTPS sink (tests/peers/fakeboard/mail_upload_sink.py): a success is saved, an
// error page or a broken body leaves no file and a sentence, and the chip waits disabled while it loads.

#include "ReaderViewFixture.h"

#include "MailUploadSink.h"
#include "TestCertificates.h"
#include "connections/CertificateTrust.h"
#include "mail/AttachmentDownload.h"
#include "mail/ui/AttachmentChipView.h"
#include "transfers/FileChooser.h"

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
        return std::make_unique<AttachmentChipView>(
            attachment, AttachmentChipView::Services { &chooser, u"127.0.0.1"_s, &trust });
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
    AttachmentChipView fileChip(local, { &chooser, u"127.0.0.1"_s, &trust });
    QSignalSpy failed(&fileChip, &AttachmentChipView::downloadFailed);
    fileChip.click();
    EXPECT_FALSE(fileChip.isDownloading());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), u"Couldn't download b.zip."_s);
    EXPECT_FALSE(QFile::exists(saved));
}
