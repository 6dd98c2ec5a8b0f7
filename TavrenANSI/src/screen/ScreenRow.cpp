#include "TavrenANSI/screen/ScreenRow.h"

#include <algorithm>
#include <limits>

namespace tavren {
namespace {

constexpr std::size_t maxTileSlots = std::numeric_limits<std::uint16_t>::max();

ScreenCell withoutImage(ScreenCell cell)
{
    cell.imageSlot = 0;
    return cell;
}

} // namespace

ScreenRow::ScreenRow(int width, const ScreenCell& fill)
    : storage_(std::make_shared<Storage>(Storage {
        std::vector<ScreenCell>(static_cast<std::size_t>(std::max(width, 0)), withoutImage(fill)), {} }))
{
}

ScreenRow::ScreenRow(std::vector<ScreenCell> cells)
    : storage_(std::make_shared<Storage>())
{
    for (ScreenCell& cell : cells)
        cell.imageSlot = 0;
    storage_->cells = std::move(cells);
}

std::span<const ScreenCell> ScreenRow::cells() const
{
    if (!storage_)
        return {};
    return storage_->cells;
}

std::optional<CellImage> ScreenRow::image(int col) const
{
    if (col < 0 || col >= size())
        return std::nullopt;
    std::uint16_t slot = (*this)[col].imageSlot;
    if (slot == 0)
        return std::nullopt;
    return storage_->tiles[slot - 1u];
}

bool ScreenRow::hasImages() const
{
    if (!storage_ || storage_->tiles.empty())
        return false;
    return std::any_of(storage_->cells.begin(), storage_->cells.end(),
        [](const ScreenCell& cell) { return cell.hasImage(); });
}

ScreenRow::Storage& ScreenRow::writable()
{
    if (!storage_)
        storage_ = std::make_shared<Storage>();
    else if (storage_.use_count() > 1)
        storage_ = std::make_shared<Storage>(*storage_);
    return *storage_;
}

// Field by field: callers build the cell just before, and reading it back as one wide load would stall
// on those narrower stores.
void ScreenRow::set(int col, const ScreenCell& cell)
{
    if (col < 0 || col >= size())
        return;
    ScreenCell& target = writable().cells[static_cast<std::size_t>(col)];
    target.character = cell.character;
    target.attributes = cell.attributes;
    target.imageSlot = 0;
}

ScreenCell* ScreenRow::cellsForWriting()
{
    return writable().cells.data();
}

void ScreenRow::fill(int from, int to, const ScreenCell& cell)
{
    from = std::max(from, 0);
    to = std::min(to, size());
    if (from >= to)
        return;
    auto& cells = writable().cells;
    std::fill(cells.begin() + from, cells.begin() + to, withoutImage(cell));
}

void ScreenRow::insertCells(int col, int count, const ScreenCell& blank)
{
    int width = size();
    if (col < 0 || col >= width || count <= 0)
        return;
    count = std::min(count, width - col);
    auto& cells = writable().cells;
    std::move_backward(cells.begin() + col, cells.end() - count, cells.end());
    std::fill(cells.begin() + col, cells.begin() + col + count, withoutImage(blank));
}

void ScreenRow::deleteCells(int col, int count, const ScreenCell& blank)
{
    int width = size();
    if (col < 0 || col >= width || count <= 0)
        return;
    count = std::min(count, width - col);
    auto& cells = writable().cells;
    std::move(cells.begin() + col + count, cells.end(), cells.begin() + col);
    std::fill(cells.end() - count, cells.end(), withoutImage(blank));
}

void ScreenRow::setImage(int col, std::optional<CellImage> tile)
{
    if (col < 0 || col >= size())
        return;
    Storage& storage = writable();
    ScreenCell& cell = storage.cells[static_cast<std::size_t>(col)];
    if (!tile) {
        cell.imageSlot = 0;
        return;
    }
    // A slot belongs to one cell only (cells move within the row but are never duplicated with their
    // slot), so a cell that already has a tile can take the new one in place.
    if (cell.imageSlot != 0) {
        storage.tiles[cell.imageSlot - 1u] = *tile;
        return;
    }
    cell.imageSlot = addTile(storage, *tile);
}

std::uint16_t ScreenRow::addTile(Storage& storage, const CellImage& tile)
{
    // Overwritten cells leave their tiles behind; drop those before the list outgrows the row.
    if (storage.tiles.size() >= std::min(maxTileSlots, 2 * storage.cells.size() + 8))
        compactTiles(storage);
    if (storage.tiles.size() >= maxTileSlots)
        return 0;
    storage.tiles.push_back(tile);
    return static_cast<std::uint16_t>(storage.tiles.size());
}

void ScreenRow::compactTiles(Storage& storage)
{
    std::vector<CellImage> live;
    for (ScreenCell& cell : storage.cells) {
        if (cell.imageSlot == 0)
            continue;
        live.push_back(storage.tiles[cell.imageSlot - 1u]);
        cell.imageSlot = static_cast<std::uint16_t>(live.size());
    }
    storage.tiles = std::move(live);
}

void ScreenRow::prefetchStorage() const
{
    if (storage_)
        __builtin_prefetch(storage_.get(), 0, 3);
}

void ScreenRow::prefetchCells() const
{
    if (!storage_)
        return;
    const char* first = reinterpret_cast<const char*>(storage_->cells.data());
    const char* last = first + storage_->cells.size() * sizeof(ScreenCell);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line, 1, 3);
}

void ScreenRow::assignBlank(int width, const ScreenCell& blank)
{
    auto count = static_cast<std::size_t>(std::max(width, 0));
    if (!storage_ || storage_.use_count() > 1) {
        *this = ScreenRow(width, blank);
        return;
    }
    storage_->cells.assign(count, withoutImage(blank));
    storage_->tiles.clear();
}

void ScreenRow::fitToWidth(int width, const ScreenCell& pad)
{
    width = std::max(width, 0);
    if (width == size())
        return;
    writable().cells.resize(static_cast<std::size_t>(width), withoutImage(pad));
}

bool ScreenRow::operator==(const ScreenRow& other) const
{
    if (size() != other.size())
        return false;
    if (storage_ == other.storage_)
        return true;
    for (int col = 0; col < size(); ++col) {
        const ScreenCell& a = (*this)[col];
        const ScreenCell& b = other[col];
        if (a.character != b.character || a.attributes != b.attributes || image(col) != other.image(col))
            return false;
    }
    return true;
}

} // namespace tavren
