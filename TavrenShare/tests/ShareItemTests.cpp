// The share program's items: which rule an argument, a URL or a drop takes, the message text, and the
// loading that copies files into private folders and prepares pictures.  Pictures are made at test time by
// Debian's ImageMagick (by full path: a `convert` earlier in PATH may be another program), exiftool and
// heif-enc.
#include "ShareFrontFakes.h"

#include "shareui/ShareProgram.h"
#include "shareui/SharedItem.h"
#include "shareui/SharedItemLoader.h"

#include "chat/ui/ChatAttachment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavren {
namespace {

using Rule = SharedItem::Rule;

const char* const convert = "/usr/bin/convert";
const char* const identify = "/usr/bin/identify";
const char* const exiftool = "/usr/bin/exiftool";
const char* const heifEnc = "/usr/bin/heif-enc";

// Lets a test skip itself on a machine without the tools instead of failing.
bool haveTools(std::initializer_list<const char*> tools)
{
    return std::all_of(
        tools.begin(), tools.end(), [](const char* tool) { return QFileInfo(tool).isExecutable(); });
}

// Returns the trimmed standard output, so results compare without the final newline. A program
// that does not start, takes over three minutes, crashes or exits with an error is recorded as a
// test failure and gives an empty string; the calling test goes on.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable file gives an empty array, which cannot equal the 32 bytes of a real hash.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// A folder named by an upper-case UUID directly in the private temporary directory.
bool isInOwnCopyFolder(const QString& path)
{
    // Checks the folder that holds the file. Its parent is compared by canonical path, so a
    // symbolic link on the way to the temporary directory makes no difference. The name must
    // survive a round trip through QUuid and upper-casing: a name that is no UUID parses to the
    // null id and differs, and so does one in lower case.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString name = folder.fileName();
    return QFileInfo(folder.absolutePath()).canonicalFilePath()
        == QFileInfo(ChatAttachment::temporaryDirectory()).canonicalFilePath()
        && name == QUuid::fromString(name).toString(QUuid::WithoutBraces).toUpper();
}

TEST(SharedItem, ArgumentsTakeTheirRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage(8, 8, QImage::Format_RGB32).save(dir.filePath("photo.png"));
    // JPEG bytes without an extension: the picture rule has to come from the content, not the
    // name.
    writeFile(dir.filePath("picture-without-extension"), encoded(sample(4, 4), "jpeg"));
    writeFile(
        dir.filePath("paper.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");
    writeFile(dir.filePath("notes.txt"), "plain words\n");
    QDir(dir.path()).mkdir("folder");
    // A named pipe exists and can be opened like a file, but it is not a regular one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);

    struct Case {
        QString argument;
        Rule rule;
        QString value; // the path or the text
    };
    // Local paths and file URLs take the same rules and give the same path. The web link comes out
    // normalised: the scheme in lower case, the space as %20 and ü as its UTF-8 bytes %C3%BC. A
    // scheme without a host, other schemes, folders in several spellings and the empty string are
    // all refused.
    const Case cases[] = {
        { dir.filePath("photo.png"), Rule::picture, dir.filePath("photo.png") },
        { dir.filePath("picture-without-extension"), Rule::picture,
            dir.filePath("picture-without-extension") },
        { dir.filePath("paper.pdf"), Rule::file, dir.filePath("paper.pdf") },
        { dir.filePath("notes.txt"), Rule::file, dir.filePath("notes.txt") },
        { QUrl::fromLocalFile(dir.filePath("photo.png")).toString(), Rule::picture,
            dir.filePath("photo.png") },
        { QUrl::fromLocalFile(dir.filePath("paper.pdf")).toString(), Rule::file, dir.filePath("paper.pdf") },
        { "https://example.org/", Rule::link, "https://example.org/" },
        { "HTTP://example.org/a b?q=ü", Rule::link, "http://example.org/a%20b?q=%C3%BC" },
        { "https://", Rule::refused, {} },
        { "mailto:someone@example.org", Rule::refused, {} },
        { dir.filePath("folder"), Rule::refused, {} },
        { dir.filePath("folder") + "/", Rule::refused, {} },
        { dir.filePath("folder") + "/.", Rule::refused, {} },
        { dir.filePath("folder") + "/..", Rule::refused, {} },
        { ".", Rule::refused, {} },
        { "..", Rule::refused, {} },
        { "", Rule::refused, {} },
        { dir.filePath("missing.jpg"), Rule::refused, {} },
        { dir.filePath("pipe"), Rule::refused, {} }, // a copy of it would wait for a writer forever
        { "file:///no/such/file.png", Rule::refused, {} },
    };
    for (const Case& c : cases) {
        const SharedItem item = SharedItem::fromArgument(c.argument);
        EXPECT_EQ(item.rule, c.rule) << c.argument.toStdString();
        // The label keeps the argument exactly as typed, even where the path or link was
        // rewritten.
        EXPECT_EQ(item.label, c.argument);
        // A link is held in text, a picture or file in path. For a refused item only the presence
        // of a reason is checked, not its wording.
        if (c.rule == Rule::link)
            EXPECT_EQ(item.text, c.value) << c.argument.toStdString();
        else if (c.rule != Rule::refused)
            EXPECT_EQ(item.path, c.value) << c.argument.toStdString();
        else
            EXPECT_FALSE(item.reason.isEmpty()) << c.argument.toStdString();
    }
}

TEST(SharedItem, TextsJoinWithoutCanonicalRepeats)
{
    // The same word in two Unicode forms: é as one character, and e followed by a combining
    // accent. They differ as strings but are canonically equal.
    const QString composed = QString::fromUtf8("caf\xc3\xa9");
    const QString decomposed = QString::fromUtf8("cafe\xcc\x81");
    struct Case {
        QStringList texts;
        QString joined;
    };
    // The first of several equal texts stays, in its own form, which is why the decomposed word
    // survives. An empty text counts as a text too: in "a", "", "b", "", "a" the first empty one
    // is kept as a blank line, the second is a repeat, and so is the last "a", leaving "a\n\nb".
    // Case still matters.
    const Case cases[] = {
        { {}, "" },
        { { "" }, "" },
        { { "https://example.org/", "Example Domain" }, "https://example.org/\nExample Domain" },
        { { "https://example.org/", "https://example.org/" }, "https://example.org/" },
        { { decomposed, composed, "x" }, decomposed + "\nx" },
        { { "a", "", "b", "", "a" }, "a\n\nb" },
        { { "Case", "case" }, "Case\ncase" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinedTexts(c.texts), c.joined) << c.texts.join('|').toStdString();
}

TEST(SharedItem, DropsGiveTheirUrlsElseTextElsePicture)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.pdf"), "%PDF-1.4\n");
    QMimeData files;
    // One drop can mix kinds: each URL is sorted by its own rule, the local file as a file and the
    // web address as a link.
    files.setUrls({ QUrl::fromLocalFile(dir.filePath("a.pdf")), QUrl("https://example.org/x") });
    files.setText("ignored when there are URLs");
    QList<SharedItem> items = SharedItem::fromDrop(files);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].rule, Rule::file);
    EXPECT_EQ(items[1].rule, Rule::link);

