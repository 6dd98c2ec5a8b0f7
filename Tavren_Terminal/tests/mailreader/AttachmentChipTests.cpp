// What a received attachment's chip shows and which name its save chooser offers.

#include "mail/AttachmentChip.h"
#include "mail/ComposeAttachment.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

TEST(AttachmentChip, SymbolsByMimeTypeReceivedAndComposed)
{
    struct Case {
        const char* mimeType;
        const char* received;
        const char* composed;
    };
    // The two functions differ on audio types and on x-tar: a received tar gets the archive
    // symbol, a composed one the plain document. Matching heeds case, so "IMAGE/PNG" falls through
    // to "doc" in both.
    const Case cases[] = {
        { "image/png", "photo", "photo" },
        { "audio/mpeg", "waveform", "music.note" },
        { "video/mp4", "film", "film" },
        { "application/pdf", "doc.richtext", "doc.richtext" },
        { "application/zip", "doc.zipper", "doc.zipper" },
        { "application/x-tar", "doc.zipper", "doc" },
        { "application/x-compress", "doc.zipper", "doc.zipper" },
        { "application/octet-stream", "doc", "doc" },
        { "IMAGE/PNG", "doc", "doc" },
        // The first rule that matches decides: an audio type naming zip is still audio.
        { "audio/x-zip", "waveform", "music.note" },
    };
    for (const Case& c : cases) {
        // The MIME type is added to the message so that a failure names its table entry.
        EXPECT_EQ(attachmentSymbol(QLatin1String(c.mimeType)), QLatin1String(c.received)) << c.mimeType;
        EXPECT_EQ(ComposeAttachment::symbolName(QLatin1String(c.mimeType)), QLatin1String(c.composed))
            << c.mimeType;
    }
}

TEST(AttachmentChip, ChipsOnlyForNonPicturesAndHelpByURL)
{
    ClientEmailAttachment attachment;
    attachment.filename = u"report.pdf"_s;
    attachment.mimeType = u"application/pdf"_s;
    EXPECT_TRUE(hasAttachmentChip(attachment));
    EXPECT_EQ(attachmentChipHelp(attachment), u"report.pdf"_s);
    // With an address there is something to fetch, and the help changes from the bare name to an
    // offer to download it.
    attachment.url = QUrl(u"https://b.test/f/1"_s);
    EXPECT_EQ(attachmentChipHelp(attachment), u"Download report.pdf"_s);
    attachment.mimeType = u"image/png"_s;
    EXPECT_FALSE(hasAttachmentChip(attachment));
    // In capitals the type is not taken for a picture, so the chip comes back, in line with the
    // plain "doc" symbol in the table above.
    attachment.mimeType = u"IMAGE/PNG"_s;
    EXPECT_TRUE(hasAttachmentChip(attachment));
}

TEST(AttachmentChip, SaveNameIsTheLastComponentWithoutControlCharacters)
{
    struct Case {
        QString board;
        QString offered;
    };
    // The slash separates components and the backslash does not, so "a/b\c.txt" keeps "b\c.txt".
    // The _s literal knows its length, so the text after the embedded null is part of the input
    // and survives as ".txt". Where no usable last component is left, as for "..", "dir/" or an
    // empty name, "download" stands in.
    const QList<Case> cases = {
        { u"report.pdf"_s, u"report.pdf"_s },
        { u"../../etc/passwd"_s, u"passwd"_s },
        { u"a/b\\c.txt"_s, u"b\\c.txt"_s },
        { u"bad\u0001\nname\u0000.txt"_s, u"badname.txt"_s },
        { u".."_s, u"download"_s },
        { u"dir/"_s, u"download"_s },
        { QString(), u"download"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(attachmentSaveName(c.board), c.offered) << c.board.toStdString();
    EXPECT_EQ(attachmentDownloadFailedText(u"a.zip"_s), u"Couldn't download a.zip."_s);
}

TEST(AttachmentChip, OpenIsOfferedForDocumentsNeverForProgramsScriptsOrLaunchers)
{
    struct Case {
        QString name;
        bool mayOpen;
    };
    // Capitals in an ending do not stop a document, as photo.JPG shows. Paths are included because
    // the decision is about the last component: "../../bin/run.sh" counts as run.sh.
    const Case cases[] = {
        { u"report.pdf"_s, true },
        { u"photo.JPG"_s, true },
        { u"notes.txt"_s, true },
        { u"archive.zip"_s, true },
        { u"start.desktop"_s, false },
        { u"install.sh"_s, false },
        { u"setup.exe"_s, false },
        { u"tool.py"_s, false },
        { u"app.AppImage"_s, false },
        { u"pkg.deb"_s, false },
        { u"game.jar"_s, false },
        // The name as it is saved decides, whatever a bidi control makes it look like.
        { u"invoice\u202Egpj.exe"_s, false },
        { u"../../bin/run.sh"_s, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(attachmentMayOpen(c.name), c.mayOpen) << c.name.toStdString();
}

TEST(AttachmentChip, DownloadFractionOnlyWithAKnownLength)
{
    // A length of -1 or 0 gives no fraction at all, which also keeps 10 / 0 from being worked out.
    // Nothing received of a known 200 is a real 0.0, not a missing value.
    EXPECT_EQ(attachmentDownloadFraction(0, -1), std::nullopt);
    EXPECT_EQ(attachmentDownloadFraction(10, 0), std::nullopt);
    EXPECT_EQ(attachmentDownloadFraction(0, 200), 0.0);
    EXPECT_EQ(attachmentDownloadFraction(50, 200), 0.25);
    // 300 / 200 would be 1.5; more bytes than announced are capped at 1.0.
    EXPECT_EQ(attachmentDownloadFraction(300, 200), 1.0);
}
