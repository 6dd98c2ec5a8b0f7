// Fixtures are made at test time by real tools: ImageMagick (convert, identify), exiftool, heif-enc, and
// libheif's encoder for a HEIC picture that stores a rotation.
#include "chat/ui/ChatAttachment.h"
#include "chat/ui/ChatPicturePreparer.h"
#include "chat/ui/HeifLibrary.h"

#include "PictureTools.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <sys/stat.h>

namespace tavren {
namespace {

using namespace test;

// A landscape picture, blue with a red square in its stored top-left corner.
void makePicture(const QString& path, int width, int height)
{
    // A quarter of the shorter side: 3000 × 2000 gives 500, large enough that a pixel 20 from the
    // corner is still red after scaling to 2048.
    const int square = std::min(width, height) / 4;
    toolOutput(convert,
        { "-size", QString("%1x%2").arg(width).arg(height), "xc:blue", "-fill", "red", "-draw",
            QString("rectangle 0,0 %1,%1").arg(square), path });
}

// Gives a path in the attachment directory with no file there. Whatever an earlier run left under
// that name is deleted by the call itself, so call it before the file is made, not to look one up.
QString inTemporaryDirectory(const QString& name)
{
    const QString path = QDir(ChatAttachment::temporaryDirectory()).filePath(name);
    QFile::remove(path);
    return path;
}

// Wide limits instead of pure 255 and 0, since JPEG and HEVC are lossy and shift the colours a
// little.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

// The paths name no existing file, so the plan has to come from the name and the flag alone. HEIC
// and HEIF are converted whatever the flag says, PNG and JPEG only with it, and other extensions
// have no plan.
TEST(ChatAttachment, PlanByExtensionAndFlag)
{
    struct Case {
        const char* name;
        bool flag;
        const char* result; // nullptr: passes unchanged
    };
    // The extension is matched without regard to case and written anew: "a.jpeg" and "A.JPG" both
    // end in ".jpg", while the base name keeps its case.
    const Case cases[] = {
        { "IMG_1.HEIC", false, "IMG_1.jpg" },
        { "IMG_1.heif", true, "IMG_1.jpg" },
        { "Photo-5.png", true, "Photo-5-shared.png" },
        { "a.jpeg", true, "a-shared.jpg" },
        { "A.JPG", true, "A-shared.jpg" },
        { "a.png", false, nullptr },
        { "a.jpg", false, nullptr },
        { "a.gif", true, nullptr },
        { "a.pdf", true, nullptr },
        { "noextension", true, nullptr },
    };
    for (const Case& c : cases) {
        const std::optional<ChatAttachment::Plan> plan
            = ChatAttachment::plan(inTemporaryDirectory(QString::fromLatin1(c.name)), c.flag);
        if (c.result == nullptr) {
            EXPECT_FALSE(plan) << c.name;
            continue;
        }
        ASSERT_TRUE(plan) << c.name;
        EXPECT_EQ(QFileInfo(plan->resultPath).fileName(), QString::fromLatin1(c.result)) << c.name;
        EXPECT_EQ(QFileInfo(plan->resultPath).absolutePath(), ChatAttachment::temporaryDirectory());
    }
}

// Pasted pictures are named after the second they were made in, so two pastes within one second
// need a counter to stay apart.
TEST(ChatAttachment, TemporaryPhotosArePrivateAndNeverShareAName)
{
    struct stat info { };
    // The mode is compared in full: 0700 leaves group and others no access at all.
    ASSERT_EQ(::stat(QFile::encodeName(ChatAttachment::temporaryDirectory()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(ChatAttachment::temporaryDirectory(), QDir::tempPath());

    // A fixed second forces the clash: the first file takes the plain name, the second gets "-2",
    // and the third path "-3" as both names before it exist.
    const qint64 second = 1700000000;
    const QString first = ChatAttachment::writeTemporaryPhoto("one", "png", second);
    const QString secondPaste = ChatAttachment::writeTemporaryPhoto("two", "png", second);
    const QString third = ChatAttachment::temporaryPhotoPath("png", second);
    EXPECT_EQ(QFileInfo(first).fileName(), "Photo-1700000000.png");
    EXPECT_EQ(QFileInfo(secondPaste).fileName(), "Photo-1700000000-2.png");
    EXPECT_EQ(QFileInfo(third).fileName(), "Photo-1700000000-3.png");
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "one");
    // Files left behind would move the numbers on in the next run, which expects the plain name
    // first.
    for (const QString& path : { first, secondPaste, third })
        QFile::remove(path);
}

TEST(ChatAttachment, OtherFilesAndUnreadablePicturesPassUnchanged)
{
    // The extension asks for a conversion but the content cannot be decoded, so this goes past the
    // plan and fails while reading.
    const QString fake = inTemporaryDirectory("broken.jpg");
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a picture");
    }
    EXPECT_EQ(ChatAttachment::prepareImage(fake, true), fake);
    EXPECT_TRUE(QFile::exists(fake)); // a failed conversion never loses the file
    EXPECT_FALSE(QFile::exists(inTemporaryDirectory("broken-shared.jpg")));
    QFile::remove(fake);

    // There is no file here: a GIF has no plan, so its path comes back as it was given.
    const QString gif = inTemporaryDirectory("a.gif");
    EXPECT_EQ(ChatAttachment::prepareImage(gif, true), gif);
}

TEST(ChatAttachment, SidewaysCameraPhotoBecomesUprightScaledAndWithoutPosition)
{
    if (!haveTool(convert) || !haveTool("exiftool") || !haveTool(identify))
        GTEST_SKIP() << "needs ImageMagick and exiftool";
    const QString input = inTemporaryDirectory("camera.JPG");
    makePicture(input, 3000, 2000);
    // The "#" makes exiftool take 6 as the stored number and not as a description. The position is
    // written so that its removal can be checked.
    toolOutput("exiftool",
        { "-q", "-overwrite_original", "-Orientation#=6", "-GPSLatitude=51.5", "-GPSLatitudeRef=N",
            "-GPSLongitude=0.12", "-GPSLongitudeRef=W", input });
    // Proves that the position is really in the input; without this the empty answer for the
    // result would say nothing.
    ASSERT_FALSE(toolOutput("exiftool", { "-s3", "-GPSLatitude", input }).isEmpty());

    const QString result = ChatAttachment::prepareImage(input, true);
    EXPECT_EQ(QFileInfo(result).fileName(), "camera-shared.jpg");
    // An input inside the attachment directory is the application's own copy and goes once the
    // result exists. PickedFilesOfTheUserAreNeitherRemovedNorOverwritten checks the opposite for a
    // file elsewhere.
    EXPECT_FALSE(QFile::exists(input));
    const QImage image(result);
    ASSERT_FALSE(image.isNull());
    // Upright the picture is 2000 × 3000; the longer side becomes 2048 and the shorter 2000 × 2048
    // / 3000 = 1365.
    EXPECT_EQ(image.size(), QSize(1365, 2048)); // upright: portrait
    // Orientation 6 turns the stored top-left corner to the top right.
    EXPECT_TRUE(isRed(image.pixel(image.width() - 20, 20)));
    // The stored corner position must have lost its red, or the picture was scaled without being
    // turned.
    EXPECT_FALSE(isRed(image.pixel(20, 20)));
    EXPECT_EQ(toolOutput("exiftool", { "-s3", "-GPSLatitude", "-GPSPosition", result }), "");
    // identify estimates the quality from the file, hence the tolerance of 2 around 85.
    EXPECT_NEAR(toolOutput(identify, { "-format", "%Q", result }).toInt(), 85, 2);
    QFile::remove(result);
}

TEST(ChatAttachment, PngStaysPngOnlyWhenAsked)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    const QString input = inTemporaryDirectory("Photo-7.png");
    makePicture(input, 3000, 1000);
    // Without the flag the path comes back and the file stays, so the same input serves for the
    // next call.
    EXPECT_EQ(ChatAttachment::prepareImage(input, false), input);
    const QString result = ChatAttachment::prepareImage(input, true);
    EXPECT_EQ(QFileInfo(result).fileName(), "Photo-7-shared.png");
    EXPECT_EQ(QImageReader(result).format(), "png");
    const QSize size = QImageReader(result).size();
    EXPECT_EQ(size.width(), 2048);
    // 1000 × 2048 / 3000 is 682.67; either way of rounding is accepted.
    EXPECT_NEAR(size.height(), 683, 1);
    EXPECT_FALSE(QFile::exists(input));
    QFile::remove(result);

    // A small picture is encoded again but not enlarged.
    const QString small = inTemporaryDirectory("small.png");
    makePicture(small, 300, 200);
    const QString smallResult = ChatAttachment::prepareImage(small, true);
    EXPECT_EQ(QImageReader(smallResult).size(), QSize(300, 200));
    QFile::remove(smallResult);
}

TEST(ChatAttachment, PickedFilesOfTheUserAreNeitherRemovedNorOverwritten)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    // A directory outside the attachment directory makes this a file of the user's own.
    QTemporaryDir home;
    const QString input = home.filePath("holiday.png");
    makePicture(input, 400, 300);
    // Occupies the name the result would get first, so the conversion has to choose another.
    const QString existing = QDir(ChatAttachment::temporaryDirectory()).filePath("holiday-shared.png");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString result = ChatAttachment::prepareImage(input, true);
    // With "holiday-shared.png" taken the counter starts at 2, and the file already there keeps
    // its content.
    EXPECT_EQ(QFileInfo(result).fileName(), "holiday-shared-2.png");
    EXPECT_EQ(QFileInfo(result).absolutePath(), ChatAttachment::temporaryDirectory());
    EXPECT_TRUE(QFile::exists(input));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    QFile::remove(existing);
    QFile::remove(result);
}

// A HEIC picture whose pixels are stored landscape with a rotation of 90° clockwise to show them.
bool writeRotatedHeic(const QString& path, int width, int height)
{
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    // The stride is the number of bytes from one row to the next and may exceed width × 3, so rows
    // are addressed with it.
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool corner = x < width / 4 && y < height / 4;
            uint8_t* p = pixels + y * stride + x * 3;
            p[0] = corner ? 255 : 0;
            p[1] = 0;
            p[2] = corner ? 0 : 255;
        }
    heif_encoder* encoder = nullptr;
    // Each later step runs only if the ones before it succeeded. Without an HEVC encoder nothing
    // is encoded or written, yet the code still reaches the releases below and returns false, on
    // which the caller skips.
    bool isOk
        = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw;
    isOk = isOk && heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok;
    isOk = isOk
        && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    // The encoder stays null when none was found, and then there is nothing to release.
    if (encoder != nullptr)
        heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return isOk;
}

