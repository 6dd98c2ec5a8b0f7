/*
 * Searches the whole ring, scrollback and grid together, for a query and keeps the hits, the
 * current hit and the scroll position in step. performSearch empties the old result, takes new
 * hits from findMatches, makes the one nearest the middle of the view current and scrolls to it.
 * nextMatch and previousMatch then step the index round the list. Hits hold buffer rows, counted
 * from the oldest scrollback row, and are ordered by row.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "screen/SearchText.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tavren {

std::vector<ANSIScreen::SearchMatch> ANSIScreen::findMatches(const std::string& query) const
{
    std::vector<SearchMatch> matches;
    SearchText folded(shortcutsEnabled_);
    folded.appendQuery(query);
    // A copy, not a reference: the same SearchText is cleared and refilled for the rows below.
    // Query and rows go through one object, so they are compared in the same folded form.
    const std::u32string needle = folded.text();
    // An empty needle would be found at its own starting point, and the loop below would stop
    // advancing.
    if (needle.empty())
        return matches;
    const bool wideTakesTwoCells = profile_ == TerminalProfile::modern;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        folded.clear();
        folded.appendRow(rows_[r], wideTakesTwoCells);
        const std::u32string& text = folded.text();
        std::size_t from = 0;
        while (from + needle.size() <= text.size()) {
            std::size_t at = text.find(needle, from);
            if (at == std::u32string::npos)
                break;
            std::size_t end = at + needle.size();
            // A hit must start and end on a boundary of the folded text. A rejected one moves the
            // search on by a single element, since a good hit may overlap it.
            if (!folded.isBoundary(at) || !folded.isBoundary(end)) {
                from = at + 1;
                continue;
            }
            int startCol = folded.firstCell(at);
            int lastCol = folded.lastCell(end - 1);
            matches.push_back(SearchMatch { static_cast<int>(r), startCol, lastCol - startCol + 1 });
            // Accepted hits don't overlap: if "aa" is found at 0 in "aaaa", the next hit is at 2,
            // not 1.
            from = end;
        }
    }
    return matches;
}

void ANSIScreen::performSearch()
{
    // Cleared and published first, so a query without hits leaves an empty list, no current match
    // and the view where it was.
    searchMatches_.clear();
    publish(Field::searchMatches);
    currentMatchIndex_.reset();
    publish(Field::currentMatchIndex);
    std::vector<SearchMatch> matches = findMatches(searchQuery_);
    if (matches.empty())
        return;
    searchMatches_ = std::move(matches);
    publish(Field::searchMatches);
    selectMatchNearestToView();
    scrollToCurrentMatch();
}

// The match nearest to the middle of the view; of two equally near, the earlier.
void ANSIScreen::selectMatchNearestToView()
{
    // Buffer row at the middle of the view: 100 scrollback rows, offset 30 and height 24 give 100
    // - 30 + 12 = 82.
    const long long target = static_cast<long long>(scrollbackCount()) - scrollOffset_ + height_ / 2;
    std::size_t best = 0;
    long long bestDistance = std::llabs(searchMatches_[0].row - target);
    for (std::size_t i = 1; i < searchMatches_.size(); ++i) {
        long long distance = std::llabs(searchMatches_[i].row - target);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    currentMatchIndex_ = static_cast<int>(best);
    publish(Field::currentMatchIndex);
}

void ANSIScreen::scrollToCurrentMatch()
{
    if (!currentMatchIndex_ || *currentMatchIndex_ < 0
        || static_cast<std::size_t>(*currentMatchIndex_) >= searchMatches_.size())
        return;
    const auto scrollback = static_cast<long long>(scrollbackCount());
    const long long row = searchMatches_[static_cast<std::size_t>(*currentMatchIndex_)].row;
    // Puts the match in the middle where the buffer allows. With 100 scrollback rows and height
    // 24, row 50 gives offset 62; row 5 would give 107 and is held at 100, row 120 would give -8
    // and becomes 0.
    const long long offset = std::clamp<long long>(scrollback + height_ / 2 - row, 0, scrollback);
    setScrollOffset(static_cast<int>(offset));
    if (scrollOffset_ == 0)
        setHasNewOutputBelow(false);
}

void ANSIScreen::nextMatch()
{
    if (searchMatches_.empty())
        return;
    const int count = static_cast<int>(searchMatches_.size());
    currentMatchIndex_ = currentMatchIndex_ ? (*currentMatchIndex_ + 1) % count : 0;
    publish(Field::currentMatchIndex);
    scrollToCurrentMatch();
}

void ANSIScreen::previousMatch()
{
    if (searchMatches_.empty())
        return;
    const int count = static_cast<int>(searchMatches_.size());
    // Adding count keeps the remainder from going negative: from 0 of 5, (0 + 5 - 1) % 5 is 4, the
    // last match.
    currentMatchIndex_ = currentMatchIndex_ ? (*currentMatchIndex_ + count - 1) % count : count - 1;
    publish(Field::currentMatchIndex);
    scrollToCurrentMatch();
}

void ANSIScreen::showFindBar()
{
    // The text has to be read before the selection is cleared below. A selection over several rows
    // leaves the earlier query in place.
    if (selection_ && selection_->start.row == selection_->end.row)
        setSearchQuery(selectedText());
    setSelection(std::nullopt);
    setFindBarVisible(true);
    if (!searchQuery_.empty())
        performSearch();
}

void ANSIScreen::hideFindBar()
{
    setFindBarVisible(false);
    setSearchQuery("");
    searchMatches_.clear();
    publish(Field::searchMatches);
    currentMatchIndex_.reset();
    publish(Field::currentMatchIndex);
}

} // namespace tavren