    QMimeData text;
    text.setText("dropped words");
    items = SharedItem::fromDrop(text);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].rule, Rule::text);
    EXPECT_EQ(items[0].text, "dropped words");

    QMimeData jpeg;
    // Encoded picture data in the drop keeps its own format, unlike the in-memory picture further
    // down.
    jpeg.setData("image/jpeg", encoded(sample(5, 5), "jpeg"));
    items = SharedItem::fromDrop(jpeg);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].rule, Rule::pictureData);
    EXPECT_EQ(SharedItem::pictureDataExtension(items[0].data), "jpg");

    QMimeData image; // a bare picture, as a program holds it in memory: PNG
    image.setImageData(sample(3, 2));
    items = SharedItem::fromDrop(image);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(SharedItem::pictureDataExtension(items[0].data), "png");
    EXPECT_EQ(QImage::fromData(items[0].data).size(), QSize(3, 2));

    QMimeData tiff;
    // TIFF data is expected to come out as PNG. Qt reads TIFF through an optional plugin, so the
    // result is only checked where that plugin is present.
    tiff.setData("image/tiff", encoded(sample(2, 2), "tiff"));
    items = SharedItem::fromDrop(tiff);
    if (QImageReader::supportedImageFormats().contains("tiff")) {
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(SharedItem::pictureDataExtension(items[0].data), "png");
    }
}

