/*
 * Holds the out-of-line parts of the parser's result types: the storage of parameter lists, and
 * the text form of actions. A parameter list stays inline until a value or the count no longer
 * fits, then moves to one heap array of full size. For text, ANSIAction::toString() takes the name
 * from the payload's type and lets ArgumentWriter add the arguments by visiting the variant. Two
 * helpers build a run of characters and split runs back into single ones.
 */
#include "TavrenANSI/parser/ANSIAction.h"

#include <cstdio>
#include <ostream>

namespace tavren {

// ---- ANSIParams

ANSIParams::ANSIParams(std::initializer_list<std::int64_t> values)
{
    // The result of push() is not looked at, so values beyond maxCount are dropped.
    for (std::int64_t value : values)
        push(value);
}

void ANSIParams::copyWide(const ANSIParams& other)
{
    // Needs other.wide_ to be set and size_ to hold the other list's count already, since that
    // many values are copied. The array has full length, so later pushes need no growth.
    wide_ = std::make_unique<std::int64_t[]>(maxCount);
    std::copy_n(other.wide_.get(), size_, wide_.get());
}

ANSIParams& ANSIParams::operator=(const ANSIParams& other)
{
    if (this != &other) {
        // The copy, which may allocate, is made before this list is touched, so a failed
        // allocation leaves the old contents in place.
        ANSIParams copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The rare case: the value or the count does not fit inline, or the list is full.
bool ANSIParams::pushWide(std::int64_t value)
{
    // A full list refuses the value and stays as it is. The parser relies on the false to leave
    // out the separator as well.
    if (size_ == maxCount)
        return false;
    // The first value that does not fit takes the earlier ones along, so that indexes stay
    // unbroken: with {1, 31} inline, wide_ ends up as 1, 31 and the new value. Later calls just
    // append.
    if (!wide_) {
        wide_ = std::make_unique<std::int64_t[]>(maxCount);
        for (std::size_t i = 0; i < size_; ++i)
            wide_[i] = narrow_[i];
    }
    wide_[size_++] = value;
    return true;
}

void ANSIParams::clear() noexcept
{
    size_ = 0;
    // Gives up the heap array too, so that the next values can go inline again.
    wide_.reset();
}

std::vector<std::int64_t> ANSIParams::toVector() const
{
    return std::vector<std::int64_t>(begin(), end());
}

bool ANSIParams::operator==(const ANSIParams& other) const noexcept
{
    if (size_ != other.size_)
        return false;
    for (std::size_t i = 0; i < size_; ++i) {
        // Compares through the index operator, so it does not matter where either list keeps its
        // values.
        if ((*this)[i] != other[i])
            return false;
    }
    return true;
}

// ---- ANSISeparators

ANSISeparators::ANSISeparators(std::string_view text)
{
    for (char c : text)
        push(static_cast<std::uint8_t>(c));
}

std::string ANSISeparators::toString() const
{
    std::string text;
    for (std::size_t i = 0; i < size_; ++i)
        text += static_cast<char>((*this)[i]);
    return text;
}

// ---- Text form

namespace {

void appendHex(std::string& out, unsigned value, int digits)
{
    char buffer[16];
    // The digit count is a minimum: 7 with two digits gives 07, while 0x1F600 with four gives
    // 1F600 in full. The buffer has ample room for a 32-bit value at the widths used here.
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    out += buffer;
}

void appendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative; unsigned, they fail the
        // range test below and are written in hex.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // Exactly two digits follow, so a line feed becomes \x0A.
            out += "\\x";
            appendHex(out, byte, 2);
        }
    }
    out += '"';
}

void appendQuoted(std::string& out, const std::vector<std::uint8_t>& bytes)
{
    // Views the vector's bytes without copying them; an empty vector is written as a pair of
    // quotes.
    appendQuoted(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void appendList(std::string& out, const ANSIParams& params)
{
    out += '[';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(params[i]);
    }
    out += ']';
}

void appendBool(std::string& out, bool value)
{
    out += value ? "true" : "false";
}

// Each appends the arguments between the parentheses, or returns false for a kind written bare.
struct ArgumentWriter {
    // Refers to the caller's string, which must outlive the visit.
    std::string& out;

    template <ANSIActionName N> bool operator()(const ANSIAction::Simple<N>&) const { return false; }
    template <ANSIActionName N> bool operator()(const ANSIAction::Count<N>& a) const
    {
        out += std::to_string(a.count);
        return true;
    }
    template <ANSIActionName N> bool operator()(const ANSIAction::Code<N>& a) const
    {
        out += std::to_string(a.code);
        return true;
    }
    template <ANSIActionName N> bool operator()(const ANSIAction::Toggle<N>& a) const
    {
        appendBool(out, a.enabled);
        return true;
    }

    bool operator()(const ANSIAction::Print& a) const
    {
        char32_t c = a.character;
        // The quote and the backslash take the U+ form, so the quoted form needs no escapes: A is
        // 'A', a quote is U+0027.
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
            out += '\'';
            out += static_cast<char>(c);
            out += '\'';
        } else {
            out += "U+";
            appendHex(out, static_cast<unsigned>(c), 4);
        }
        return true;
    }
    bool operator()(const ANSIAction::PrintRun& a) const
    {
        // Reuses the Print form for every character, so a run of a and b reads 'a','b'.
        for (std::size_t i = 0; i < a.size; ++i) {
            if (i > 0)
                out += ',';
            (*this)(ANSIAction::Print { a.characters[i] });
        }
        return true;
    }
    bool operator()(const ANSIAction::DesignateCharset& a) const
    {
        out += std::to_string(a.slot) + ",'" + static_cast<char>(a.final) + "'";
        return true;
    }
    bool operator()(const ANSIAction::Execute& a) const
    {
        out += "0x";
        appendHex(out, a.byte, 2);
        return true;
    }
    bool operator()(const ANSIAction::Sgr& a) const
    {
        // Parameters 1 and 31 with a semicolon between them give [1,31],[;].
        appendList(out, a.params);
        out += ",[" + a.separators.toString() + "]";
        return true;
    }
    bool operator()(const ANSIAction::CursorPosition& a) const
    {
        out += std::to_string(a.row) + "," + std::to_string(a.col);
        return true;
    }
    bool operator()(const ANSIAction::SetScrollRegion& a) const
    {
        out += std::to_string(a.top) + "," + std::to_string(a.bottom);
        return true;
    }
    bool operator()(const ANSIAction::TavrenCommand& a) const
    {
        appendQuoted(out, a.command);
        out += ',';
        appendQuoted(out, a.payload);
        return true;
    }
    bool operator()(const ANSIAction::SetMode& a) const
    {
        // Private mode 25 being switched on reads true,[25],true.
        appendBool(out, a.isPrivate);
        out += ',';
        appendList(out, a.params);
        out += ',';
        appendBool(out, a.enabled);
        return true;
    }
    bool operator()(const ANSIAction::RequestMode& a) const
    {
        appendBool(out, a.isPrivate);
        out += ',' + std::to_string(a.mode);
        return true;
    }
    bool operator()(const ANSIAction::Sixel& a) const
    {
        appendList(out, a.params);
        out += ',';
        appendQuoted(out, a.data);
        return true;
    }
    bool operator()(const ANSIAction::CtermMode& a) const
    {
        appendList(out, a.params);
        out += ',';
        appendBool(out, a.enabled);
        return true;
    }
    bool operator()(const ANSIAction::Apc& a) const
    {
        appendQuoted(out, a.data);
        return true;
    }
};

} // namespace

