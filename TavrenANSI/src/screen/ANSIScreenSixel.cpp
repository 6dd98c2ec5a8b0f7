/*
 * Turns sixel data into a picture laid over grid cells and manages the memory of stored pictures.
 * handleSixel decodes, and placeSixelPixels makes room, merges the new pixels over older ones,
 * stores the result under a new id and gives each covered cell a tile naming that id and its place
 * in the picture. Rows hold only such tiles; the pixels live in sixelImages_, with
 * sixelStoredPixels_ as their running total and sixelOrder_ as their age. Pictures leave when no
 * row shows them or when the pixel budget is exceeded.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/sixel/SixelDecoder.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace tavren {
namespace {

// Rounds up, so a partly covered cell counts: 25 pixels at 10 per cell give (25 + 9) / 10 = 3.
// cellPixels must be at least 1, which usableCellSize ensures.
int cellsFor(int pixels, int cellPixels)
{
    return (pixels + cellPixels - 1) / cellPixels;
}

// The host chooses native cell sizes; a nonsensical one must not divide by zero or make a buffer
// larger than a picture can be.
ANSIScreen::CellPixels usableCellSize(ANSIScreen::CellPixels cell)
{
    return { std::clamp(cell.width, 1, SixelDecoder::maxDimension),
        std::clamp(cell.height, 1, SixelDecoder::maxDimension) };
}

} // namespace

void ANSIScreen::handleSixel(const ANSIParams& params, std::span<const std::uint8_t> data)
{
    std::optional<SixelBitmap> bitmap = SixelDecoder::decode(params, data, sixelRegisters_);
    if (!bitmap)
        return;
    placeSixelPixels(bitmap->width, bitmap->height, bitmap->pixels);
}

void ANSIScreen::placeSixelPixels(int pixelWidth, int pixelHeight, const std::vector<std::uint32_t>& pixels)
{
    const CellPixels cell = usableCellSize(cellPixelSize());
    wrapPending_ = false;
    const int c0 = cursorCol_;
    if (c0 < 0 || c0 >= width_)
        return;
    const int cols = std::min(width_ - c0, cellsFor(pixelWidth, cell.width));
    const int wantedRows = std::min(height_, cellsFor(pixelHeight, cell.height));
    int r0 = cursorRow_;
    // A modern terminal makes room below; a classic one cuts the picture at the bottom edge.
    if (profile_ == TerminalProfile::modern && r0 + wantedRows > height_) {
        // With height 24, the cursor on row 20 and 6 rows wanted, 2 steps are scrolled and the
        // picture starts on row 18. wantedRows is at most height_, so the start can't fall above
        // row 0.
        int steps = r0 + wantedRows - height_;
        for (int i = 0; i < steps; ++i)
            scrollUp();
        r0 = std::max(r0 - steps, 0);
    }
    const int rows = std::min(height_ - r0, wantedRows);
    if (cols <= 0 || rows <= 0)
        return;

    // The old pictures under the new one show through its transparent pixels.
    std::vector<std::uint32_t> buffer = compositeUnderPicture(r0, c0, cols, rows, cell);
    const int bufferWidth = cols * cell.width;
    // The buffer covers whole cells: a 25-pixel-wide picture in 10-pixel cells gets a 30-pixel
    // buffer, whose last 5 columns keep what lay beneath. A picture wider than the room to the
    // right is cut instead.
    const int drawnWidth = std::min(pixelWidth, bufferWidth);
    const int drawnHeight = std::min(pixelHeight, rows * cell.height);
    for (int y = 0; y < drawnHeight; ++y) {
        const std::uint32_t* source
            = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth);
        std::uint32_t* target
            = buffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bufferWidth);
        for (int x = 0; x < drawnWidth; ++x) {
            if (source[x] != 0)
                target[x] = source[x];
        }
    }

    const std::uint32_t id = takeSixelID();
    storeSixelPicture(
        id, std::make_shared<const SixelPicture>(cols, rows, cell.width, cell.height, std::move(buffer)));
    for (int i = 0; i < rows; ++i) {
        ScreenRow& row = mutableRow(r0 + i);
        for (int j = 0; j < cols; ++j)
            row.setImage(
                c0 + j, CellImage { id, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i) });
    }

    const int below = r0 + rows;
    // The modern profile puts the cursor on the picture's last row and leaves the step below it to
    // lineFeed. The classic one sets the row directly and stops at the bottom edge.
    if (profile_ == TerminalProfile::modern) {
        cursorRow_ = below - 1;
        lineFeed();
    } else {
        cursorRow_ = std::min(height_ - 1, below);
    }
    cursorCol_ = c0;

    // Must come after the tiles are set: pruning drops pictures that no row names, and before that
    // point the new one would be among them.
    if (sixelImages_.size() > sixelPruneAbove_)
        pruneSixelImages();
    keepSixelPixelBudget();
}

// A cell yields at most one tile, so older pictures can't stay as layers below the new one. Their
// pixels are copied into its buffer instead; cells without a tile stay 0, which is transparent.
std::vector<std::uint32_t> ANSIScreen::compositeUnderPicture(
    int firstRow, int firstCol, int cols, int rows, CellPixels cell) const
{
    const int bufferWidth = cols * cell.width;
    std::vector<std::uint32_t> buffer(
        static_cast<std::size_t>(bufferWidth) * static_cast<std::size_t>(rows * cell.height), 0);
    if (sixelImages_.empty())
        return buffer;
    for (int i = 0; i < rows; ++i) {
        const ScreenRow& screenRow = row(firstRow + i);
        if (!screenRow.hasImages())
            continue;
        for (int j = 0; j < cols; ++j) {
            if (std::optional<CellImage> tile = screenRow.image(firstCol + j))
                copyTile(*tile, buffer, bufferWidth, j * cell.width, i * cell.height, cell);
        }
    }
    return buffer;
}

// Nearest-neighbour scaling from the tile's own cell size to `cell`; a straight copy when they match.
void ANSIScreen::copyTile(const CellImage& tile, std::vector<std::uint32_t>& buffer, int bufferWidth, int x0,
    int y0, CellPixels cell) const
{
    // A tile can outlive its picture, because eraseSixelPicture leaves the rows alone. Its area of
    // the buffer then stays transparent.
    auto found = sixelImages_.find(tile.id);
    if (found == sixelImages_.end())
        return;
    const SixelPicture& picture = *found->second;
    // After ids wrap, an old tile may name a later picture of another size, so its position is
    // checked before any pixel is read.
    if (tile.col >= picture.cols() || tile.row >= picture.rows())
        return;
    const int sourceWidth = picture.pixelWidth();
    const int pw = picture.cellWidth();
    const int ph = picture.cellHeight();
    const std::vector<std::uint32_t>& source = picture.pixels();
    if (source.size()
        < static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(picture.pixelHeight()))
        return;
    for (int k = 0; k < cell.height; ++k) {
        const std::size_t sourceRow = static_cast<std::size_t>(tile.row * ph + ph * k / cell.height);
        std::uint32_t* target
            = buffer.data() + static_cast<std::size_t>(y0 + k) * static_cast<std::size_t>(bufferWidth) + x0;
        const std::uint32_t* line = source.data() + sourceRow * static_cast<std::size_t>(sourceWidth);
        for (int l = 0; l < cell.width; ++l)
            target[l] = line[tile.col * pw + pw * l / cell.width];
    }
}

// Id 0 is never used, so that a cell's tile can never name "no picture".
std::uint32_t ANSIScreen::takeSixelID()
{
    const std::uint32_t id = nextSixelID_;
    nextSixelID_ = id == std::numeric_limits<std::uint32_t>::max() ? 1 : id + 1;
    return id;
}

void ANSIScreen::storeSixelPicture(std::uint32_t id, std::shared_ptr<const SixelPicture> picture)
{
    // After wrapping, the id may still be stored. emplace would then keep the old picture while
    // the total grew by the new one's size.
    eraseSixelPicture(id);
    sixelStoredPixels_ += picture->pixels().size();
    sixelImages_.emplace(id, std::move(picture));
    sixelOrder_.push_back(id);
}

// Keeps the pixel total in step with the map. An unknown id is ignored, which matters because
// sixelOrder_ may still list pictures already gone.
void ANSIScreen::eraseSixelPicture(std::uint32_t id)
{
    auto found = sixelImages_.find(id);
    if (found == sixelImages_.end())
        return;
    sixelStoredPixels_ -= found->second->pixels().size();
    sixelImages_.erase(found);
}

void ANSIScreen::setSixelPixelBudget(std::size_t pixels)
{
    sixelPixelBudget_ = pixels;
    keepSixelPixelBudget();
}

// Pictures kept in a long scrollback could otherwise hold gigabytes.  The newest picture always stays.
void ANSIScreen::keepSixelPixelBudget()
{
    while (sixelStoredPixels_ > sixelPixelBudget_ && sixelImages_.size() > 1
        && sixelOrderHead_ < sixelOrder_.size())
        eraseSixelPicture(sixelOrder_[sixelOrderHead_++]);
    // The consumed front is cut off only now and then, so that dropping a picture doesn't shift
    // the list each time. With the head at 65, a list of 120 is compacted to 55 entries, while one
    // of 200 waits.
    if (sixelOrderHead_ > 64 && sixelOrderHead_ * 2 > sixelOrder_.size()) {
        sixelOrder_.erase(
            sixelOrder_.begin(), sixelOrder_.begin() + static_cast<std::ptrdiff_t>(sixelOrderHead_));
        sixelOrderHead_ = 0;
    }
}

void ANSIScreen::collectSixelIDs(const ScreenRow& screenRow, std::vector<std::uint32_t>& ids) const
{
    if (!screenRow.hasImages())
        return;
    for (int col = 0; col < screenRow.size(); ++col) {
        std::optional<CellImage> tile = screenRow.image(col);
        // Skips only repeats of the id added last, which keeps the list short for wide pictures.
        // Other duplicates go when the caller sorts.
        if (tile && (ids.empty() || ids.back() != tile->id))
            ids.push_back(tile->id);
    }
}

void ANSIScreen::pruneSixelImages()
{
    std::vector<std::uint32_t> shown;
    for (const ScreenRow& screenRow : cells())
        collectSixelIDs(screenRow, shown);
    // Rows set aside in the inactive buffer still name their pictures, so those count as shown
    // too.
    if (inactiveBuffer_) {
        for (const ScreenRow& screenRow : inactiveBuffer_->cells)
            collectSixelIDs(screenRow, shown);
    }
    // The flag spares a walk through a long scrollback. It is set when a row with images scrolls
    // off the primary screen and cleared here once a full walk finds none.
    if (scrollbackMayHoldImages_) {
        bool anyTile = false;
        for (const ScreenRow& screenRow : scrollback()) {
            if (screenRow.hasImages()) {
                anyTile = true;
                collectSixelIDs(screenRow, shown);
            }
        }
        if (!anyTile)
            scrollbackMayHoldImages_ = false;
    }
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());

    for (auto it = sixelImages_.begin(); it != sixelImages_.end();) {
        if (std::binary_search(shown.begin(), shown.end(), it->first)) {
            ++it;
        } else {
            sixelStoredPixels_ -= it->second->pixels().size();
            it = sixelImages_.erase(it);
        }
    }
    // The store order keeps only pictures still stored, each once at its latest place (an id comes back
    // after wrapping), oldest first.
    std::vector<std::uint32_t> order;
    order.reserve(sixelImages_.size());
    std::unordered_set<std::uint32_t> placed;
    // Walking backwards meets the latest place of an id first: 7, 8, 7 is collected as 7, 8 and
    // reversed to 8, 7.
    for (std::size_t i = sixelOrder_.size(); i > sixelOrderHead_; --i) {
        std::uint32_t id = sixelOrder_[i - 1];
        if (sixelImages_.count(id) != 0 && placed.insert(id).second)
            order.push_back(id);
    }
    std::reverse(order.begin(), order.end());
    sixelOrder_ = std::move(order);
    sixelOrderHead_ = 0;
    // The next prune waits until the number of pictures has at least doubled, so the walk over the
    // rows isn't repeated for each new picture when many are still shown.
    sixelPruneAbove_ = std::max(sixelPruneCount, 2 * sixelImages_.size());
}

std::optional<ANSIScreen::StoredSixelPicture> ANSIScreen::sixelPicture(std::uint32_t id) const
{
    auto found = sixelImages_.find(id);
    if (found == sixelImages_.end())
        return std::nullopt;
    return StoredSixelPicture { found->second, found->second->cellWidth(), found->second->cellHeight() };
}

} // namespace tavren
