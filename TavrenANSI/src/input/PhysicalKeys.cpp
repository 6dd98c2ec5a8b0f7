/*
 * Translates keys, given as scan codes, key values, typed characters, Mac virtual key codes or HID
 * usages, into one set of evdev numbers, and formats such a number as a press or release sequence.
 * The entry lists become direct-index arrays at compile time, and lookUp() answers nullopt where
 * they have no entry. evdev() is the path for a whole event: scan code first, then key, then text.
 * report() writes whatever number it is handed, so filtering happens in the lookup before it.
 * There is no mutable state, so calls can come in any order.
 */
#include "TavrenANSI/input/PhysicalKeys.h"

#include <array>
#include <iterator>

namespace tavren {
namespace {

struct Entry {
    int from;
    std::uint8_t code;
};

// Lookup tables indexed by the source value; 0 (which is no key's code) marks a gap.  Being constant
// they need no initialisation at run time and are safe to read from any thread.
template <size_t Size, size_t Count>
constexpr std::array<std::uint8_t, Size> indexBy(const Entry (&entries)[Count])
{
    // The braces zero the whole array, so a source value that is not listed reads as a gap.
    std::array<std::uint8_t, Size> table {};
    // A later entry with the same source value silently replaces an earlier one. One outside the
    // array is a bad index in a constant expression, so it stops the build; Size must grow with
    // the list.
    for (const Entry& entry : entries)
        table[static_cast<size_t>(entry.from)] = entry.code;
    return table;
}

template <size_t Size>
constexpr std::optional<int> lookUp(const std::array<std::uint8_t, Size>& table, long index)
{
    // The sign is tested before the cast, since -1 as a size_t would be a huge number, and the
    // range before the read.
    if (index < 0 || static_cast<size_t>(index) >= Size || table[static_cast<size_t>(index)] == 0)
        return std::nullopt;
    return table[static_cast<size_t>(index)];
}

// clang-format off
// Virtual key codes of the other desktop's keyboards; the codes they map to are the reported set.
constexpr Entry macKeyEntries[] = {
    // letters
    {0, 30}, {1, 31}, {2, 32}, {3, 33}, {4, 35}, {5, 34}, {6, 44}, {7, 45}, {8, 46}, {9, 47}, {11, 48},
    {12, 16}, {13, 17}, {14, 18}, {15, 19}, {16, 21}, {17, 20}, {31, 24}, {32, 22}, {34, 23}, {35, 25},
    {37, 38}, {38, 36}, {40, 37}, {45, 49}, {46, 50},
    // digits
    {18, 2}, {19, 3}, {20, 4}, {21, 5}, {22, 7}, {23, 6}, {25, 10}, {26, 8}, {28, 9}, {29, 11},
    // punctuation
    {24, 13}, {27, 12}, {30, 27}, {33, 26}, {39, 40}, {41, 39}, {42, 43}, {43, 51}, {44, 53}, {47, 52},
    {50, 41},
    // editing and movement
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {115, 102}, {116, 104}, {117, 111}, {119, 107},
    {121, 109}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // modifiers
    {54, 126}, {55, 125}, {56, 42}, {57, 58}, {58, 56}, {59, 29}, {60, 54}, {61, 100}, {62, 97},
    // F1 to F12
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66}, {101, 67},
    {109, 68}, {103, 87}, {111, 88},
    // keypad
    {65, 83}, {67, 55}, {69, 78}, {75, 98}, {76, 96}, {78, 74}, {81, 117}, {82, 82}, {83, 79}, {84, 80},
    {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71}, {91, 72}, {92, 73},
};
// Catches a row lost or added by accident, but not a repeated source value or a wrong code.
static_assert(std::size(macKeyEntries) == 99);

// USB HID Keyboard/Keypad page.
constexpr Entry hidEntries[] = {
    {4, 30}, {5, 48}, {6, 46}, {7, 32}, {8, 18}, {9, 33}, {10, 34}, {11, 35}, {12, 23}, {13, 36}, {14, 37},
    {15, 38}, {16, 50}, {17, 49}, {18, 24}, {19, 25}, {20, 16}, {21, 19}, {22, 31}, {23, 20}, {24, 22},
    {25, 47}, {26, 17}, {27, 45}, {28, 21}, {29, 44},
    {30, 2}, {31, 3}, {32, 4}, {33, 5}, {34, 6}, {35, 7}, {36, 8}, {37, 9}, {38, 10}, {39, 11},
    {40, 28}, {41, 1}, {42, 14}, {43, 15}, {44, 57}, {45, 12}, {46, 13}, {47, 26}, {48, 27}, {49, 43},
    {51, 39}, {52, 40}, {53, 41}, {54, 51}, {55, 52}, {56, 53}, {57, 58},
    {58, 59}, {59, 60}, {60, 61}, {61, 62}, {62, 63}, {63, 64}, {64, 65}, {65, 66}, {66, 67}, {67, 68},
    {68, 87}, {69, 88},
    {74, 102}, {75, 104}, {76, 111}, {77, 107}, {78, 109}, {79, 106}, {80, 105}, {81, 108}, {82, 103},
    {84, 98}, {85, 55}, {86, 74}, {87, 78}, {88, 96}, {89, 79}, {90, 80}, {91, 81}, {92, 75}, {93, 76},
    {94, 77}, {95, 71}, {96, 72}, {97, 73}, {98, 82}, {99, 83},
    {224, 29}, {225, 42}, {226, 56}, {227, 125}, {228, 97}, {229, 54}, {230, 100}, {231, 126},
};
// One fewer than the Mac list: keypad equals (117) has no usage here. The other 98 codes are the
// same in both.
static_assert(std::size(hidEntries) == 98);

// ASCII, lowercase letters only; shifted symbols of a U.S. layout name the key that types them.
constexpr Entry characterEntries[] = {
    {'a', 30}, {'b', 48}, {'c', 46}, {'d', 32}, {'e', 18}, {'f', 33}, {'g', 34}, {'h', 35}, {'i', 23},
    {'j', 36}, {'k', 37}, {'l', 38}, {'m', 50}, {'n', 49}, {'o', 24}, {'p', 25}, {'q', 16}, {'r', 19},
    {'s', 31}, {'t', 20}, {'u', 22}, {'v', 47}, {'w', 17}, {'x', 45}, {'y', 21}, {'z', 44},
    {'1', 2}, {'2', 3}, {'3', 4}, {'4', 5}, {'5', 6}, {'6', 7}, {'7', 8}, {'8', 9}, {'9', 10}, {'0', 11},
    {' ', 57}, {'\r', 28}, {'\n', 28}, {'\t', 15},
    {'-', 12}, {'=', 13}, {'[', 26}, {']', 27}, {'\\', 43}, {';', 39}, {'\'', 40}, {'`', 41}, {',', 51},
    {'.', 52}, {'/', 53},
    {'!', 2}, {'@', 3}, {'#', 4}, {'$', 5}, {'%', 6}, {'^', 7}, {'&', 8}, {'*', 9}, {'(', 10}, {')', 11},
    {'_', 12}, {'+', 13}, {'{', 26}, {'}', 27}, {'|', 43}, {':', 39}, {'"', 40}, {'~', 41}, {'<', 51},
    {'>', 52}, {'?', 53},
};

// clang-format on

constexpr auto macKeyTable = indexBy<128>(macKeyEntries);
// Usages go up to 231 here, hence 256 slots; the other two lists end at 126 and fit in 128.
constexpr auto hidTable = indexBy<256>(hidEntries);
constexpr auto characterTable = indexBy<128>(characterEntries);

constexpr std::array<std::uint8_t, 256> reportedSet()
{
    // Each code is stored at its own index, so lookUp() on this array is a membership test that
    // returns its argument: 30 gives 30, 84 gives nullopt. The Mac list defines the set, so a code
    // added to the HID list alone would still be refused by evdevForCode().
    std::array<std::uint8_t, 256> set {};
    for (const Entry& entry : macKeyEntries)
        set[entry.code] = entry.code;
    return set;
}
constexpr auto reportedCodes = reportedSet();

// In alphabetical order, indexed by the distance from Key::a: c is at 2 and gives 46.
constexpr std::uint8_t letterCodes[26] = { 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16,
    19, 31, 20, 22, 47, 17, 45, 21, 44 };
// Zero comes first here, although its code, 11, follows that of nine.
constexpr std::uint8_t digitCodes[10] = { 11, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
constexpr std::uint8_t keypadDigitCodes[10] = { 82, 79, 80, 81, 75, 76, 77, 71, 72, 73 };
// The codes jump from 68 for F10 to 87 for F11, so adding an offset to 59 would not do.
constexpr std::uint8_t functionKeyCodes[12] = { 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88 };

int offset(Key key, Key first)
{
    // The result indexes an array unchecked: callers test the range first, and the enumerators of
    // a group must stay consecutive and in the order of its array.
    return static_cast<int>(key) - static_cast<int>(first);
}

} // namespace

std::string PhysicalKeys::report(int code, bool pressed)
{
    // Code 30 gives ESC [ = 30 K when pressed and ESC [ = 30 k when released; the case of the last
    // letter is the whole difference.
    std::string out = "\x1b[=";
    out += std::to_string(code);
    out.push_back(pressed ? 'K' : 'k');
    return out;
}

// A scan code settles the matter even when it is outside the reported set: the answer is then
// nullopt, with no second try by key or text.
std::optional<int> PhysicalKeys::evdev(const KeyEvent& event)
{
    // A scan code names the physical key whatever the layout; the key is only a stand-in for it.
    if (auto code = event.evdevCode())
        return evdevForCode(*code);
    if (auto code = evdevForKey(event.key))
        return code;
    // Text counts for Key::unknown alone. A named key without a code, such as insert, gives
    // nullopt even if the event carries text.
    return event.key == Key::unknown ? evdevForCharacter(event.text) : std::nullopt;
}

std::optional<int> PhysicalKeys::evdevForCode(int code)
{
    return lookUp(reportedCodes, code);
}

std::optional<int> PhysicalKeys::evdevForKey(Key key)
{
    if (isLetterKey(key))
        return letterCodes[offset(key, Key::a)];
    if (key >= Key::digit0 && key <= Key::digit9)
        return digitCodes[offset(key, Key::digit0)];
    if (key >= Key::keypad0 && key <= Key::keypad9)
        return keypadDigitCodes[offset(key, Key::keypad0)];
    if (key >= Key::f1 && key <= Key::f12)
        return functionKeyCodes[offset(key, Key::f1)];
    switch (key) {
    case Key::space:
        return space;
    case Key::enter:
        return enter;
    case Key::keypadEnter:
        return 96;
    case Key::backspace:
        return backspace;
    // Two key values for one physical key, so both report the same code.
    case Key::tab:
    case Key::backTab:
        return tab;
    case Key::escape:
        return escape;
    case Key::up:
        return up;
    case Key::down:
        return down;
    case Key::left:
        return left;
    case Key::right:
        return right;
    case Key::home:
        return home;
    case Key::end:
        return end;
    case Key::pageUp:
        return pageUp;
    case Key::pageDown:
        return pageDown;
    case Key::deleteForward:
        return 111;
    case Key::keypadDecimal:
        return 83;
    case Key::keypadPlus:
        return 78;
    case Key::keypadMinus:
        return 74;
    case Key::keypadMultiply:
        return 55;
    case Key::keypadDivide:
        return 98;
    case Key::keypadEquals:
        return 117;
    // Without a scan code left and right cannot be told apart; the left-hand key stands for both.
    case Key::shift:
        return leftShift;
    case Key::control:
        return leftCtrl;
    case Key::alt:
        return 56;
    case Key::meta:
        return 125;
    case Key::capsLock:
        return capsLock;
    default:
        return std::nullopt;
    }
}

std::optional<int> PhysicalKeys::evdevForMacKeyCode(std::uint16_t keyCode)
{
    // Key code 0 is a real key here and gives 30: a gap is recognised by the stored value, not by
    // the index.
    return lookUp(macKeyTable, keyCode);
}

std::optional<int> PhysicalKeys::evdevForHIDUsage(int usage)
{
    // Usages in a gap, such as 50 or 100, and those outside 0 to 255 give nullopt.
    return lookUp(hidTable, usage);
}

std::optional<int> PhysicalKeys::evdevForCharacter(std::string_view character)
{
    // The pair is one press of Enter, but the length test below would refuse its two bytes.
    if (character == "\r\n")
        character = "\n";
    if (character.size() != 1)
        return std::nullopt;
    // Unsigned, so that a byte from 0x80 up stays positive and lands past the table's 128 slots,
    // giving nullopt.
    auto byte = static_cast<unsigned char>(character[0]);
    // The table has no capitals: 'Q' becomes 'q' and gives 16, and the Shift behind it is not part
    // of the answer.
    if (byte >= 'A' && byte <= 'Z')
        byte = static_cast<unsigned char>(byte - 'A' + 'a');
    return lookUp(characterTable, byte);
}

} // namespace tavren
