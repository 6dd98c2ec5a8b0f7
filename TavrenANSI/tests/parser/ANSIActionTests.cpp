/*
 * Checks the value type that stands for one parsed terminal action: its text form, its equality,
 * and the storage of its parameter lists. An ANSIAction holds one of many kinds with its payload,
 * and ANSIParams keeps small values inline but moves to a separate block for large ones. That
 * switch must not show in reading, copying or comparing, and the block must be freed with its
 * owner, which the last two tests exercise.
 */
#include "TavrenANSI/parser/ANSIAction.h"

#include <gtest/gtest.h>

#include <sstream>

using tavren::ANSIAction;
using tavren::ANSIParams;
using tavren::ANSISeparators;
using A = ANSIAction;

TEST(ANSIAction, TextForms)
{
    // Printable ASCII is quoted, but the apostrophe is written as U+0027 because it is the quote
    // mark itself. Strings escape quotes and backslashes with a backslash and write other
    // unprintable bytes as \x and two digits, so a line feed reads \x0A. A list of separators has
    // one entry fewer than its parameters: two numbers with ";", five with "::::".
    const std::pair<ANSIAction, std::string_view> table[] = {
        { A::print('A'), "print('A')" },
        { A::print(0xE9), "print(U+00E9)" },
        { A::print('\''), "print(U+0027)" },
        { A::print(0x1F600), "print(U+1F600)" },
        { A::execute(0x0A), "execute(0x0A)" },
        { A::sgr({ 1, 31 }, ANSISeparators(";")), "sgr([1,31],[;])" },
        { A::sgr({ 38, 2, 255, 0, 0 }, ANSISeparators("::::")), "sgr([38,2,255,0,0],[::::])" },
        { A::cursorPosition(3, 4), "cursorPosition(3,4)" },
        { A::cursorUp(2), "cursorUp(2)" },
        { A::eraseDisplay(2), "eraseDisplay(2)" },
        { A::setScrollRegion(1, 0), "setScrollRegion(1,0)" },
        { A::showCursor(true), "showCursor(true)" },
        { A::tavrenCommand("open", "a \"b\"\\\n"), "tavrenCommand(\"open\",\"a \\\"b\\\"\\\\\\x0A\")" },
        { A::setMode(true, { 1, 25 }, false), "setMode(true,[1,25],false)" },
        { A::requestMode(false, 4), "requestMode(false,4)" },
        { A::applicationKeypad(true), "applicationKeypad(true)" },
        { A::sixel({ 0 }, { '#', 0x1B }), "sixel([0],\"#\\x1B\")" },
        { A::ctermMode({ 255 }, true), "ctermMode([255],true)" },
        { A::apc({ 'S', 0xFF }), "apc(\"S\\xFF\")" },
        { A::saveCursor(), "saveCursor" },
        { A::ctermDeviceAttributes(), "ctermDeviceAttributes" },
    };
    for (const auto& [action, text] : table) {
        EXPECT_EQ(action.toString(), text);
        std::ostringstream streamed;
        streamed << action;
        EXPECT_EQ(streamed.str(), text);
    }
}

TEST(ANSIAction, EqualityComparesKindAndPayload)
{
    EXPECT_EQ(A::cursorUp(2), A(A::CursorUp { 2 }));
    EXPECT_NE(A::cursorUp(2), A::cursorDown(2)) << "same shape, other kind";
    EXPECT_NE(A::cursorUp(2), A::cursorUp(3));
    // Same numbers, different separators: 1;2 and 1:2 must stay distinguishable.
    EXPECT_NE(A::sgr({ 1, 2 }, ANSISeparators(";")), A::sgr({ 1, 2 }, ANSISeparators(":")));
    EXPECT_NE(A::sixel({ 0 }, { 'a' }), A::sixel({ 1 }, { 'a' }));
    EXPECT_EQ(A::tavrenCommand("a", "b"), A::tavrenCommand("a", "b"));
    EXPECT_NE(A::tavrenCommand("a", "b"), A::tavrenCommand("a", "c"));
    EXPECT_TRUE(A::setTabStop().is<A::SetTabStop>());
    // get returns null when the action is of another kind. The pointer leads into a temporary
    // action here, so it may be used within the same expression but not kept.
    ASSERT_NE(A::cursorPosition(3, 4).get<A::CursorPosition>(), nullptr);
    EXPECT_EQ(A::cursorPosition(3, 4).get<A::CursorPosition>()->col, 4);
    EXPECT_EQ(A::cursorPosition(3, 4).get<A::CursorUp>(), nullptr);
}

// Values stored inline and values moved to the wide block must read, copy and compare the same.
TEST(ANSIAction, ParamsKeepValuesWhateverTheirStorage)
{
    std::vector<std::int64_t> values;
    ANSIParams params;
    for (std::int64_t i = 0; i < 40; ++i) {
        // Mixes two large values into a run of small ones. push refuses values once the list is
        // full, and only accepted ones are recorded, so values mirrors what params should hold.
        std::int64_t value = i == 20 ? 70000 : i == 25 ? INT64_MAX : i;
        if (params.push(value))
            values.push_back(value);
    }
    EXPECT_EQ(params.size(), ANSIParams::maxCount);
    EXPECT_EQ(params.toVector(), values);

    ANSIParams copy = params;
    EXPECT_EQ(copy, params);
    EXPECT_EQ(copy.toVector(), values);
    // Replacing a large list with a short one must leave the original's block alone.
    copy = ANSIParams { 1, 2 };
    EXPECT_EQ(copy.toVector(), (std::vector<std::int64_t> { 1, 2 }));
    EXPECT_EQ(params.toVector(), values) << "the copy owns its own storage";

    ANSIParams wide { 1, 70000 };
    ANSIParams narrow { 1, 7 };
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(wide.valueOr(1, 0), 70000);
    // Index 2 lies past the two stored values, so the fallback is returned.
    EXPECT_EQ(wide.valueOr(2, -1), -1);
    EXPECT_EQ((ANSIParams { 1, 2, 3 }), (ANSIParams { 1, 2, 3 }));
    EXPECT_LE(sizeof(ANSIAction), 80u) << "actions are appended once per byte";
}

// A colour change skips its destructor only while its list is inline; a wide list must still be freed
// (the sanitizer build reports the leak), and copies of either kind stay whole after the original goes.
TEST(ANSIAction, ColourChangesFreeWhatTheyHold)
{
    // Each round adds an inline list, a wide list and a print, so the wide ones sit at 1, 4 and 7.
    // The value 70000 is what makes them wide.
    std::vector<ANSIAction> actions;
    for (int round = 0; round < 3; ++round) {
        actions.push_back(A::sgr({ 38, 5, 200 }, ANSISeparators(";;")));
        actions.push_back(A::sgr({ 38, 2, 70000, 0, 0 }, ANSISeparators("::::")));
        actions.push_back(A::print('x'));
    }
    const std::vector<ANSIAction> copies = actions;
    // Destroys the originals; from here on the copies have to stand on their own storage.
    actions.clear();
    actions.push_back(copies[1]);
    // Assigns an inline list over a wide one, so the assignment itself must release the old block.
    actions[0] = copies[0];
    ASSERT_EQ(copies.size(), 9u);
    EXPECT_EQ(copies[1].toString(), "sgr([38,2,70000,0,0],[::::])");
    EXPECT_EQ(copies[7].toString(), "sgr([38,2,70000,0,0],[::::])");
    EXPECT_EQ(actions[0].toString(), "sgr([38,5,200],[;;])");
}