TEST(SharedItem, PictureDataIsNamedByItsFormat)
{
    // The extension follows from the bytes alone; JPEG is named "jpg", and unknown or empty data
    // gives an empty string.
    EXPECT_EQ(SharedItem::pictureDataExtension(encoded(sample(4, 4), "png")), "png");
    EXPECT_EQ(SharedItem::pictureDataExtension(encoded(sample(4, 4), "jpeg")), "jpg");
    EXPECT_EQ(SharedItem::pictureDataExtension(encoded(sample(4, 4), "bmp")), "bmp");
    EXPECT_EQ(SharedItem::pictureDataExtension("no reader knows these bytes"), "");
    EXPECT_EQ(SharedItem::pictureDataExtension({}), "");
}

TEST(ChatAttachmentFolders, OnlyOwnFilesAndOwnUuidFoldersCount)
{
    const QString own = ChatAttachment::temporaryDirectory();
    ASSERT_FALSE(own.isEmpty());
    // The folder name has to be upper-case to count; the lower-case twin made below must be
    // rejected.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir(own).mkpath(uuid + "/deeper");
    QDir(own).mkdir(uuid.toLower());
    QDir(own).mkdir("share-abc");
    QTemporaryDir outside;
    // A link whose name passes the UUID test but which leads outside, so a check of the name alone
    // would accept it.
    QFile::link(outside.path(), QDir(own).filePath("C0FFEE00-0000-0000-0000-000000000000"));

    struct Case {
        QString path;
        bool inside;
    };
    // A file counts directly in the directory or exactly one level down in a UUID folder. The
    // files themselves are not created, so the answer depends on the path and its folders.
    const Case cases[] = {
        { QDir(own).filePath("Photo-1.png"), true },
        { QDir(own).filePath(uuid + "/IMG_1.jpg"), true },
        { QDir(own).filePath(uuid + "/deeper/IMG_1.jpg"), false },
        { QDir(own).filePath(uuid.toLower() + "/IMG_1.jpg"), false },
        { QDir(own).filePath("share-abc/IMG_1.jpg"), false },
        { QDir(own).filePath("C0FFEE00-0000-0000-0000-000000000000/IMG_1.jpg"), false }, // a link out
        { outside.filePath("IMG_1.jpg"), false },
        { QDir::tempPath() + "/IMG_1.jpg", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatAttachment::isInTemporaryDirectory(c.path), c.inside) << c.path.toStdString();
    // This directory is the program's own and not a QTemporaryDir, so nothing else clears these
    // entries. The first needs a recursive removal because of its subfolder; removing the link
    // leaves its target alone.
    QDir(QDir(own).filePath(uuid)).removeRecursively();
    QDir(own).rmdir(uuid.toLower());
    QDir(own).rmdir("share-abc");
    QFile::remove(QDir(own).filePath("C0FFEE00-0000-0000-0000-000000000000"));
}

TEST(ShareProgramArguments, ItemsInOrderAndUsageForUnknownOptions)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "a");
    int reads = 0;
    // Stands in for standard input and counts its calls, so the test can tell that a single "-"
    // reads it once.
    const auto input = [&](qint64) -> std::optional<QByteArray> {
        ++reads;
        return QByteArray("from \xff stdin");
    };
    // Covers each form of argument in one line: an option with its value, a file, standard input,
    // a link, and a name that looks like an option after "--".
    auto parsed = ShareProgram::parseArguments(
        { "--text", "look", dir.filePath("a.txt"), "-", "https://example.org/", "--", "-x" }, input);
    ASSERT_TRUE(std::holds_alternative<QList<SharedItem>>(parsed));
    const QList<SharedItem> items = std::get<QList<SharedItem>>(parsed);
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].rule, Rule::text);
    EXPECT_EQ(items[0].text, "look");
    EXPECT_EQ(items[1].rule, Rule::file);
    // The stray byte 0xFF is not valid UTF-8 and becomes U+FFFD instead of making the input fail.
    EXPECT_EQ(items[2].text, QString::fromUtf8("from \xef\xbf\xbd stdin")); // replacement character
    EXPECT_EQ(items[3].rule, Rule::link);
    EXPECT_EQ(items[4].rule, Rule::refused); // "-x" after "--" is a name
    EXPECT_EQ(reads, 1);

    // An unknown long option, an unknown short one, and --text without its value each end in a
    // message that closes with the usage line.
    for (const QStringList& bad :
        { QStringList { "--bogus" }, QStringList { "-v" }, QStringList { "--text" } }) {
        parsed = ShareProgram::parseArguments(bad, input);
        ASSERT_TRUE(std::holds_alternative<ShareProgram::Usage>(parsed)) << bad.join(' ').toStdString();
        EXPECT_TRUE(std::get<ShareProgram::Usage>(parsed).message.endsWith(ShareProgram::usageLine()));
    }

    // The reader is told the limit and returns one byte more, which is how the parser learns that
    // the input is too long. Exactly the limit is still accepted, as the next reader shows.
    const auto tooMuch = [](qint64 limit) -> std::optional<QByteArray> { return QByteArray(limit + 1, 'a'); };
    parsed = ShareProgram::parseArguments({ "-" }, tooMuch);
    ASSERT_TRUE(std::holds_alternative<ShareProgram::Usage>(parsed));
    EXPECT_TRUE(std::get<ShareProgram::Usage>(parsed).message.contains("more than 1 MiB"));
    const auto exactly = [](qint64 limit) -> std::optional<QByteArray> { return QByteArray(limit, 'a'); };
    parsed = ShareProgram::parseArguments({ "-" }, exactly);
    ASSERT_TRUE(std::holds_alternative<QList<SharedItem>>(parsed));
}

