// The one-pass base64 reader that skips line breaks, against the plain strict reader on the text without
// them: the same bytes or the same refusal, for every cut of the line breaks.

#include "TextScan.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavren::mailtext;

TEST(Base64SkippingLineBreaks, MatchesTheStrictReaderOnTheTextWithoutLineBreaks)
{
    std::vector<std::string> samples
        = { "", "\r\n", "TWFu", "TWE=", "TQ==", "TQ=", "TQ", "TWFu\r\nTWFu\n", "TW\nFu", "TQ==\n",
              "TQ==\nTWFu", "TQ=\n=", "T===", "TWFu TWFu", "TWF\tu", "=TWF", "TWFu\r\n\r\nTQ==\r\n" };
    std::mt19937 random(27);
    const std::string pieces[] = { "QUJD", "YWJj", "\n", "\r\n", "=", "==", "x", " ", "!", "TQ==", "TWE=" };
    for (int i = 0; i < 3000; ++i) {
        std::string sample;
        int count = static_cast<int>(random() % 12);
        for (int j = 0; j < count; ++j)
            sample += pieces[random() % std::size(pieces)];
        samples.push_back(sample);
    }
    int decoded = 0;
    for (const std::string& sample : samples) {
        auto reference = decodeBase64Strict(removingLineBreaks(sample));
        EXPECT_EQ(decodeBase64SkippingLineBreaks(sample), reference) << sample;
        decoded += reference.has_value();
    }
    EXPECT_GT(decoded, 100); // the random samples reach both outcomes
}
