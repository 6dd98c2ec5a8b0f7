/*
 * Checks how the bytes of a feed become an UpdateFeed and what UpdateChecker and UpdateFeature
 * derive from such values, with no server or event loop. Decoding yields either a whole feed or
 * nothing, and cuts lists and texts to the limits of UpdateFeed on the way. The notes tests skip
 * decoding: they fill a feed by hand and pass it to notesFor with the offered release and the
 * number of the running build. Several tests are tables, where a new case is one more row.
 */
#include "updates/UpdateChecker.h"
#include "updates/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// The smallest complete feature: these three keys are required, while a colour may be left out.
const char* const feature = R"({"symbol":"star","title":"T","description":"D"})";

// Wraps the feature in an otherwise valid document, so that the feature alone decides whether it
// decodes.
QByteArray withFeature(const QByteArray& featureJson)
{
    return R"({"whatsNew":[{"build":2,"date":"x","features":[)" + featureJson + "]}]}";
}

TEST(UpdateFeed, DecodesAllOrNothing)
{
    // Null counts as absent: harmless for an optional key, a failure for a required one such as
    // date. Numbers go by value, so 3.0 passes as a build and 3.5 does not.
    const struct {
        const char* what;
        QByteArray json;
        bool decodes;
    } cases[] = {
        { "empty object", "{}", true },
        { "not JSON", "<html>", false },
        { "an array", "[]", false },
        { "3.0 is an integral build", R"({"terminal":{"build":3.0}})", true },
        { "a build as text", R"({"terminal":{"build":"102"}})", false },
        { "a fractional build", R"({"terminal":{"build":3.5}})", false },
        { "a build beyond 64 bits", R"({"terminal":{"build":1e300}})", false },
        { "no build under server, which is never used", R"({"server":{"version":"1"}})", false },
        { "null optionals are absent", R"({"server":null,"terminal":{"build":1,"url":null,"features":null}})",
            true },
        { "unknown keys at every level",
            R"({"x":1,"terminal":{"build":1,"y":2,"features":[{"symbol":"s","title":"t","description":"d","z":3}]}})",
            true },
        { "a good feature deep in whatsNew", withFeature(feature), true },
        { "one bad feature deep in whatsNew", withFeature(R"({"symbol":"star","title":"T"})"), false },
        { "a feature colour of another type",
            withFeature(R"({"symbol":"s","title":"T","description":"D","color":1})"), false },
        { "build notes without a date", R"({"whatsNew":[{"build":2,"features":[]}]})", false },
        { "a required key that is null", R"({"whatsNew":[{"build":2,"date":null,"features":[]}]})", false },
        { "a version of another type", R"({"terminal":{"build":1,"version":5}})", false },
    };
    for (const auto& each : cases)
        EXPECT_EQ(UpdateFeed::decode(each.json).has_value(), each.decodes) << each.what;
}

// Has each required key, so a test that uses it fails only for the lengths or counts it sets
// itself.
QJsonObject featureObject(const QString& title, const QString& description = "D")
{
    return { { "symbol", "star" }, { "title", title }, { "description", description } };
}

