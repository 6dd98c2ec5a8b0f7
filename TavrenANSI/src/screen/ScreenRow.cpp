#include "TavrenANSI/screen/ScreenRow.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavren {
namespace {

constexpr std::size_t maxTileSlots = std::numeric_limits<std::uint16_t>::max();

// Copies of `cell` without its picture into [first, last).  The cell goes through two integers so that
// every store writes from registers: handed a cell just built in memory, std::fill re-reads it for each
// copy, and each of those loads stalls on the narrower stores that built it.
void fillWithoutImage(ScreenCell* first, ScreenCell* last, const ScreenCell& cell)
{
    static_assert(sizeof(ScreenCell) == 2 * sizeof(std::uint64_t));
    ScreenCell value = cell;
    value.imageSlot = 0;
    std::uint64_t words[2];
    std::memcpy(words, &value, sizeof words);
    // Four cells a step: a recycled scrollback row is blanked whole on every line feed.
    for (; last - first >= 4; first += 4) {
        std::memcpy(static_cast<void*>(first), words, sizeof words);
        std::memcpy(static_cast<void*>(first + 1), words, sizeof words);
        std::memcpy(static_cast<void*>(first + 2), words, sizeof words);
        std::memcpy(static_cast<void*>(first + 3), words, sizeof words);
    }
    for (; first != last; ++first)
        std::memcpy(static_cast<void*>(first), words, sizeof words);
}

void fillWithoutImage(
    std::vector<ScreenCell>& cells, std::size_t from, std::size_t to, const ScreenCell& cell)
{
    fillWithoutImage(cells.data() + from, cells.data() + to, cell);
}

// `into` becomes a copy of `from`; when that is empty, without the memory of what `into` held.  Most
// rows have neither pictures nor marks, and then this is two loads.
template <typename List> void replaceList(List& into, const List& from)
{
    if (!from.empty())
        into = from;
    else if (into.capacity() != 0)
        List().swap(into);
}

ScreenCell withoutImage(ScreenCell cell)
{
    cell.imageSlot = 0;
    return cell;
}

} // namespace

ScreenRow::ScreenRow(int width, const ScreenCell& fill)
    : storage_(std::make_shared<Storage>())
{
    const auto count = static_cast<std::size_t>(std::max(width, 0));
    storage_->cells.resize(count);
    fillWithoutImage(storage_->cells, 0, count, fill);
    storage_->clean = withoutImage(fill);
    storage_->width = count;
}

ScreenRow::ScreenRow(std::vector<ScreenCell> cells)
    : storage_(std::make_shared<Storage>())
{
    for (ScreenCell& cell : cells)
        cell.imageSlot = 0;
    storage_->cells = std::move(cells);
    storage_->cleanFrom = storage_->cells.size();
    storage_->width = storage_->cells.size();
}

std::span<const ScreenCell> ScreenRow::storedCells() const
{
    if (!storage_)
        return {};
    return storage_->cells;
}

std::span<const ScreenCell> ScreenRow::allCells(std::vector<ScreenCell>& spare) const
{
    if (!storage_)
        return {};
    const Storage& storage = *storage_;
    if (storage.cells.size() == storage.width)
        return storage.cells;
    spare.assign(storage.cells.begin(), storage.cells.end());
    spare.resize(storage.width, storage.clean);
    return spare;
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

ScreenRow::Storage& ScreenRow::makeWritable()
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
    if (col < 0 || col >= storedSize()) {
        setPastStoredCells(col, cell);
        return;
    }
    Storage& storage = writable();
    storage.changedBefore(static_cast<std::size_t>(col) + 1);
    ScreenCell& target = storage.cells[static_cast<std::size_t>(col)];
    target.character = cell.character;
    target.attributes = cell.attributes;
    target.imageSlot = 0;
    if (!storage.marks.empty())
        dropMarks(col, col + 1);
}

void ScreenRow::setPastStoredCells(int col, const ScreenCell& cell)
{
    if (col < 0 || col >= size())
        return;
    storeCleanTail(writable());
    set(col, cell);
}

std::u32string_view ScreenRow::marks(int col) const
{
    if (!storage_)
        return {};
    for (const CellMarks& entry : storage_->marks) {
        if (entry.col == col)
            return entry.marks;
        if (entry.col > col)
            break;
    }
    return {};
}

std::u32string ScreenRow::text(int col) const
{
    if (col < 0 || col >= size())
        return {};
    std::u32string cluster(1, (*this)[col].character);
    cluster += marks(col);
    return cluster;
}

