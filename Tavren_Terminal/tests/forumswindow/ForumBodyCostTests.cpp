#include "forums/ForumShownBody.h"
#include "forums/ui/ForumBodyDocument.h"

#include "AllocationCounter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

QString repeated(const QString& piece, qsizetype times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

// The whole way a post goes before it is on screen: cut, rendered, built and laid out at a card's width.
void layOut(const QString& body)
{
    ForumBodyLayout layout = ForumBodyCache::make(body, QApplication::font(), Qt::black);
    layout.document->setTextWidth(600);
    (void)layout.document->documentLayout()->documentSize();
}

// Posts a hostile board sends, each at the size `n` and at four times that.  The work of showing one grows
// with the post, whatever its shape: four times the post costs about four times as much, never sixteen, and
// each UTF-16 unit of it a bounded amount; past the display limit the cost stops growing at all.
TEST(ForumBodyCost, HostilePostsCostInProportionToTheirSize)
{
    struct Case {
        const char* name;
        std::function<QString(qsizetype)> body;
    };
    const Case cases[] = {
        { "a colour change per character",
            [](qsizetype n) { return repeated(u"\x1b[31mx\x1b[32my"_s, n / 12); } },
        { "bold and background flips",
            [](qsizetype n) { return repeated(u"\x1b[1;44mab\x1b[0m "_s, n / 13); } },
        { "one long line of prose", [](qsizetype n) { return repeated(u"word "_s, n / 5); } },
        { "many short lines", [](qsizetype n) { return repeated(u"a\r\n"_s, n / 3); } },
        { "cursor codes without colour", [](qsizetype n) { return repeated(u"\x1b[2Kab"_s, n / 6); } },
        { "unfinished sequences", [](qsizetype n) { return repeated(u"\x1b[1;2;3;4"_s, n / 10); } },
        { "addresses", [](qsizetype n) { return repeated(u"a.io \x1b[33m"_s, n / 10); } },
        { "box art", [](qsizetype n) { return repeated(u"\u2588\u2593 \u2592\u2591   \n"_s, n / 9); } },
    };
    constexpr qsizetype n = 12000;
    constexpr std::size_t allocationsPerUnit = 12;
    for (const Case& c : cases) {
        std::size_t allocations[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString body = c.body(i == 0 ? n : 4 * n);
            testing_support::AllocationCounter counter;
            layOut(body);
            allocations[i] = counter.count();
            EXPECT_LE(allocations[i], allocationsPerUnit * std::size_t(body.size()) + 10000) << c.name;
        }
        EXPECT_LE(allocations[1], 5 * allocations[0] + 1000) << c.name;
        std::printf("%-32s allocations %8zu -> %8zu\n", c.name, allocations[0], allocations[1]);
    }
}

// Far past the limit, a post costs what its shown head costs: a post of eight times the limit is shown
// cut, for about the price of one at the limit.
TEST(ForumBodyCost, APostPastTheLimitCostsOnlyItsShownHead)
{
    const QString piece = u"\x1b[31mx\x1b[32my"_s;
    const QString atLimit = repeated(piece, ForumShownBody::limit / piece.size());
    const QString huge = repeated(piece, 8 * ForumShownBody::limit / piece.size());
    std::size_t allocations[2] = {};
    for (int i = 0; i < 2; ++i) {
        testing_support::AllocationCounter counter;
        layOut(i == 0 ? atLimit : huge);
        allocations[i] = counter.count();
    }
    EXPECT_LE(allocations[1], allocations[0] * 3 / 2 + 1000);
    const ForumBodyLayout cut = ForumBodyCache::make(huge, QApplication::font(), Qt::black);
    EXPECT_TRUE(cut.isCut);
    EXPECT_TRUE(cut.document->toPlainText().endsWith(ForumShownBody::cutNotice));
    EXPECT_FALSE(ForumBodyCache::make(atLimit, QApplication::font(), Qt::black).isCut);
}

// The document holds the runs' colours exactly where the runs are, built in one pass.
TEST(ForumBodyCost, TheDocumentCarriesEachRunsColourOverItsOwnCharacters)
{
    const ForumBodyLayout layout
        = ForumBodyCache::make(u"ab\x1b[31mcd\x1b[0m\r\nef\x1b[1;32mg"_s, QApplication::font(), Qt::black);
    ASSERT_TRUE(layout.onPanel);
    EXPECT_EQ(layout.document->toPlainText(), u"abcd\nefg"_s);
    const auto colourAt = [&](int position) {
        QTextCursor cursor(layout.document.get());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(colourAt(0).foreground().color(), ANSIBodyRenderer::paletteColour(7));
    EXPECT_EQ(colourAt(2).foreground().color(), ANSIBodyRenderer::paletteColour(1));
    EXPECT_EQ(colourAt(3).foreground().color(), ANSIBodyRenderer::paletteColour(1));
    EXPECT_EQ(colourAt(5).foreground().color(), ANSIBodyRenderer::paletteColour(7));
    EXPECT_EQ(colourAt(7).foreground().color(), ANSIBodyRenderer::paletteColour(10));
    EXPECT_EQ(colourAt(7).fontWeight(), QFont::Bold);
    EXPECT_NE(colourAt(5).fontWeight(), QFont::Bold);
}

} // namespace
} // namespace tavren