// Two encoders feed the same conversion: the first picture carries a rotation and is prepared
// without the flag, the second is larger than the limit and prepared with it. Both must end as
// JPEG.
TEST(ChatAttachment, HeicBecomesAnUprightJpegWithOrWithoutTheFlag)
{
    const QString rotated = inTemporaryDirectory("IMG_2.heic");
    if (!writeRotatedHeic(rotated, 640, 480))
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString result = ChatAttachment::prepareImage(rotated, false);
    EXPECT_EQ(QFileInfo(result).fileName(), "IMG_2.jpg");
    EXPECT_FALSE(QFile::exists(rotated));
    const QImage image(result);
    // The stored 640 × 480 is shown as 480 × 640, below the size limit, so it is turned but not
    // scaled.
    ASSERT_EQ(image.size(), QSize(480, 640));
    // The red corner is 160 × 120 as stored; a clockwise quarter turn puts it at the top right,
    // 120 wide and 160 high.
    EXPECT_TRUE(isRed(image.pixel(image.width() - 10, 10)));
    QFile::remove(result);

    // A skip here comes after the checks on the rotated picture have run; only the part with
    // heif-enc is left out.
    if (!haveTool("heif-enc") || !haveTool(convert))
        GTEST_SKIP() << "needs heif-enc (libheif-examples) and ImageMagick";
    const QString png = inTemporaryDirectory("source.png");
    makePicture(png, 2400, 1600);
    const QString heic = inTemporaryDirectory("IMG_3.HEIC");
    toolOutput("heif-enc", { "-q", "60", "-o", heic, png });
    const QString converted = ChatAttachment::prepareImage(heic, true);
    EXPECT_EQ(QFileInfo(converted).fileName(), "IMG_3.jpg");
    EXPECT_EQ(QImageReader(converted).format(), "jpeg");
    // 2400 × 1600 is scaled by 2048 / 2400, which makes the height 1365.
    EXPECT_EQ(QImageReader(converted).size(), QSize(2048, 1365));
    for (const QString& path : { png, converted })
        QFile::remove(path);
}

