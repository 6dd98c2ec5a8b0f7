#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavren {

// The numeric parameters of one control sequence.  Ordinary values (0...65535, at most 16 of them)
// live inline, so that a colour change costs no allocation; longer or larger lists move to one heap
// block of `maxCount` values.  The parser keeps at most `maxCount` parameters of a sequence.
class ANSIParams {
public:
    static constexpr std::size_t maxCount = 32;

    ANSIParams() = default;
    ANSIParams(std::initializer_list<std::int64_t> values);
    // The first `count` (at most the inline count) of `values`, as that many pushes would leave them.
    ANSIParams(const std::array<std::uint16_t, 16>& values, std::size_t count) noexcept
        : narrow_(values)
        , size_(static_cast<std::uint8_t>(std::min<std::size_t>(count, inlineCount)))
    {
    }
    // Inline: every colour change copies the parser's list into its action.
    ANSIParams(const ANSIParams& other)
        : narrow_(other.narrow_)
        , size_(other.size_)
    {
        if (other.wide_)
            copyWide(other);
    }
    ANSIParams(ANSIParams&& other) noexcept = default;
    ANSIParams& operator=(const ANSIParams& other);
    ANSIParams& operator=(ANSIParams&& other) noexcept = default;
    ~ANSIParams() = default;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool full() const noexcept { return size_ == maxCount; }
    std::int64_t operator[](std::size_t index) const noexcept
    {
        return wide_ ? wide_[index] : static_cast<std::int64_t>(narrow_[index]);
    }
    // The values as 16-bit numbers, where the list holds them inline (ordinary lists); null otherwise.
    const std::uint16_t* narrowValues() const noexcept { return wide_ ? nullptr : narrow_.data(); }
    // The value at index, or fallback when the list is shorter.
    std::int64_t valueOr(std::size_t index, std::int64_t fallback) const noexcept
    {
        return index < size_ ? (*this)[index] : fallback;
    }

    // Appends a value; a full list ignores it and returns false.
    bool push(std::int64_t value)
    {
        if (!wide_ && size_ < inlineCount && value >= 0 && value <= 0xFFFF) {
            narrow_[size_++] = static_cast<std::uint16_t>(value);
            return true;
        }
        return pushWide(value);
    }
    void clear() noexcept;

    std::vector<std::int64_t> toVector() const;
    bool operator==(const ANSIParams& other) const noexcept;

    class Iterator {
    public:
        using value_type = std::int64_t;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const ANSIParams* owner, std::size_t index)
            : owner_(owner)
            , index_(index)
        {
        }
        std::int64_t operator*() const noexcept { return (*owner_)[index_]; }
        Iterator& operator++() noexcept
        {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept
        {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const noexcept { return index_ == other.index_; }

    private:
        const ANSIParams* owner_ = nullptr;
        std::size_t index_ = 0;
    };
    Iterator begin() const noexcept { return Iterator(this, 0); }
    Iterator end() const noexcept { return Iterator(this, size_); }

private:
    static constexpr std::size_t inlineCount = 16;
    bool pushWide(std::int64_t value);
    void copyWide(const ANSIParams& other);

    std::array<std::uint16_t, inlineCount> narrow_ {};
    std::uint8_t size_ = 0;
    std::unique_ptr<std::int64_t[]> wide_; // set once a value or the count no longer fits inline
};

// The separator byte (':' or ';') that followed each finished parameter of a sequence, in order.
class ANSISeparators {
public:
    static constexpr std::size_t maxCount = 32;