TEST(SharedItemCopy, AStoppedOrFailedCopyLeavesNothing)
{
    QTemporaryDir dir;
    // 3 << 20 is 3145728 bytes, or 3 MiB.
    writeFile(dir.filePath("big.bin"), QByteArray(3 << 20, 'x'));
    std::atomic<bool> stop = false;
    // The result is empty on success and holds a value on failure, so EXPECT_TRUE on it further
    // down means that the copy failed.
    EXPECT_EQ(
        SharedItemLoader::copyFile(dir.filePath("big.bin"), dir.filePath("copy.bin"), stop), std::nullopt);
    EXPECT_EQ(sha256(dir.filePath("copy.bin")), sha256(dir.filePath("big.bin")));
    EXPECT_TRUE(SharedItemLoader::copyFile(dir.filePath("big.bin"), dir.filePath("copy.bin"), stop))
        << "an existing file is never overwritten";
    // The flag is already set when the copy starts; the call must report failure and leave no
    // partial file under the target name.
    stop = true;
    EXPECT_TRUE(SharedItemLoader::copyFile(dir.filePath("big.bin"), dir.filePath("stopped.bin"), stop));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stopped.bin")));
    stop = false;
    EXPECT_TRUE(SharedItemLoader::copyFile(dir.filePath("missing.bin"), dir.filePath("none.bin"), stop));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.bin")));
}

// The loading over a model with stand-in boards; the copies land in the private temporary directory.
class SharedItemLoading : public testing::Test {
protected:
    void SetUp() override
    {
        model_ = std::make_unique<ShareModel>(fakes_.services(ChatAttachment::temporaryDirectory()));
        loader_ = std::make_unique<SharedItemLoader>(*model_);
        loader_->onProblem = [this](const QString& line) { problems_.append(line); };
    }
    // Runs after a failed assertion too, so copies do not pile up in the private directory.
    void TearDown() override { model_->removeTemporaryCopies(); }

    void load(const QList<SharedItem>& items)
    {
        // The spy is attached before loading starts, because a batch may finish inside
        // loadInitial. In that case the count is already above zero and wait, which only sees
        // later signals, would time out.
        QSignalSpy done(loader_.get(), &SharedItemLoader::batchDone);
        loader_->loadInitial(items);
        ASSERT_TRUE(done.count() > 0 || done.wait(120000));
    }

    // Members are destroyed in reverse order: the loader before the model it refers to, and the
    // model before the fakes whose functions it holds.
    test::FakeShareServices fakes_;
    std::unique_ptr<ShareModel> model_;
    std::unique_ptr<SharedItemLoader> loader_;
    QStringList problems_;
    QTemporaryDir user_;
};