void ScreenRow::appendMark(int col, char32_t mark)
{
    if (col < 0 || col >= size())
        return;
    Storage& storage = writable();
    storeCleanTail(storage);
    auto& list = storage.marks;
    auto entry = std::lower_bound(
        list.begin(), list.end(), col, [](const CellMarks& e, int value) { return e.col < value; });
    if (entry == list.end() || entry->col != col)
        entry = list.insert(entry, CellMarks { col, {} });
    if (entry->marks.size() < maxMarks)
        entry->marks.push_back(mark);
}

void ScreenRow::dropSomeMarks(int from, int to)
{
    auto& list = writable().marks;
    std::erase_if(list, [from, to](const CellMarks& e) { return e.col >= from && e.col < to; });
}

// Marks from column `from` on move `by` columns; those that leave the row go.
void ScreenRow::shiftMarks(int from, int by)
{
    auto& list = storage_->marks;
    const int width = size();
    for (CellMarks& entry : list) {
        if (entry.col >= from)
            entry.col += by;
    }
    std::erase_if(list, [width](const CellMarks& e) { return e.col < 0 || e.col >= width; });
}

void ScreenRow::fill(int from, int to, const ScreenCell& cell)
{
    from = std::max(from, 0);
    to = std::min(to, size());
    if (from >= to)
        return;
    Storage& storage = writable();
    storeCleanTail(storage);
    fillWithoutImage(storage.cells, static_cast<std::size_t>(from), static_cast<std::size_t>(to), cell);
    const auto first = static_cast<std::size_t>(from);
    const auto end = static_cast<std::size_t>(to);
    if (end < storage.cells.size()) {
        storage.changedBefore(end);
    } else if (withoutImage(cell) == storage.clean) {
        storage.cleanFrom = std::min(storage.cleanFrom, first);
    } else {
        storage.clean = withoutImage(cell);
        storage.cleanFrom = first;
    }
    dropMarks(from, to);
}

void ScreenRow::insertCells(int col, int count, const ScreenCell& blank)
{
    int width = size();
    if (col < 0 || col >= width || count <= 0)
        return;
    count = std::min(count, width - col);
    Storage& storage = writable();
    storeCleanTail(storage);
    auto& cells = storage.cells;
    // The clean cells move right with the rest; the inserted ones may differ.
    storage.cleanFrom = std::min(cells.size(),
        std::max(storage.cleanFrom, static_cast<std::size_t>(col)) + static_cast<std::size_t>(count));
    std::move_backward(cells.begin() + col, cells.end() - count, cells.end());
    fillWithoutImage(cells, static_cast<std::size_t>(col), static_cast<std::size_t>(col + count), blank);
    if (!storage_->marks.empty())
        shiftMarks(col, count);
}

void ScreenRow::deleteCells(int col, int count, const ScreenCell& blank)
{
    int width = size();
    if (col < 0 || col >= width || count <= 0)
        return;
    count = std::min(count, width - col);
    Storage& storage = writable();
    storeCleanTail(storage);
    auto& cells = storage.cells;
    // The clean cells move left with the rest and the new ones at the end are `blank`.
    const auto at = static_cast<std::size_t>(col);
    const auto by = static_cast<std::size_t>(count);
    if (withoutImage(blank) == storage.clean) {
        if (storage.cleanFrom > at)
            storage.cleanFrom = std::max(at, storage.cleanFrom - std::min(storage.cleanFrom, by));
    } else {
        storage.clean = withoutImage(blank);
        storage.cleanFrom = cells.size() - by;
    }
    std::move(cells.begin() + col + count, cells.end(), cells.begin() + col);
    fillWithoutImage(cells, cells.size() - static_cast<std::size_t>(count), cells.size(), blank);
    if (!storage_->marks.empty()) {
        dropMarks(col, col + count);
        shiftMarks(col + count, -count);
    }
}

void ScreenRow::setImage(int col, std::optional<CellImage> tile)
{
    if (col < 0 || col >= size())
        return;
    Storage& storage = writable();
    storeCleanTail(storage);
    ScreenCell& cell = storage.cells[static_cast<std::size_t>(col)];
    if (!tile) {
        cell.imageSlot = 0;
        return;
    }
    storage.changedBefore(static_cast<std::size_t>(col) + 1);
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
    // Only the cells that blanking the row will write: the clean ones stay as they are.
    const char* first = reinterpret_cast<const char*>(storage_->cells.data());
    const char* last = first + std::min(storage_->cleanFrom, storage_->cells.size()) * sizeof(ScreenCell);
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
    Storage& storage = *storage_;
    const ScreenCell fill = withoutImage(blank);
    // Cells past `cleanFrom` already hold this blank: only those before it are written.
    std::size_t dirty = count;
    if (count == storage.cells.size()) {
        if (fill == storage.clean)
            dirty = storage.cleanFrom;
    } else {
        // A recycled scrollback row, cut to its written cells, or a row of another width: the
        // added cells are the blank already.
        if (fill == storage.clean)
            dirty = std::min(storage.cleanFrom, storage.cells.size());
        storage.cells.resize(count, fill);
    }
    // Also when the cells stored already number `count`: a row cut at another width to just that many.
    storage.width = count;
    fillWithoutImage(storage.cells, 0, std::min(dirty, count), fill);
    storage.clean = fill;
    storage.cleanFrom = 0;
    storage.tiles.clear();
    storage.marks.clear();
}