    ANSISeparators() = default;
    // From a text of ':' and ';' characters, as tests and recorded actions write them.
    explicit ANSISeparators(std::string_view text);
    // `count` separators; bit i of `colons` set where separator i is ':'.
    ANSISeparators(std::uint32_t colons, std::size_t count) noexcept
        : colons_(count >= maxCount ? colons : colons & ((1u << count) - 1))
        , size_(static_cast<std::uint8_t>(std::min(count, maxCount)))
    {
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool hasColons() const noexcept { return colons_ != 0; }
    std::uint8_t operator[](std::size_t index) const noexcept { return (colons_ >> index) & 1u ? ':' : ';'; }
    // Appends ':' or ';' (any byte other than ':' counts as ';'); a full list ignores it.
    void push(std::uint8_t separator) noexcept
    {
        if (size_ == maxCount)
            return;
        if (separator == ':')
            colons_ |= 1u << size_;
        ++size_;
    }
    void clear() noexcept
    {
        size_ = 0;
        colons_ = 0;
    }
    std::string toString() const;
    bool operator==(const ANSISeparators& other) const noexcept = default;

private:
    std::uint32_t colons_ = 0; // bit i set: separator i is ':'
    std::uint8_t size_ = 0;
};

// A compile-time name carried by the action payload templates below.
template <std::size_t N> struct ANSIActionName {
    constexpr ANSIActionName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
    char chars[N] {};
};

// What the parser reports: one control function, one printed character, a run of printed characters
// or one string payload.  A value type; actions without string payloads never allocate (`Sgr`,
// `SetMode` and `CtermMode` only for parameter lists beyond the inline size).  The 45 kinds, each a payload
// struct of the same name: construct with the factory functions (`ANSIAction::cursorUp(3)`) or from a payload
// (`ANSIAction(ANSIAction::CursorUp{3})`), inspect with `get<T>()` or `std::visit` on `value()`.
class ANSIAction {
public:
    // Shapes shared by many kinds; `name` is the kind's name in the text form.
    template <ANSIActionName Name> struct Simple {
        static constexpr std::string_view name = Name.view();
        bool operator==(const Simple&) const = default;
    };
    template <ANSIActionName Name> struct Count {
        static constexpr std::string_view name = Name.view();
        std::int64_t count = 1;
        bool operator==(const Count&) const = default;
    };
    template <ANSIActionName Name> struct Code {
        static constexpr std::string_view name = Name.view();
        std::int64_t code = 0;
        bool operator==(const Code&) const = default;
    };
    template <ANSIActionName Name> struct Toggle {
        static constexpr std::string_view name = Name.view();
        bool enabled = false;
        bool operator==(const Toggle&) const = default;
    };

    struct Print {
        static constexpr std::string_view name = "print";
        char32_t character = 0;
        bool operator==(const Print&) const = default;
    };
    // Characters printed one after another, as that many `Print`s would be; held inline, so a run costs
    // no allocation and no more room than any other action.
    struct PrintRun {
        static constexpr std::string_view name = "printRun";
        static constexpr std::size_t capacity = 17;
        std::array<char32_t, capacity> characters {};
        std::uint8_t size = 0;
        // Every character is below U+0300, so each takes one cell whatever the profile; only characters
        // that keep this true may be added without `push`.
        bool belowCombining = true;

