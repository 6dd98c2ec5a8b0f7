#pragma once

#include "TavrenANSI/ANSIParser.h"
#include "TavrenANSI/ANSIScreen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// Sets the fields that only the search family writes.
struct ANSIScreenTestAccess {
    static void setSearchMatches(
        ANSIScreen& screen, std::vector<SearchMatch> matches, std::optional<int> current)
    {
        screen.searchMatches_ = std::move(matches);
        screen.currentMatchIndex_ = current;
    }
};

namespace actions_test {

using Lines = std::vector<std::string>;

inline void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A row as UTF-8 text without its trailing spaces.
inline std::string rowText(const ScreenRow& row)
{
    std::string text;
    for (const ScreenCell& cell : row)
        appendUtf8(text, cell.character);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline Lines gridText(const ANSIScreen& screen)
{
    Lines lines;
    for (const ScreenRow& row : screen.cells())
        lines.push_back(rowText(row));
    return lines;
}

inline Lines scrollbackText(const ANSIScreen& screen)
{
    Lines lines;
    for (const ScreenRow& row : screen.scrollback())
        lines.push_back(rowText(row));
    return lines;
}

// The bytes through a parser of its own and into the screen as one batch, as the terminal session does.
inline void feed(ANSIScreen& screen, std::string_view bytes)
{
    ANSIParser parser;
    screen.processActions(parser.feed(bytes));
}

// Replies as readable text: ESC shown as "\e".
inline std::string visible(const std::string& reply)
{
    std::string text;
    for (char c : reply)
        text += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return text;
}

inline std::vector<std::string> visibleReplies(ANSIScreen& screen)
{
    std::vector<std::string> replies;
    for (const std::string& reply : screen.drainHostResponses())
        replies.push_back(visible(reply));
    return replies;
}

// Test names from the `name` text of a table's case.
struct CaseName {
    template <typename Param> std::string operator()(const ::testing::TestParamInfo<Param>& param) const
    {
        std::string name;
        for (const char* c = param.param.name; *c != 0; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    }
};

inline std::string describeSelection(const std::optional<TextSelection>& s)
{
    if (!s)
        return "none";
    return std::to_string(s->start.row) + "," + std::to_string(s->start.col) + "-"
        + std::to_string(s->end.row) + "," + std::to_string(s->end.col);
}

// Everything a shortcut must leave exactly as the step-by-step form does.
inline void expectSameState(const ANSIScreen& a, const ANSIScreen& b)
{
    ASSERT_EQ(a.scrollbackCount(), b.scrollbackCount());
    for (std::size_t i = 0; i < a.scrollbackCount(); ++i)
        EXPECT_TRUE(a.scrollback()[i] == b.scrollback()[i]) << "scrollback row " << i;
    for (int r = 0; r < a.height(); ++r)
        EXPECT_TRUE(a.row(r) == b.row(r))
            << "grid row " << r << ": '" << rowText(a.row(r)) << "' vs '" << rowText(b.row(r)) << "'";
    EXPECT_EQ(a.cursorRow(), b.cursorRow());
    EXPECT_EQ(a.cursorCol(), b.cursorCol());
    EXPECT_EQ(a.wrapPending(), b.wrapPending());
    EXPECT_EQ(a.lastPrintedChar(), b.lastPrintedChar());
    EXPECT_TRUE(a.currentAttributes() == b.currentAttributes());
    EXPECT_EQ(describeSelection(a.selection()), describeSelection(b.selection()));
    EXPECT_EQ(a.searchMatches(), b.searchMatches());
    EXPECT_EQ(a.currentMatchIndex(), b.currentMatchIndex());
    EXPECT_EQ(a.scrollOffset(), b.scrollOffset());
    EXPECT_EQ(a.hasNewOutputBelow(), b.hasNewOutputBelow());
}

} // namespace actions_test
} // namespace tavren