// What a feed lists is capped as it is read: the first entries, each text cut with an ellipsis, an address
// too long dropped; an entry past the caps that is malformed still fails the document.
TEST(UpdateFeed, ListsAndTextsAreCappedAsTheyAreRead)
{
    // The title of each feature is its index, which later shows which ones were kept. The counts
    // and lengths in this test must stay above the limits in UpdateFeed, or nothing is cut and the
    // checks fail.
    QJsonArray many;
    for (int i = 0; i < 5'000; ++i)
        many.append(featureObject(QString::number(i)));
    QJsonArray builds;
    for (int build = 1; build <= 1'500; ++build)
        builds.append(QJsonObject { { "build", build }, { "date", "d" }, { "features", QJsonArray() } });
    // Put in front, so that it is among the entries kept and can be read back as front().
    builds.prepend(QJsonObject { { "build", 2'000 }, { "date", QString(500, 'd') }, { "features", many } });
    const QString title(10'000, u'T');
    // The address has 18 + 5,000 characters. It must go without taking the rest of the release
    // with it.
    const QJsonObject terminal { { "build", 2'000 }, { "url", "https://a.example/" + QString(5'000, 'u') },
        { "version", QString(100, 'v') },
        { "features", QJsonArray { featureObject(title, QString(50'000, 'D')) } } };
    const auto feed = UpdateFeed::decode(
        QJsonDocument(QJsonObject { { "terminal", terminal }, { "whatsNew", builds } }).toJson());
    ASSERT_TRUE(feed && feed->terminal && feed->whatsNew);
    EXPECT_EQ(feed->whatsNew->size(), UpdateFeed::whatsNewLimit);
    const UpdateBuildNotes& first = feed->whatsNew->front();
    EXPECT_EQ(first.features.size(), UpdateFeed::featuresLimit);
    // Indexes start at 0, so a last title of limit - 1 proves that the first features were kept,
    // in order.
    EXPECT_EQ(first.features.back().title, QString::number(UpdateFeed::featuresLimit - 1));
    // The limit counts the kept text and the ellipsis comes on top, hence the sizes of limit + 1
    // below.
    EXPECT_EQ(first.date, QString(UpdateFeed::nameLimit, 'd') + u'…');
    // Dropped and not cut, since a shortened address would point somewhere else.
    EXPECT_EQ(feed->terminal->url, std::nullopt);
    EXPECT_EQ(feed->terminal->version->size(), UpdateFeed::nameLimit + 1);
    const UpdateFeature& long_ = feed->terminal->features->front();
    EXPECT_EQ(long_.title, QString(UpdateFeed::titleLimit, 'T') + u'…');
    EXPECT_EQ(long_.description.size(), UpdateFeed::descriptionLimit + 1);

    // A pair of surrogates is never cut in two.
    QString faces = "x";
    // The "x" shifts the pairs to odd positions. With a limit of 10, say, the tenth unit would be
    // the first half of a pair, so 9 units are kept. The expected limit - 1 holds only while
    // titleLimit is even; with an odd one the cut falls between two pairs.
    for (int i = 0; i < UpdateFeed::titleLimit; ++i)
        faces += QString::fromUcs4(U"\U0001F600", 1);
    const auto cut = UpdateFeed::decode(QJsonDocument(
        QJsonObject { { "terminal",
            QJsonObject { { "build", 1 }, { "features", QJsonArray { featureObject(faces) } } } } })
                                            .toJson());
    ASSERT_TRUE(cut);
    const QString kept = cut->terminal->features->front().title;
    EXPECT_EQ(kept, faces.left(UpdateFeed::titleLimit - 1) + u'…');

    // The 5,000 features before it are valid, so this one, without title and description, is the
    // sole reason to fail.
    many.append(QJsonObject { { "symbol", "star" } });
    EXPECT_FALSE(UpdateFeed::decode(
        QJsonDocument(QJsonObject { { "terminal", QJsonObject { { "build", 1 }, { "features", many } } } })
            .toJson()));
}

TEST(UpdateChecker, NotesAreAtMostTheNewestBuildsOfTheLimit)
{
    UpdateFeed feed;
    feed.whatsNew = QList<UpdateBuildNotes>();
    // Runs upwards, so taking the first entries of the feed without sorting would give the oldest
    // builds.
    for (qint64 build = 1; build <= 100; ++build)
        feed.whatsNew->append({ build, "d", {} });
    UpdateRelease offered;
    offered.build = 90;
    // Builds 1 to 90 qualify and 91 to 100 lie beyond the offer. With a limit of 10 the notes
    // would run from 90 down to 81. The limit must not exceed 90, or there are too few builds to
    // fill it.
    const QList<UpdateBuildNotes> notes = UpdateChecker::notesFor(feed, offered, 0);
    ASSERT_EQ(notes.size(), UpdateChecker::notesLimit);
    EXPECT_EQ(notes.front().build, 90);
    EXPECT_EQ(notes.back().build, 90 - UpdateChecker::notesLimit + 1);
}

TEST(UpdateFeed, KeepsEveryFieldAndTellsAnEmptyListFromNone)
{
    // Each field has a value of its own, so two fields swapped in the decoder would show up in the
    // comparison.
    const auto feed
        = UpdateFeed::decode(R"({"terminal":{"build":7,"version":"1.2","date":"2026-01-01","minOS":"6.1",
        "url":"https://example.invalid/a.tar.gz","sha256":"ab","features":[{"symbol":"s","color":"mint","title":"t","description":"d"}]},
        "whatsNew":[]})");
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->terminal);
    const UpdateRelease expected { 7, "1.2", "2026-01-01", "6.1", "https://example.invalid/a.tar.gz", "ab",
        QList<UpdateFeature> { { "s", "mint", "t", "d" } } };
    EXPECT_EQ(*feed->terminal, expected);
    // An empty list in the feed stays an empty list, while a missing key gives no list at all.
    EXPECT_EQ(feed->whatsNew, QList<UpdateBuildNotes>());
    EXPECT_EQ(UpdateFeed::decode("{}")->whatsNew, std::nullopt);
}

TEST(UpdateFeature, ColourNamesAreCaseSensitive)
{
    // No colour, an unknown name and a name in other letter case all end at accent. None of them
    // is an error.
    const struct {
        std::optional<QString> color;
        UpdateTint tint;
    } cases[] = {
        { std::nullopt, UpdateTint::accent },
        { "blue", UpdateTint::blue },
        { "purple", UpdateTint::purple },
        { "teal", UpdateTint::teal },
        { "orange", UpdateTint::orange },
        { "green", UpdateTint::green },
        { "indigo", UpdateTint::indigo },
        { "pink", UpdateTint::pink },
        { "cyan", UpdateTint::cyan },
        { "brown", UpdateTint::brown },
        { "red", UpdateTint::red },
        { "yellow", UpdateTint::yellow },
        { "mint", UpdateTint::mint },
        { "Blue", UpdateTint::accent },
        { "magenta", UpdateTint::accent },
    };
    for (const auto& each : cases)
        EXPECT_EQ((UpdateFeature { "s", each.color, "t", "d" }.tint()), each.tint)
            << each.color.value_or("<none>").toStdString();
}

TEST(UpdateChecker, BuildNumbersAreSigned64BitDecimals)
{
    // Text that is not entirely a number gives 0, and so does one past the largest 64-bit value,
    // which neither wraps nor stops at the maximum. A leading sign is allowed, a leading space is
    // not.
    const struct {
        QString text;
        qint64 build;
    } cases[] = {
        { "123", 123 },
        { "+7", 7 },
        { "-2", -2 },
        { "", 0 },
        { "+", 0 },
        { "12a", 0 },
        { " 12", 0 },
        { "9223372036854775807", std::numeric_limits<qint64>::max() },
        { "9223372036854775808", 0 },
    };
    for (const auto& each : cases)
        EXPECT_EQ(UpdateChecker::parseBuild(each.text), each.build) << each.text.toStdString();
}

TEST(UpdateChecker, NotesAreTheBuildsTheUpdateBrings)
{
    // The build number is also the title, so notes of different builds never compare equal by
    // their features.
    const auto notes = [](qint64 build) {
        return UpdateBuildNotes { build, "d", { { "s", {}, QString::number(build), "x" } } };
    };
    UpdateFeed feed;
    feed.whatsNew = QList<UpdateBuildNotes> { notes(99), notes(101), notes(102), notes(103) };
    UpdateRelease release;
    release.build = 102;
    // Keeps builds above the running 100 and up to the offered 102: 99 is installed already and
    // 103 is not part of this update. The newest comes first, although the feed lists them
    // upwards.
    EXPECT_EQ(
        UpdateChecker::notesFor(feed, release, 100), (QList<UpdateBuildNotes> { notes(102), notes(101) }));

    // Equal builds keep their order in the feed.
    UpdateBuildNotes second = notes(101);
    // Only the date tells the two notes apart, so a sort that swaps equal builds would be noticed.
    second.date = "second";
    feed.whatsNew = QList<UpdateBuildNotes> { notes(101), second };
    EXPECT_EQ(UpdateChecker::notesFor(feed, release, 100), (QList<UpdateBuildNotes> { notes(101), second }));

    // Build 99 is not above 100, so the feed has nothing to show and the release's own features
    // step in, as one entry with the offered build and an empty date.
    feed.whatsNew = QList<UpdateBuildNotes> { notes(99) };
    release.features = QList<UpdateFeature> { { "s", {}, "t", "d" } };
    EXPECT_EQ(UpdateChecker::notesFor(feed, release, 100),
        (QList<UpdateBuildNotes> { { 102, "", *release.features } }));
    // An empty feature list must give no notes at all, not an entry without content.
    release.features = QList<UpdateFeature>();
    EXPECT_TRUE(UpdateChecker::notesFor(feed, release, 100).isEmpty());
}

} // namespace
} // namespace tavren
