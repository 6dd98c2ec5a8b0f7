/*
 * Tests a screen row as a copy-on-write value and the ring that holds rows in order. Fixed cases
 * cover sharing, clamped edits, picture tiles and combining marks; randomized ones apply the same
 * operation to the real object and to a plain vector, then compare the two. Rows are mostly read
 * back through rowText, which drops trailing spaces, so many edits here fill with a visible
 * character to keep the row's end in sight.
 */
#include "TavrenANSI/screen/RowRing.h"
#include "TavrenANSI/screen/ScreenRow.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

using namespace tavren;
using tavren::testing_support::rowText;

namespace {

// Default attributes and image slot 0, which stands for a cell without a picture.
ScreenCell cell(char32_t c)
{
    return ScreenCell { c, {}, 0 };
}

ScreenRow textRow(std::u32string_view text)
{
    std::vector<ScreenCell> cells;
    for (char32_t c : text)
        cells.push_back(cell(c));
    return ScreenRow(std::move(cells));
}

} // namespace

// Storage is compared by address: equal identities mean that two rows share their cells, and a
// write through one of them must first give it cells of its own.
TEST(ScreenRowTest, CopiesShareUntilOneSideChanges)
{
    ScreenRow original = textRow(U"abc");
    ScreenRow copy = original;
    EXPECT_EQ(copy.storageIdentity(), original.storageIdentity());

    copy.set(1, cell(U'X'));
    EXPECT_NE(copy.storageIdentity(), original.storageIdentity());
    EXPECT_EQ(rowText(original), "abc");
    EXPECT_EQ(rowText(copy), "aXc");

    // A row nobody else holds is changed in place.
    const void* before = copy.storageIdentity();
    // By now the copy is the sole holder of its storage, so neither a fill nor blanking at the
    // same width may allocate a new one.
    copy.fill(0, 3, cell(U'-'));
    copy.assignBlank(3, ScreenCell::blank());
    EXPECT_EQ(copy.storageIdentity(), before);
}

TEST(ScreenRowTest, EditsWithinTheRow)
{
    struct Case {
        const char* name;
        void (*edit)(ScreenRow&);
        const char* expected;
    };
    // Counts and ranges are clamped to the six columns. Inserting 99 at column 4 has room for two
    // cells, giving "abcd..", and fill(-5, 2) touches columns 0 and 1. Column 6 is the first one
    // outside, so setting it changes nothing.
    const Case cases[] = {
        { "insert 2 at 1", [](ScreenRow& r) { r.insertCells(1, 2, cell(U'.')); }, "a..bcd" },
        { "insert past the end", [](ScreenRow& r) { r.insertCells(4, 99, cell(U'.')); }, "abcd.." },
        { "delete 2 at 1", [](ScreenRow& r) { r.deleteCells(1, 2, cell(U'.')); }, "adef.." },
        { "delete past the end", [](ScreenRow& r) { r.deleteCells(3, 1000, cell(U'.')); }, "abc..." },
        { "fill clamps its range", [](ScreenRow& r) { r.fill(-5, 2, cell(U'.')); }, "..cdef" },
        { "set outside does nothing", [](ScreenRow& r) { r.set(6, cell(U'.')); }, "abcdef" },
        { "fit narrower", [](ScreenRow& r) { r.fitToWidth(3, cell(U'.')); }, "abc" },
        { "fit wider", [](ScreenRow& r) { r.fitToWidth(8, cell(U'.')); }, "abcdef.." },
    };
    for (const Case& c : cases) {
        ScreenRow row = textRow(U"abcdef");
        c.edit(row);
        EXPECT_EQ(rowText(row), c.expected) << c.name;
    }
}

TEST(ScreenRowTest, PicturesFollowTheirCellsAndAreComparedByTile)
{
    ScreenRow row = textRow(U"abcd");
    row.setImage(1, CellImage { 7, 0, 0 });
    row.setImage(2, CellImage { 7, 1, 0 });
    EXPECT_TRUE(row.hasImages());

    // The tiles at columns 1 and 2 move to 2 and 3 with b and c, d drops off the end, and column 1
    // now holds a, which never had a tile.
    row.insertCells(0, 1, cell(U'.'));
    EXPECT_EQ(row.image(2), (CellImage { 7, 0, 0 }));
    EXPECT_EQ(row.image(3), (CellImage { 7, 1, 0 }));
    EXPECT_EQ(row.image(1), std::nullopt);

    row.set(2, cell(U'x'));
    EXPECT_EQ(row.image(2), std::nullopt) << "a written cell loses its tile";
    EXPECT_EQ(row.image(3), (CellImage { 7, 1, 0 }));

    // The same tiles put in another order give other slot numbers but an equal row.
    ScreenRow a = textRow(U"ab");
    ScreenRow b = textRow(U"ab");
    // Slots are handed out in the order tiles are set, so the same picture gets different slot
    // numbers in a and b. Equality therefore has to look up the tile behind a slot instead of
    // comparing the raw cells.
    a.setImage(0, CellImage { 1, 0, 0 });
    a.setImage(1, CellImage { 1, 1, 0 });
    b.setImage(1, CellImage { 1, 1, 0 });
    b.setImage(0, CellImage { 1, 0, 0 });
    EXPECT_NE(a[0].imageSlot, b[0].imageSlot);
    EXPECT_TRUE(a == b);
    b.setImage(0, CellImage { 2, 0, 0 });
    EXPECT_FALSE(a == b);
}

