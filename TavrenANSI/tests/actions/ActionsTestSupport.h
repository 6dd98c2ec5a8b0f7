#pragma once

#include "TavrenANSI/parser/ANSIParser.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

namespace actions_test {

using namespace testing_support;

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

} // namespace actions_test
} // namespace tavren