// A HEIC picture on a desktop without libheif, or with a library of that name that lacks one of the calls,
// is a picture that cannot be read: nothing to call, never a call through a null pointer.  The process's own
// copy is opened once and has every call.
TEST(HeifLibrary, AMissingLibraryOrCallGivesNothingAndTheInstalledOneIsWhole)
{
    // Two names that do not exist, a version that is not installed, and the C library, which does
    // load but has none of the heif calls.
    const struct {
        const char* name;
        int majorVersion;
    } missing[] = { { "tavren-absent-heif", 1 }, { "/nonexistent/libheif", 1 }, { "heif", 99 }, { "c", 6 } };
    for (const auto& library : missing)
        EXPECT_FALSE(HeifLibrary::open(QString::fromLatin1(library.name), library.majorVersion))
            << library.name;
    const HeifLibrary* heif = HeifLibrary::shared();
    ASSERT_NE(heif, nullptr);
    // The same pointer again: the library is opened once for the process and callers share the
    // table.
    EXPECT_EQ(HeifLibrary::shared(), heif);
    heif_context* context = heif->contextAlloc();
    ASSERT_NE(context, nullptr);
    heif->contextFree(context);
}

// The first job is a large conversion and the second needs none, so results handed back as they
// finish would arrive in the wrong order.
TEST(ChatPicturePreparer, ResultsComeBackInOrderOnTheOwnersThread)
{
    if (!haveTool(convert))
        GTEST_SKIP() << "needs ImageMagick";
    const QString big = inTemporaryDirectory("big.jpg");
    makePicture(big, 3000, 2000);
    const QString other = inTemporaryDirectory("notes.txt");
    ChatPicturePreparer preparer;
    QSignalSpy prepared(&preparer, &ChatPicturePreparer::prepared);
    std::vector<Qt::HANDLE> threads;
    // Connected without a receiver object, the lambda runs directly in the thread that emits the
    // signal, so it records where prepared() really comes from.
    QObject::connect(
        &preparer, &ChatPicturePreparer::prepared, [&] { threads.push_back(QThread::currentThreadId()); });
    const quint64 first = preparer.prepare(big, true);
    const quint64 second = preparer.prepare(other, true);
    // One wait() ends with the first signal, and the second may or may not have come by then; it
    // is waited for only if the count is not yet 2.
    ASSERT_TRUE(prepared.wait(120000) && (prepared.count() == 2 || prepared.wait(120000)));
    ASSERT_EQ(prepared.count(), 2);
    // Argument 0 is the number that prepare() returned and argument 2 the path of the result.
    EXPECT_EQ(prepared[0][0].toULongLong(), first);
    EXPECT_EQ(QFileInfo(prepared[0][2].toString()).fileName(), "big-shared.jpg");
    EXPECT_EQ(prepared[1][0].toULongLong(), second);
    EXPECT_EQ(prepared[1][2].toString(), other);
    for (Qt::HANDLE thread : threads)
        EXPECT_EQ(thread, QThread::currentThreadId());
    QFile::remove(prepared[0][2].toString());
}

} // namespace
} // namespace tavren
