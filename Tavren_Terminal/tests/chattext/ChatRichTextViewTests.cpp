/*
 * Checks the way of a chat message from its markup to the screen. The markup becomes a text
 * document with its own colours, a cache keeps the parsed body, and a view made from that body
 * works out its height and reports clicks on links. The tests share nothing but a constant set of
 * colours; those that need a cache make their own, so the build counts start at zero.
 */
#include "chat/ui/ChatBlocksView.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace tavren {
namespace {

const ChatTextColours colours { Qt::black, QColor(0x80, 0x80, 0x80), Qt::blue };

TEST(ChatRichTextDocument, LinksAreRoutedByScheme)
{
    // The scheme is matched without regard to case, as HTTP shows, and a scheme that is neither
    // for the web nor our own is refused.
    const std::pair<const char*, ChatLinkRoute> cases[] = {
        { "https://example.com", ChatLinkRoute::openInBrowser },
        { "HTTP://example.com", ChatLinkRoute::openInBrowser },
        { "tavren://chat/general", ChatLinkRoute::openInApplication },
        { "file:///etc/passwd", ChatLinkRoute::refuse },
        { "ssh://host", ChatLinkRoute::refuse },
        { "", ChatLinkRoute::refuse },
    };
    for (const auto& [url, route] : cases)
        EXPECT_EQ(ChatRichTextDocument::route(url), route) << url;
}

TEST(ChatRichTextDocument, ChipHasTheSecondaryColourAtOneFifth)
{
    const auto document
        = ChatRichTextDocument::document(ChatRichText::attributed("a `b` c"), QFont(), colours);
    // The backticks are gone, and a narrow no-break space (U+202F) stands on either side of the
    // code.
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("a \u202Fb\u202F c"));
    const QTextBlock block = document->begin();
    bool sawChip = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text().contains(QLatin1Char('b'))) {
            const QColor chip = fragment.charFormat().background().color();
            EXPECT_EQ(chip.rgb(), colours.secondary.rgb());
            EXPECT_NEAR(chip.alphaF(), 0.2, 0.01);
            sawChip = true;
        }
    }
    // Without this the test would pass when no fragment holds the b and the colours were never
    // compared.
    EXPECT_TRUE(sawChip);
}

TEST(ChatRichTextCache, ParsesABodyOncePerEditedFlagAndFont)
{
    ChatRichTextCache cache;
    QFont small;
    small.setPointSize(11);
    QFont large;
    large.setPointSize(14);
    const auto first = cache.body("hello *there*", false, small, colours);
    EXPECT_EQ(cache.body("hello *there*", false, small, colours), first);
    EXPECT_EQ(cache.builds(), 1);
    cache.body("hello *there*", true, small, colours);
    cache.body("hello *there*", false, large, colours);
    // Three different keys, three builds: unedited at 11 points, edited at 11, unedited at 14. The
    // repeated first call added none.
    EXPECT_EQ(cache.builds(), 3);
}

TEST(ChatBlocksView, QuoteBlocksArePaddedAndSpaced)
{
    ChatRichTextCache cache;
    ChatBlocksView plain(cache.body("plain", false, QFont(), colours));
    ChatBlocksView quoted(cache.body("> quoted\nplain", false, QFont(), colours));
    // The height of a single line, used as the unit below. With 16, the quote takes 16 + 12 = 28
    // and the whole view 28 + 4 + 16 = 48.
    const int lineHeight = plain.heightForWidth(300);
    EXPECT_GT(lineHeight, 0);
    // One quote (line + 6 above and below), 4 between blocks, one text line.
    EXPECT_NEAR(quoted.heightForWidth(300), lineHeight + 2 * 6 + 4 + lineHeight, 1);
}

TEST(ChatBlocksView, ClickOnALinkIsReportedByItsRoute)
{
    ChatRichTextCache cache;
    ChatBlocksView view(cache.body("https://example.com/a", false, QFont(), colours));
    view.resize(400, view.heightForWidth(400));
    QSignalSpy browser(&view, &ChatBlocksView::openInBrowser);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, view.height() / 2));
    ASSERT_EQ(browser.count(), 1);
    EXPECT_EQ(browser.front().front().toUrl(), QUrl("https://example.com/a"));
}

} // namespace
} // namespace tavren