        std::basic_string_view<char32_t> text() const { return { characters.data(), size }; }
        bool full() const noexcept { return size == capacity; }
        void push(char32_t c) noexcept
        {
            characters[size++] = c;
            belowCombining = belowCombining && c < 0x300;
        }
        bool operator==(const PrintRun& other) const noexcept { return text() == other.text(); }
    };
    // ESC ( F, ESC ) F, ESC * F, ESC + F: `slot` 0 ... 3 (G0 ... G3) is to hold the character set
    // named by `final` ('B' ASCII, '0' DEC line drawing, ...).
    struct DesignateCharset {
        static constexpr std::string_view name = "designateCharset";
        std::uint8_t slot = 0;
        std::uint8_t final = 'B';
        bool operator==(const DesignateCharset&) const = default;
    };
    struct Execute {
        static constexpr std::string_view name = "execute";
        std::uint8_t byte = 0;
        bool operator==(const Execute&) const = default;
    };
    struct Sgr {
        static constexpr std::string_view name = "sgr";
        ANSIParams params;
        ANSISeparators separators;
        bool operator==(const Sgr&) const = default;
    };
    struct CursorPosition {
        static constexpr std::string_view name = "cursorPosition";
        std::int64_t row = 1;
        std::int64_t col = 1;
        bool operator==(const CursorPosition&) const = default;
    };
    using CursorUp = Count<"cursorUp">;
    using CursorDown = Count<"cursorDown">;
    using CursorForward = Count<"cursorForward">;
    using CursorBack = Count<"cursorBack">;
    using EraseDisplay = Code<"eraseDisplay">; // code: the erase mode
    using EraseLine = Code<"eraseLine">; // code: the erase mode
    struct SetScrollRegion {
        static constexpr std::string_view name = "setScrollRegion";
        std::int64_t top = 1;
        std::int64_t bottom = 0; // 0: the last row
        bool operator==(const SetScrollRegion&) const = default;
    };
    using ScrollUp = Count<"scrollUp">;
    using ScrollDown = Count<"scrollDown">;
    using ShowCursor = Toggle<"showCursor">;
    struct TavrenCommand {
        static constexpr std::string_view name = "tavrenCommand";
        std::string command;
        std::string payload;
        bool operator==(const TavrenCommand&) const = default;
    };
    using InsertChars = Count<"insertChars">;
    using DeleteChars = Count<"deleteChars">;
    using InsertLines = Count<"insertLines">;
    using DeleteLines = Count<"deleteLines">;
    using EraseChars = Count<"eraseChars">;
    using CursorColumn = Count<"cursorColumn">; // count: the 1-based column
    using CursorRow = Count<"cursorRow">; // count: the 1-based row
    using CursorNextLine = Count<"cursorNextLine">;
    using CursorPrevLine = Count<"cursorPrevLine">;
    using DeviceStatusReport = Code<"deviceStatusReport">;
    struct SetMode {
        static constexpr std::string_view name = "setMode";
        bool isPrivate = false;
        ANSIParams params;
        bool enabled = false;
        bool operator==(const SetMode&) const = default;
    };
    struct RequestMode {
        static constexpr std::string_view name = "requestMode";
        bool isPrivate = false;
        std::int64_t mode = 0;
        bool operator==(const RequestMode&) const = default;
    };
    using RepeatLastChar = Count<"repeatLastChar">;
    using SetCursorStyle = Code<"setCursorStyle">;
    using ApplicationKeypad = Toggle<"applicationKeypad">;
    using TabClear = Code<"tabClear">;
    struct Sixel {
        static constexpr std::string_view name = "sixel";
        ANSIParams params;
        std::vector<std::uint8_t> data;
        bool operator==(const Sixel&) const = default;
    };
    using WindowReport = Code<"windowReport">;
    struct CtermMode {
        static constexpr std::string_view name = "ctermMode";
        ANSIParams params;
        bool enabled = false;
        bool operator==(const CtermMode&) const = default;
    };
    struct Apc {
        static constexpr std::string_view name = "apc";
        std::vector<std::uint8_t> data;
        bool operator==(const Apc&) const = default;
    };
    using SaveCursor = Simple<"saveCursor">;
    using RestoreCursor = Simple<"restoreCursor">;
    using PrimaryDeviceAttributes = Simple<"primaryDeviceAttributes">;
    using SecondaryDeviceAttributes = Simple<"secondaryDeviceAttributes">;
    using SoftReset = Simple<"softReset">;
    using FullReset = Simple<"fullReset">;
    using SetTabStop = Simple<"setTabStop">;
    using CtermDeviceAttributes = Simple<"ctermDeviceAttributes">;

    using Value = std::variant<Print, Execute, Sgr, CursorPosition, CursorUp, CursorDown, CursorForward,
        CursorBack, EraseDisplay, EraseLine, SetScrollRegion, ScrollUp, ScrollDown, ShowCursor, TavrenCommand,
        InsertChars, DeleteChars, InsertLines, DeleteLines, EraseChars, CursorColumn, CursorRow,
        CursorNextLine, CursorPrevLine, DeviceStatusReport, SetMode, RequestMode, RepeatLastChar,
        SetCursorStyle, ApplicationKeypad, TabClear, Sixel, WindowReport, CtermMode, Apc, SaveCursor,
        RestoreCursor, PrimaryDeviceAttributes, SecondaryDeviceAttributes, SoftReset, FullReset, SetTabStop,
        CtermDeviceAttributes, PrintRun, DesignateCharset>;
    static constexpr std::size_t kindCount = std::variant_size_v<Value>;