// Puts 40,000 tiles through an eight-cell row that shows eight at a time. Slots left by dropped
// tiles must not exhaust the row or make a new tile read back as an older one.
TEST(ScreenRowTest, ManyPicturesOverTheSameCellsKeepTheLatestTiles)
{
    ScreenRow row = textRow(U"abcdefgh");
    for (std::uint32_t id = 1; id <= 5000; ++id) {
        for (int col = 0; col < 8; ++col) {
            row.set(col, cell(U'x')); // drops the tile, leaving its slot behind
            row.setImage(col, CellImage { id, static_cast<std::uint16_t>(col), 0 });
        }
    }
    for (int col = 0; col < 8; ++col)
        EXPECT_EQ(row.image(col), (CellImage { 5000, static_cast<std::uint16_t>(col), 0 }));
    ScreenRow copy = row;
    // The copy still shares storage with the row here, so blanking it must not take the pictures
    // away from the original.
    copy.assignBlank(8, ScreenCell::blank());
    EXPECT_FALSE(copy.hasImages());
    EXPECT_TRUE(row.hasImages());
}

// Rotations of the ring against std::rotate on a plain list, across the ring's wrap-around point.
TEST(RowRingTest, RotationsMatchARotatedList)
{
    std::mt19937 random(12345);
    RowRing ring;
    std::vector<std::string> model;
    for (int i = 0; i < 40; ++i) {
        ring.pushBack(textRow(std::u32string(1, U'A' + static_cast<char32_t>(i % 26))));
        model.push_back(std::string(1, static_cast<char>('A' + i % 26)));
    }
    for (int round = 0; round < 300; ++round) {
        // Keep the ring's head moving so that ranges straddle the end of its storage.
        ring.pushBack(ring.popFront());
        std::rotate(model.begin(), model.begin() + 1, model.end());

        std::size_t first = random() % model.size();
        // The end is exclusive and may equal first, so empty ranges occur: with first 39 the
        // result is 39 or 40. The ring has to accept an empty range and leave it alone.
        std::size_t last = first + random() % (model.size() - first + 1);
        std::size_t count = random() % 50;
        if (round % 2 == 0) {
            ring.rotateLeft(first, last, count);
            // The guard keeps the modulo from dividing by zero. Counts go up to 49 and may exceed
            // the range, so they wrap: 23 over a range of 10 rotates by 3.
            if (last > first)
                std::rotate(model.begin() + static_cast<long>(first),
                    model.begin() + static_cast<long>(first + count % (last - first)),
                    model.begin() + static_cast<long>(last));
        } else {
            ring.rotateRight(first, last, count);
            // Turning right by k is turning left by length - k, so the row that becomes first is k
            // before the end. When the count is a multiple of the length the middle equals last
            // and std::rotate changes nothing.
            if (last > first)
                std::rotate(model.begin() + static_cast<long>(first),
                    model.begin() + static_cast<long>(last - count % (last - first)),
                    model.begin() + static_cast<long>(last));
        }
        ASSERT_EQ(ring.size(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(rowText(ring[i]), model[i]) << "round " << round << " index " << i;
    }
}

TEST(RowRingTest, GrowingKeepsOrderAndTheRows)
{
    RowRing ring;
    ScreenRow first = textRow(U"first");
    // Read before the move below, since the local row gives up its storage to the ring.
    const void* identity = first.storageIdentity();
    ring.pushBack(std::move(first));
    for (int i = 0; i < 1000; ++i)
        ring.pushBack(textRow(U"x"));
    ring.pushFront(textRow(U"zero"));
    EXPECT_EQ(ring.size(), 1002u);
    EXPECT_EQ(rowText(ring[0]), "zero");
    EXPECT_EQ(ring[1].storageIdentity(), identity) << "growing moves handles, not cells";
    EXPECT_EQ(rowText(ring.popBack()), "x");
    RowRing::View view = ring.view(0, 2);
    EXPECT_EQ(tavren::testing_support::rowsText(view), (std::vector<std::string> { "zero", "first" }));
}

// Marks stay with their cell: gone when the cell is replaced, moved when cells move, shared with copies
// until one side changes, and part of the row's equality.
TEST(ScreenRowTest, MarksFollowTheirCell)
{
    ScreenRow row = textRow(U"abcd");
    row.appendMark(1, 0x301);
    row.appendMark(1, 0x323);
    row.appendMark(3, 0x200D);
    // A cell's text is its base character followed by its marks in the order they were appended.
    EXPECT_EQ(row.text(1), U"b\u0301\u0323");
    EXPECT_EQ(row.marks(0), U"");

    ScreenRow copy = row;
    EXPECT_EQ(copy, row);
    copy.set(1, cell(U'x'));
    EXPECT_EQ(copy.text(1), U"x");
    EXPECT_EQ(row.text(1), U"b\u0301\u0323") << "the original keeps its marks";
    EXPECT_NE(copy, textRow(U"axcd")) << "the mark on d still differs";

    ScreenRow moved = row;
    // Two cells go in at the front, so b moves from column 1 to 3 and d from 3 to 5, outside the
    // four columns. Asking for marks at such a column gives an empty result.
    moved.insertCells(0, 2, cell(U' '));
    EXPECT_EQ(moved.text(3), U"b\u0301\u0323");
    EXPECT_EQ(moved.marks(1), U"");
    EXPECT_EQ(moved.marks(3 + 2), U"") << "d with its mark fell off the end";
    moved.deleteCells(0, 3, cell(U' '));
    EXPECT_EQ(moved.text(0), U"b\u0301\u0323") << "b moved left with its marks";
    moved.deleteCells(0, 1, cell(U' '));
    EXPECT_EQ(moved.marks(0), U"") << "deleted with its cell";

    ScreenRow filled = row;
    // The end column is exclusive: 0 and 1 are replaced and lose their marks, while d at column 3
    // keeps its joiner.
    filled.fill(0, 2, cell(U'-'));
    EXPECT_EQ(filled.marks(1), U"");
    EXPECT_EQ(filled.marks(3), U"\u200D");
    // Narrowing cuts column 3 and widening brings back a fresh cell there; marks stored by column
    // number must not reappear on it.
    filled.fitToWidth(3, cell(U' '));
    filled.fitToWidth(4, cell(U' '));
    EXPECT_EQ(filled.marks(3), U"") << "a cut cell loses its marks";

    // Marks past the limit are dropped, so a long run of combining characters cannot grow a cell
    // without bound.
    for (int i = 0; i < 40; ++i)
        row.appendMark(0, 0x301);
    EXPECT_EQ(row.marks(0).size(), ScreenRow::maxMarks);
}

namespace {

// The row as a plain list: what every change must leave, pictures included.
struct ModelCell {
    ScreenCell cell;
    std::optional<CellImage> image;
};

// The size is compared first because the loop indexes the model with the row's columns. Failed
// assertions leave just this helper, so a caller has to test for a fatal failure itself. Marks are
// not compared.
void expectRowMatches(const ScreenRow& row, const std::vector<ModelCell>& model, const std::string& step)
{
    ASSERT_EQ(row.size(), static_cast<int>(model.size())) << step;
    for (int col = 0; col < row.size(); ++col) {
        const ModelCell& want = model[static_cast<std::size_t>(col)];
        ASSERT_EQ(row[col].character, want.cell.character) << step << ", column " << col;
        ASSERT_TRUE(row[col].attributes == want.cell.attributes) << step << ", column " << col;
        ASSERT_EQ(row.image(col), want.image) << step << ", column " << col;
    }
}

} // namespace

// Blanking a row again writes only the cells that may have changed since it was last blank; after any
// mix of changes (through a shared copy too) a blanked row must still be blank in every cell.  A row
// cut to its written cells, as the scrollback keeps it, reads and changes as the whole row would.
TEST(ScreenRowTest, BlankingAfterAnyChangeLeavesEveryCellBlank)
{
    std::mt19937 random(77);
    // Both ends are included. The fixed seed makes a reported round and step repeatable with the
    // same standard library; the distribution's algorithm is not fixed by the standard.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Two blanks with different colours: a row already blank in one must be rewritten in full when
    // blanked in the other, so remembering just that it is blank is not enough.
    const ScreenCell blanks[] = { ScreenCell::blank(),
        ScreenCell { U' ', TextAttributes::withColors(ANSIColorIndex::white, ANSIColorIndex::blue), 0 } };
    for (int round = 0; round < 300; ++round) {
        int width = pick(1, 24);
        const ScreenCell& first = blanks[pick(0, 1)];
        ScreenRow row(width, first);
        std::vector<ModelCell> model(static_cast<std::size_t>(width), ModelCell { first, std::nullopt });
        // Holding copies until the round ends keeps their storage shared, so later steps also run
        // the path that separates the row before changing it.
        std::vector<ScreenRow> keptCopies;
        for (int step = 0; step < 40; ++step) {
            const int col = pick(0, width - 1);
            const int count = pick(1, width);
            const ScreenCell written { static_cast<char32_t>(U'a' + pick(0, 25)),
                blanks[pick(0, 1)].attributes, 0 };
            const ScreenCell& blank = blanks[pick(0, 1)];
            std::string name;
            switch (pick(0, 9)) {
            case 0:
                name = "set";
                row.set(col, written);
                model[static_cast<std::size_t>(col)] = { written, std::nullopt };
                break;
            case 1: {
                name = "fill";
                const int to = std::min(width, col + count);
                row.fill(col, to, pick(0, 1) ? blank : written);
                // The fill value was picked inside the call, so it is read back from the first
                // filled column. That column exists because col is below the width and count is at
                // least 1.
                const ScreenCell& used = row[col];
                for (int k = col; k < to; ++k)
                    model[static_cast<std::size_t>(k)] = { used, std::nullopt };
                break;
            }
            case 2: {
                name = "insertCells";
                row.insertCells(col, count, blank);
                // No more cells go in than fit to the right of col: with width 6, col 4 and count
                // 5, two are inserted and the resize below cuts the two pushed out.
                const int n = std::min(count, width - col);
                model.insert(
                    model.begin() + col, static_cast<std::size_t>(n), ModelCell { blank, std::nullopt });
                model.resize(static_cast<std::size_t>(width));
                break;
            }
            case 3: {
                name = "deleteCells";
                row.deleteCells(col, count, blank);
                const int n = std::min(count, width - col);
                // Erasing closes the gap and the resize refills the right end with the blank.
                model.erase(model.begin() + col, model.begin() + col + n);
                model.resize(static_cast<std::size_t>(width), ModelCell { blank, std::nullopt });
                break;
            }
            case 4: {
                name = "setImage";
                const CellImage tile { static_cast<std::uint32_t>(pick(1, 9)), 0, 0 };
                row.setImage(col, tile);
                // Setting a tile leaves the character and attributes as they were, so the model
                // changes its image alone.
                model[static_cast<std::size_t>(col)].image = tile;
                break;
            }
            case 5: {
                name = "fitToWidth";
                const int newWidth = pick(1, 24);
                row.fitToWidth(newWidth, blank);
                model.resize(static_cast<std::size_t>(newWidth), ModelCell { blank, std::nullopt });
                // Later steps pick columns from this width, so it must follow the row.
                width = newWidth;
                break;
            }
            case 6: {
                name = "cellsForWriting";
                const int to = std::min(width, col + count);
                // A row cut by keepWrittenCells may store fewer cells than its width. Indexing the
                // raw pointer up to the width needs them stored first, and the pointer must be
                // taken after this call.
                row.storeWhole(); // as the grid's rows are
                ASSERT_EQ(row.storedSize(), width);
                ScreenCell* cells = row.cellsForWriting();
                for (int k = col; k < to; ++k) {
                    cells[k] = written;
                    model[static_cast<std::size_t>(k)] = { written, std::nullopt };
                }
                // Writes through a raw pointer are invisible to the row, so the changed range, end
                // exclusive, is reported here; later blanking depends on knowing which cells may
                // differ.
                row.finishedWriting(col, to);
                break;
            }
            case 7:
                name = "copy";
                keptCopies.push_back(row);
                break;
            case 8: {
                name = "keepWrittenCells";
                // This copy shares the row's storage, so the cut has to leave the shared cells
                // alone. Equality is asked both ways because one side may now be stored short and
                // the other not.
                const ScreenRow before = row;
                row.keepWrittenCells();
                ASSERT_LE(row.storedSize(), row.size());
                ASSERT_TRUE(row == before);
                ASSERT_TRUE(before == row);
                break;
            }
            default:
                name = "assignBlank";
                row.assignBlank(width, blank);
                model.assign(static_cast<std::size_t>(width), ModelCell { blank, std::nullopt });
                break;
            }
            expectRowMatches(row, model,
                "round " + std::to_string(round) + ", step " + std::to_string(step) + " (" + name + ")");
            // Stops at the first mismatch, since further steps would compare a row and model that
            // have already parted.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
