// ANSI art files made by fixtures/make_art.py render to a screen; the screen serialized and rendered
// again gives the same cells.
#include "TavrenANSI/art/ANSISerializer.h"
#include "TavrenANSI/art/SAUCE.h"
#include "TavrenANSI/art/TextFileRenderer.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

constexpr int columns = 80;
constexpr int lines = 25;

// Draws art bytes on a fresh 80 by 25 screen and returns its cells. The encoding picks the
// decoder, so bytes must be drawn with the encoding they were serialized in.
CellGrid rendered(const Bytes& art, ANSISerializer::Encoding encoding)
{
    ANSIScreen screen(columns, lines, 0);
    if (encoding == ANSISerializer::Encoding::cp437)
        TextFileRenderer().renderCP437(art, screen);
    else
        TextFileRenderer().render(art, screen);
    return screen.snapshotGrid();
}

class ArtRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    // Makes the sample files in this test's own folder, then loads the one named by the parameter.
    // A skip or a fatal failure here keeps the test body from running, so the bodies can rely on
    // art and original being filled.
    void SetUp() override
    {
        if (!hasPython())
            GTEST_SKIP() << "python3 is not available";
        // The cd happens in the shell that popen starts, so the test process keeps its own working
        // directory. Success without any output still gives a filled optional, which counts as
        // true here.
        ASSERT_TRUE(
            runProgram("cd " + fixturePath("") + " && python3 make_art.py " + folder.path().string()));
        art = readFile(folder / GetParam());
        ASSERT_FALSE(art.empty());
        original = rendered(art, ANSISerializer::Encoding::cp437);
        // A blank original would make the later comparisons pass without proving anything.
        ASSERT_TRUE(original.lastMeaningfulRow());
    }

    ScratchFolder folder;
    Bytes art;
    // A one-cell start value that SetUp replaces with the rendered sample.
    CellGrid original { 1, 1, ScreenCell::blank() };
};

} // namespace

TEST_P(ArtRoundTrip, SerializedScreenRendersToTheSameCells)
{
    using Encoding = ANSISerializer::Encoding;
    for (Encoding encoding : { Encoding::cp437, Encoding::utf8 }) {
        for (bool ice : { false, true }) {
            ANSISerializer::Options options;
            options.encoding = encoding;
            options.iceColors = ice;
            auto result = ANSISerializer().serializeWithReport(original, options);
            // Equality with a default report means that the serializer noted nothing about this
            // screen beyond the initial values.
            EXPECT_EQ(result.report, ANSISerializer::Report {});
            EXPECT_EQ(rendered(result.bytes, encoding), original)
                << GetParam() << (encoding == Encoding::cp437 ? " cp437" : " utf8") << (ice ? " ice" : "");
        }
    }
}

// With a SAUCE record of our own on the serialized art, the record is read back and the art renders
// the same.
TEST_P(ArtRoundTrip, SurvivesASAUCERecordOfOurOwn)
{
    SAUCE sauce(
        "Round trip", "Quill", "Night Owls", "20240101", columns, lines, true, "IBM VGA", { "one", "two" });
    Bytes file = sauce.appended(ANSISerializer().serialize(original));
    auto extracted = SAUCE::extract(file);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->record, sauce);
    EXPECT_EQ(rendered(file, ANSISerializer::Encoding::cp437), original);
}

INSTANTIATE_TEST_SUITE_P(GeneratedFiles, ArtRoundTrip,
    ::testing::Values(
        "sixteen-colours.ans", "ice-colours.ans", "cursor-forward-gaps.ans", "sauce-comments.ans"),
    [](const auto& param) {
        // Test names may hold only letters, digits and underscores, so "ice-colours.ans" loses its
        // extension and hyphens and becomes "icecolours".
        std::string name = param.param;
        name = name.substr(0, name.find('.'));
        std::erase(name, '-');
        return name;
    });
