// What a hostile body costs once it is a document laid out in a row: the rich text, its document and the
// layout at a row's width together grow with the body, whatever its shape.
#include "boardsession/ui/ChatRichTextDocument.h"

#include "AllocationCounter.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace tavren {
namespace {

QString repeatedPiece(const QString& piece, qsizetype times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

// Lays the body out at a row's width; returns the most changes one of its documents went through while it
// was built (a new document counts one), each of which is a pass of the document over what it holds.
int layOutBody(const QString& body)
{
    const ChatTextColours colours { Qt::black, Qt::gray, Qt::blue };
    const std::shared_ptr<const ChatBodyDocument> document
        = ChatRichTextDocument::body(body, QApplication::font(), colours);
    int changes = 0;
    for (const ChatBodyDocument::Block& block : document->blocks) {
        changes = std::max(changes, block.document->revision());
        block.document->setTextWidth(500);
        block.document->size();
    }
    return changes;
}

// Four times the body costs about four times the allocations, never sixteen.  Bodies of many short runs
// are the ones that once cost the square of their length: the document went over the whole paragraph
// again for every run, so each document is built in one change.
TEST(ChatBodyCost, HostileBodiesCostInProportionToTheirSize)
{
    struct Case {
        const char* name;
        std::function<QString(qsizetype)> body;
    };
    const Case cases[] = {
        { "nested emphasis",
            [](qsizetype n) { return repeatedPiece("*a ", n / 6) + repeatedPiece("a* ", n / 6); } },
        { "nested emphasis of every kind",
            [](qsizetype n) {
                return repeatedPiece("*a **b ~~c `d` ", n / 24) + repeatedPiece("~~ ** * ", n / 16);
            } },
        { "emphasis and plain in turn", [](qsizetype n) { return repeatedPiece("*a* b ", n / 6); } },
        { "strong emphasis in turn", [](qsizetype n) { return repeatedPiece("***a*** b ", n / 10); } },
        { "links in every run", [](qsizetype n) { return repeatedPiece("*b* a.io ", n / 9); } },
        { "quotes and text in turn", [](qsizetype n) { return repeatedPiece("> *a*\nb\n", n / 8); } },
    };
    constexpr qsizetype n = 5000;
    constexpr std::size_t allocationsPerByte = 40;
    for (const Case& c : cases) {
        std::size_t allocations[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString body = c.body(i == 0 ? n : 4 * n);
            testing_support::AllocationCounter counter;
            const int changes = layOutBody(body);
            allocations[i] = counter.count();
            EXPECT_LE(allocations[i], allocationsPerByte * std::size_t(body.size()) + 10000) << c.name;
            EXPECT_LE(changes, 2) << c.name;
        }
        EXPECT_LE(allocations[1], 5 * allocations[0] + 1000) << c.name;
        std::printf("%-32s allocations %8zu -> %8zu\n", c.name, allocations[0], allocations[1]);
    }
}

} // namespace
} // namespace tavren