ANSIAction ANSIAction::printRun(std::u32string_view text)
{
    PrintRun run;
    // Characters beyond the capacity are cut off, so longer text has to be split by the caller.
    for (char32_t c : text.substr(0, PrintRun::capacity))
        run.push(c);
    return run;
}

std::string_view ANSIAction::name() const
{
    // The visitor receives a const reference; decay strips it down to the payload type, whose
    // static name is read.
    return std::visit([](const auto& payload) { return std::decay_t<decltype(payload)>::name; }, value_);
}

std::string ANSIAction::toString() const
{
    std::string text(name());
    // Collected apart from the name, because whether parentheses are needed is known only after
    // the visit. A count of 3 gives the name and (3), a Simple kind the bare name, and an empty
    // run the name and ().
    std::string arguments;
    if (std::visit(ArgumentWriter { arguments }, value_))
        text += "(" + arguments + ")";
    return text;
}

std::ostream& operator<<(std::ostream& out, const ANSIAction& action)
{
    return out << action.toString();
}

std::string toString(const std::vector<ANSIAction>& actions)
{
    std::string text;
    for (const ANSIAction& action : actions) {
        // Each action ends with a newline, the last one too; an empty list gives an empty string.
        text += action.toString();
        text += '\n';
    }
    return text;
}

// Makes text that arrived as runs comparable with text that arrived one Print at a time. Order is
// kept, and other actions are copied unchanged.
std::vector<ANSIAction> withPrintRunsExpanded(const std::vector<ANSIAction>& actions)
{
    std::vector<ANSIAction> expanded;
    // A starting size, not a limit: a run of several characters adds more than one action.
    expanded.reserve(actions.size());
    for (const ANSIAction& action : actions) {
        if (const auto* run = action.get<ANSIAction::PrintRun>()) {
            for (char32_t c : run->text())
                expanded.emplace_back(ANSIAction::Print { c });
        } else {
            expanded.push_back(action);
        }
    }
    return expanded;
}

} // namespace tavren