void ScreenRow::fitToWidth(int width, const ScreenCell& pad)
{
    width = std::max(width, 0);
    if (width == size() && width == storedSize())
        return;
    Storage& storage = writable();
    storeCleanTail(storage);
    auto& cells = storage.cells;
    std::size_t oldWidth = cells.size();
    cells.resize(static_cast<std::size_t>(width));
    storage.width = cells.size();
    if (cells.size() > oldWidth) {
        fillWithoutImage(cells, oldWidth, cells.size(), pad);
        if (storage.cleanFrom >= oldWidth || withoutImage(pad) != storage.clean) {
            storage.clean = withoutImage(pad);
            storage.cleanFrom = oldWidth;
        }
    } else {
        storage.cleanFrom = std::min(storage.cleanFrom, cells.size());
        dropMarks(width, static_cast<int>(oldWidth));
    }
}

void ScreenRow::cutCleanTail(ScreenRow* leaving)
{
    const Storage& storage = *storage_;
    std::size_t keep = std::min(storage.cleanFrom, storage.cells.size());
    if (!storage.marks.empty())
        keep = std::max(keep, static_cast<std::size_t>(storage.marks.back().col) + 1);
    if (storage.cells.size() - std::min(keep, storage.cells.size()) < minimumCutTail(storage.cells.size()))
        return;
    if (leaving && cutIntoStorageOf(*leaving, keep))
        return;
    // A vector of its own at the kept size: shrinking the old one in place would keep its memory.
    std::vector<ScreenCell> kept(storage.cells.begin(), storage.cells.begin() + static_cast<long>(keep));
    if (storage_.use_count() == 1) {
        storage_->cells = std::move(kept);
        return;
    }
    // Whoever else holds the storage keeps it whole.
    auto cut = std::make_shared<Storage>();
    cut->cells = std::move(kept);
    cut->tiles = storage.tiles;
    cut->marks = storage.marks;
    cut->cleanFrom = storage.cleanFrom;
    cut->clean = storage.clean;
    cut->width = storage.width;
    storage_ = std::move(cut);
}

// The leaving row's cells are reused only when they fit the kept ones closely, so that the scrollback
// does not keep the room of longer lines it once held; otherwise the kept cells get a vector of their
// own.  Either way the leaving row takes this row's whole cells and is not grown again.
bool ScreenRow::cutIntoStorageOf(ScreenRow& leaving, std::size_t keep)
{
    if (!leaving.storage_ || leaving.storage_.use_count() != 1 || storage_.use_count() != 1)
        return false;
    Storage& into = *leaving.storage_;
    const Storage& from = *storage_;
    const auto first = from.cells.begin();
    const auto last = first + static_cast<long>(keep);
    const std::size_t capacity = into.cells.capacity();
    if (capacity >= keep && capacity - keep <= reusableSlack)
        into.cells.assign(first, last);
    else
        into.cells = std::vector<ScreenCell>(first, last);
    replaceList(into.tiles, from.tiles);
    replaceList(into.marks, from.marks);
    into.cleanFrom = from.cleanFrom;
    into.clean = from.clean;
    into.width = from.width;
    std::swap(storage_, leaving.storage_);
    return true;
}

void ScreenRow::storeCleanTail(Storage& storage)
{
    if (storage.cells.size() < storage.width)
        storage.cells.resize(storage.width, storage.clean);
}

bool ScreenRow::operator==(const ScreenRow& other) const
{
    if (size() != other.size())
        return false;
    if (storage_ == other.storage_ || size() == 0)
        return true;
    if (storage_->marks != other.storage_->marks)
        return false;
    for (int col = 0; col < size(); ++col) {
        const ScreenCell& a = (*this)[col];
        const ScreenCell& b = other[col];
        if (a.character != b.character || a.attributes != b.attributes || image(col) != other.image(col))
            return false;
    }
    return true;
}

} // namespace tavren
