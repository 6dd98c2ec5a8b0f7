#include "updates/UpdateChecker.h"
#include "updates/UpdateFeed.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

const char* const feature = R"({"symbol":"star","title":"T","description":"D"})";

QByteArray withFeature(const QByteArray& featureJson)
{
    return R"({"whatsNew":[{"build":2,"date":"x","features":[)" + featureJson + "]}]}";
}

TEST(UpdateFeed, DecodesAllOrNothing)
{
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

TEST(UpdateFeed, KeepsEveryFieldAndTellsAnEmptyListFromNone)
{
    const auto feed
        = UpdateFeed::decode(R"({"terminal":{"build":7,"version":"1.2","date":"2026-01-01","minOS":"6.1",
        "url":"https://example.invalid/a.tar.gz","sha256":"ab","features":[{"symbol":"s","color":"mint","title":"t","description":"d"}]},
        "whatsNew":[]})");
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->terminal);
    const UpdateRelease expected { 7, "1.2", "2026-01-01", "6.1", "https://example.invalid/a.tar.gz", "ab",
        QList<UpdateFeature> { { "s", "mint", "t", "d" } } };
    EXPECT_EQ(*feed->terminal, expected);
    EXPECT_EQ(feed->whatsNew, QList<UpdateBuildNotes>());
    EXPECT_EQ(UpdateFeed::decode("{}")->whatsNew, std::nullopt);
}

TEST(UpdateFeature, ColourNamesAreCaseSensitive)
{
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
    const auto notes = [](qint64 build) {
        return UpdateBuildNotes { build, "d", { { "s", {}, QString::number(build), "x" } } };
    };
    UpdateFeed feed;
    feed.whatsNew = QList<UpdateBuildNotes> { notes(99), notes(101), notes(102), notes(103) };
    UpdateRelease release;
    release.build = 102;
    EXPECT_EQ(
        UpdateChecker::notesFor(feed, release, 100), (QList<UpdateBuildNotes> { notes(102), notes(101) }));

    // Equal builds keep their order in the feed.
    UpdateBuildNotes second = notes(101);
    second.date = "second";
    feed.whatsNew = QList<UpdateBuildNotes> { notes(101), second };
    EXPECT_EQ(UpdateChecker::notesFor(feed, release, 100), (QList<UpdateBuildNotes> { notes(101), second }));

    feed.whatsNew = QList<UpdateBuildNotes> { notes(99) };
    release.features = QList<UpdateFeature> { { "s", {}, "t", "d" } };
    EXPECT_EQ(UpdateChecker::notesFor(feed, release, 100),
        (QList<UpdateBuildNotes> { { 102, "", *release.features } }));
    release.features = QList<UpdateFeature>();
    EXPECT_TRUE(UpdateChecker::notesFor(feed, release, 100).isEmpty());
}

} // namespace
} // namespace tavren