TEST_F(SharedItemLoading, FilesAreCopiedAloneInOrderAndFailuresAddNothing)
{
    writeFile(user_.filePath("paper.pdf"), "%PDF-1.4 body");
    QDir(user_.path()).mkpath("one");
    QDir(user_.path()).mkpath("two");
    writeFile(user_.filePath("one/notes.txt"), "first");
    writeFile(user_.filePath("two/notes.txt"), "second");
    // The model counts as preparing from the start, before any item is given, and leaves that
    // state when the first batch is done.
    EXPECT_TRUE(model_->preparing());
    // Of the eight items, three texts leave two lines because the link is repeated, and three
    // files are copied. The missing file and the folder give only a problem line, and neither
    // stops the items after them.
    load({ SharedItem::fromArgument("https://example.org/"),
        SharedItem::fromArgument(user_.filePath("paper.pdf")),
        SharedItem::fromArgument(user_.filePath("missing.pdf")), SharedItem::fromText("Example Domain"),
        SharedItem::fromArgument(user_.path()), SharedItem::fromArgument(user_.filePath("one/notes.txt")),
        SharedItem::fromText("https://example.org/"),
        SharedItem::fromArgument(user_.filePath("two/notes.txt")) });

    EXPECT_FALSE(model_->preparing());
    EXPECT_EQ(model_->text(), "https://example.org/\nExample Domain");
    const QStringList files = model_->files();
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "paper.pdf");
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "notes.txt");
    EXPECT_EQ(QFileInfo(files[2]).fileName(), "notes.txt");
    // The two files called notes.txt keep their names because each copy has a folder of its own.
    EXPECT_NE(QFileInfo(files[1]).absolutePath(), QFileInfo(files[2]).absolutePath());
    for (const QString& file : files) {
        EXPECT_TRUE(isInOwnCopyFolder(file)) << file.toStdString();
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info), 0);
        // Only the owner may enter the folder, whatever the mode of the original.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // The contents tell the two notes.txt apart, which proves the order of the items was kept.
    EXPECT_EQ(sha256(files[2]), sha256(user_.filePath("two/notes.txt")));
    EXPECT_EQ(problems_,
        (QStringList {
            "tavren-share: cannot read " + user_.filePath("missing.pdf") + ": No such file or directory",
            "tavren-share: cannot read " + user_.path() + ": it is a folder" }));

    // Removing the copies takes their folders along but leaves the user's originals in place.
    model_->removeTemporaryCopies();
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(user_.filePath("paper.pdf")));
    EXPECT_TRUE(QFileInfo::exists(user_.filePath("one/notes.txt")));
}

TEST_F(SharedItemLoading, NothingToLoadEndsPreparingWithEmptyText)
{
    // The batch sets the text even when it is empty, so what was there before it is replaced.
    model_->setText("typed before");
    load({});
    EXPECT_FALSE(model_->preparing());
    EXPECT_EQ(model_->text(), "");
    EXPECT_TRUE(model_->files().isEmpty());
}

TEST_F(SharedItemLoading, DroppedPictureBytesAreNamedByFormatAndNotPrepared)
{
    // The first batch ends the preparing state; the drop then comes in through add, as a later
    // batch with its own spy.
    load({ SharedItem::fromText("hello") });
    QSignalSpy done(loader_.get(), &SharedItemLoader::batchDone);
    // At 3000 pixels wide this is over the 2048 that a photo file is scaled to in the next test,
    // so the equal hash below shows that dropped bytes are not scaled or encoded again.
    const QByteArray jpeg = encoded(sample(3000, 10), "jpeg");
    // Five items, two files: the garbage becomes a problem line, "hello" is already in the text,
    // and "more" is added on a new line.
    loader_->add({ SharedItem::fromPictureData(jpeg),
        SharedItem::fromPictureData(encoded(sample(2, 2), "png")), SharedItem::fromPictureData("garbage"),
        SharedItem::fromText("hello"), SharedItem::fromText("more") });
    ASSERT_TRUE(done.wait(60000));
    const QStringList files = model_->files();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "Image.jpg");
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "Image.png");
    EXPECT_EQ(sha256(files[0]), QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256)); // as it came
    EXPECT_TRUE(isInOwnCopyFolder(files[0]));
    EXPECT_EQ(model_->text(), "hello\nmore"); // a dropped text is added once
    ASSERT_EQ(problems_.size(), 1);
    EXPECT_TRUE(problems_[0].startsWith("tavren-share: cannot read the dropped picture: "));
}