    ANSIAction()
        : ANSIAction(Print {})
    {
    } // print of U+0000; only so that containers can hold actions
    template <typename Payload>
    requires std::is_constructible_v<Value, Payload&&> &&(
        !std::is_same_v<std::remove_cvref_t<Payload>, ANSIAction>)ANSIAction(Payload&& payload)
    {
        std::construct_at(&value_, std::forward<Payload>(payload));
    }
    ANSIAction(const ANSIAction& other) { std::construct_at(&value_, other.value_); }
    ANSIAction(ANSIAction&& other) noexcept { std::construct_at(&value_, std::move(other.value_)); }
    ANSIAction& operator=(const ANSIAction& other)
    {
        value_ = other.value_;
        return *this;
    }
    ANSIAction& operator=(ANSIAction&& other) noexcept
    {
        value_ = std::move(other.value_);
        return *this;
    }
    // Most actions own no memory; skipping the variant's destructor for them spares the byte path
    // an indirect call per action when a buffer is cleared.  A colour change, as common as a printed
    // character, owns none while its list is inline.
    ~ANSIAction()
    {
        if (!ownsMemory(value_.index()))
            return;
        if (const Sgr* sgr = std::get_if<Sgr>(&value_);
            sgr != nullptr && sgr->params.narrowValues() != nullptr)
            return;
        std::destroy_at(&value_);
    }

    const Value& value() const noexcept { return value_; }
    Value& value() noexcept { return value_; }
    template <typename Payload> bool is() const noexcept { return std::holds_alternative<Payload>(value_); }
    template <typename Payload> const Payload* get() const noexcept { return std::get_if<Payload>(&value_); }

    // The kind's name, as in the text form ("cursorUp").
    std::string_view name() const;
    // Compact text form: print('A'), print(U+00E9), execute(0x0A), sgr([38,2,255,0,0],[::::]),
    // cursorPosition(3,4), setMode(true,[1,25],true), tavrenCommand("open","x"), saveCursor.
    // Strings and byte payloads are quoted with \" \\ and \xNN escapes.
    std::string toString() const;

    bool operator==(const ANSIAction& other) const { return value_ == other.value_; }