TEST_F(SharedItemLoading, SidewaysCameraPhotoAndPngComeOutUprightSmallAndWithoutPosition)
{
    if (!haveTools({ convert, identify, exiftool }))
        GTEST_SKIP() << "needs ImageMagick and exiftool";
    // 3000 x 2000 stored, EXIF orientation 6 (turn right to view), a red mark in the stored top-left corner,
    // and a camera position.
    const QString photo = user_.filePath("IMG_0001.jpg");
    run(convert,
        { "-size", "3000x2000", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 500,500", "-quality", "95",
            photo });
    // The # makes exiftool take 6 as the raw tag value and not as a description to look up.
    run(exiftool,
        { "-q", "-overwrite_original", "-Orientation#=6", "-GPSLatitude=48.8584", "-GPSLatitudeRef=N",
            "-GPSLongitude=2.2945", "-GPSLongitudeRef=E", photo });
    const QString png = user_.filePath("screen.png");
    run(convert, { "-size", "3000x1000", "xc:green", png }); // ImageMagick writes it as a one-bit palette PNG
    const QByteArray photoBefore = sha256(photo);
    const QByteArray pngBefore = sha256(png);

    load({ SharedItem::fromArgument(photo), SharedItem::fromArgument(png) });
    const QStringList files = model_->files();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "IMG_0001-shared.jpg");
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "screen-shared.png");
    for (const QString& file : files) {
        EXPECT_TRUE(isInOwnCopyFolder(file));
        // The copy went; the prepared picture is alone in the copy's folder.
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files),
            QStringList { QFileInfo(file).fileName() });
    }
    // Turned upright the photo is 2000 x 3000, and its long side is cut to 2048: 2000 * 2048 /
    // 3000 is 1365.3, so 1365. "Undefined" shows that no orientation tag is left, which would make
    // viewers turn the upright picture again.
    EXPECT_EQ(run(identify, { "-format", "%w %h %[orientation]", files[0] }), "1365 2048 Undefined");
    // The long side here is the width: 1000 * 2048 / 3000 is 682.7, rounded down to 682.
    EXPECT_EQ(run(identify, { "-format", "%w %h", files[1] }), "2048 682");
    // ImageMagick estimates the quality from the file, hence a range and not one value.
    const int quality = run(identify, { "-format", "%Q", files[0] }).toInt();
    EXPECT_GE(quality, 80);
    EXPECT_LE(quality, 90);
    // With -s3 exiftool prints bare values and nothing for an absent tag, so empty output means
    // that the position is gone.
    EXPECT_EQ(run(exiftool, { "-s3", "-GPSLatitude", "-GPSPosition", files[0] }), "");
    const QImage upright(files[0]);
    // The mark of about 500 pixels shrinks to about 341, so a point 20 pixels from both edges lies
    // well inside it. The limits of 200 and 60 leave room for JPEG loss.
    EXPECT_GT(qRed(upright.pixel(upright.width() - 20, 20)), 200) << "the stored top-left lies top-right";
    EXPECT_LT(qRed(upright.pixel(20, 20)), 60);
    const QImage green(files[1]);
    // Neighbouring pixels are compared because dithering to a small palette would mix different
    // colours side by side; each must be exactly the plain green of the source.
    for (const QPoint& at : { QPoint(0, 0), QPoint(1, 0), QPoint(1000, 300), QPoint(1001, 300) })
        EXPECT_EQ(green.pixel(at), QColor(0, 128, 0).rgb()) << "scaled in colour, not dithered";

    EXPECT_EQ(sha256(photo), photoBefore) << "the user's original is untouched";
    EXPECT_EQ(sha256(png), pngBefore);
    model_->removeTemporaryCopies();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(files[0]).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(photo));
}

TEST_F(SharedItemLoading, HeicBecomesJpegInTheCopysFolder)
{
    if (!haveTools({ convert, heifEnc }))
        GTEST_SKIP() << "needs ImageMagick and heif-enc";
    const QString source = user_.filePath("source.png");
    run(convert, { "-size", "640x480", "xc:orange", source });
    // The extension is in upper case, as in many camera file names, and must still be recognised.
    const QString heic = user_.filePath("IMG_0002.HEIC");
    run(heifEnc, { "-q", "60", "-o", heic, source });
    ASSERT_TRUE(QFileInfo::exists(heic));
    const QByteArray before = sha256(heic);

    load({ SharedItem::fromArgument(heic) });
    ASSERT_EQ(model_->files().size(), 1);
    const QString result = model_->files().first();
    // The converted picture takes the original base name with a new extension, without the
    // "-shared" that the scaled pictures get.
    EXPECT_EQ(QFileInfo(result).fileName(), "IMG_0002.jpg");
    EXPECT_TRUE(isInOwnCopyFolder(result));
    // The copied HEIC must be gone, leaving the JPEG alone in the folder.
    EXPECT_EQ(QDir(QFileInfo(result).absolutePath()).entryList(QDir::Files), QStringList { "IMG_0002.jpg" });
    // Both sides are under 2048, so the conversion keeps the size.
    EXPECT_EQ(QImageReader(result).size(), QSize(640, 480));
    EXPECT_EQ(sha256(heic), before);
}

} // namespace
} // namespace tavren