    static ANSIAction print(char32_t character) { return Print { character }; }
    static ANSIAction execute(std::uint8_t byte) { return Execute { byte }; }
    static ANSIAction sgr(ANSIParams params, ANSISeparators separators = {})
    {
        return Sgr { std::move(params), separators };
    }
    static ANSIAction cursorPosition(std::int64_t row, std::int64_t col)
    {
        return CursorPosition { row, col };
    }
    static ANSIAction cursorUp(std::int64_t count) { return CursorUp { count }; }
    static ANSIAction cursorDown(std::int64_t count) { return CursorDown { count }; }
    static ANSIAction cursorForward(std::int64_t count) { return CursorForward { count }; }
    static ANSIAction cursorBack(std::int64_t count) { return CursorBack { count }; }
    static ANSIAction eraseDisplay(std::int64_t mode) { return EraseDisplay { mode }; }
    static ANSIAction eraseLine(std::int64_t mode) { return EraseLine { mode }; }
    static ANSIAction setScrollRegion(std::int64_t top, std::int64_t bottom)
    {
        return SetScrollRegion { top, bottom };
    }
    static ANSIAction scrollUp(std::int64_t count) { return ScrollUp { count }; }
    static ANSIAction scrollDown(std::int64_t count) { return ScrollDown { count }; }
    static ANSIAction showCursor(bool visible) { return ShowCursor { visible }; }
    static ANSIAction tavrenCommand(std::string command, std::string payload)
    {
        return TavrenCommand { std::move(command), std::move(payload) };
    }
    static ANSIAction insertChars(std::int64_t count) { return InsertChars { count }; }
    static ANSIAction deleteChars(std::int64_t count) { return DeleteChars { count }; }
    static ANSIAction insertLines(std::int64_t count) { return InsertLines { count }; }
    static ANSIAction deleteLines(std::int64_t count) { return DeleteLines { count }; }
    static ANSIAction eraseChars(std::int64_t count) { return EraseChars { count }; }
    static ANSIAction cursorColumn(std::int64_t column) { return CursorColumn { column }; }
    static ANSIAction cursorRow(std::int64_t row) { return CursorRow { row }; }
    static ANSIAction cursorNextLine(std::int64_t count) { return CursorNextLine { count }; }
    static ANSIAction cursorPrevLine(std::int64_t count) { return CursorPrevLine { count }; }
    static ANSIAction deviceStatusReport(std::int64_t code) { return DeviceStatusReport { code }; }
    static ANSIAction setMode(bool isPrivate, ANSIParams params, bool enabled)
    {
        return SetMode { isPrivate, std::move(params), enabled };
    }
    static ANSIAction requestMode(bool isPrivate, std::int64_t mode)
    {
        return RequestMode { isPrivate, mode };
    }
    static ANSIAction repeatLastChar(std::int64_t count) { return RepeatLastChar { count }; }
    static ANSIAction setCursorStyle(std::int64_t code) { return SetCursorStyle { code }; }
    static ANSIAction applicationKeypad(bool enabled) { return ApplicationKeypad { enabled }; }
    static ANSIAction tabClear(std::int64_t code) { return TabClear { code }; }
    static ANSIAction sixel(ANSIParams params, std::vector<std::uint8_t> data)
    {
        return Sixel { std::move(params), std::move(data) };
    }
    static ANSIAction windowReport(std::int64_t code) { return WindowReport { code }; }
    static ANSIAction ctermMode(ANSIParams params, bool enabled)
    {
        return CtermMode { std::move(params), enabled };
    }
    static ANSIAction apc(std::vector<std::uint8_t> data) { return Apc { std::move(data) }; }
    static ANSIAction saveCursor() { return SaveCursor {}; }
    static ANSIAction restoreCursor() { return RestoreCursor {}; }
    static ANSIAction primaryDeviceAttributes() { return PrimaryDeviceAttributes {}; }
    static ANSIAction secondaryDeviceAttributes() { return SecondaryDeviceAttributes {}; }
    static ANSIAction softReset() { return SoftReset {}; }
    static ANSIAction fullReset() { return FullReset {}; }
    static ANSIAction setTabStop() { return SetTabStop {}; }
    static ANSIAction ctermDeviceAttributes() { return CtermDeviceAttributes {}; }
    // At most PrintRun::capacity characters.
    static ANSIAction printRun(std::u32string_view text);
    static ANSIAction designateCharset(std::uint8_t slot, std::uint8_t final)
    {
        return DesignateCharset { slot, final };
    }

private:
    // One bit per kind: set when the payload has a destructor to run.  A mask rather than a table, which
    // GCC would rebuild on the stack for every action destroyed.
    template <std::size_t... Index> static constexpr std::uint64_t ownership(std::index_sequence<Index...>)
    {
        return ((std::uint64_t(!std::is_trivially_destructible_v<std::variant_alternative_t<Index, Value>>)
                    << Index)
            | ...);
    }
    // A valueless variant (its index past every kind) is handed to its own destructor.
    static constexpr bool ownsMemory(std::size_t index)
    {
        static_assert(kindCount <= 64, "one bit per kind");
        constexpr std::uint64_t mask = ownership(std::make_index_sequence<kindCount>());
        return index >= kindCount || ((mask >> index) & 1u) != 0;
    }

    union {
        Value value_;
    };
};

static_assert(ANSIAction::kindCount == 45);
static_assert(sizeof(ANSIAction) <= 80, "a run of printed characters fits in the room of the largest action");

std::ostream& operator<<(std::ostream& out, const ANSIAction& action);
// The text forms of a list of actions, one per line.
std::string toString(const std::vector<ANSIAction>& actions);
// The same actions with every run of printed characters written as one `Print` per character: what
// the parser gives with its fast path off.
std::vector<ANSIAction> withPrintRunsExpanded(const std::vector<ANSIAction>& actions);

} // namespace tavren
