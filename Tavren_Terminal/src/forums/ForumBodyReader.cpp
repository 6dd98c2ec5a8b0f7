#include "forums/ForumBodyReader.h"

#include "TavrenANSI/parser/ANSIParser.h"

#include <cstring>
#include <limits>
#include <optional>
#include <span>

namespace tavren {

namespace {

constexpr std::uint8_t escapeByte = 0x1B;

bool takeText(const ANSIAction& action, ForumBodySink& sink)
{
    if (const auto* run = action.get<ANSIAction::PrintRun>()) {
        sink.text(run->text());
    } else if (const auto* print = action.get<ANSIAction::Print>()) {
        sink.text(std::u32string_view(&print->character, 1));
    } else if (const auto* control = action.get<ANSIAction::Execute>()) {
        const char32_t character = control->byte;
        sink.text(std::u32string_view(&character, 1));
    } else {
        return false;
    }
    return true;
}

// Collects a reading into a `ForumBody`.
class WholeBody final : public ForumBodySink {
public:
    explicit WholeBody(std::size_t bytes) { body_.text.reserve(bytes); }
    void text(std::u32string_view characters) override { body_.text.append(characters); }
    void colourChange(const ForumBody::Codes& parameters, bool droppedCodes) override
    {
        body_.colours.push_back({ body_.text.size(), parameters, droppedCodes });
    }
    ForumBody take() { return std::move(body_); }

private:
    ForumBody body_;
};

std::optional<std::int64_t> decimal(std::string_view piece)
{
    if (piece.empty())
        return std::nullopt;
    std::int64_t value = 0;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    for (char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (largest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool isStringState(ANSIParser::State state)
{
    using State = ANSIParser::State;
    return state == State::oscString || state == State::sixelData || state == State::apcString
        || state == State::ignoredString || state == State::dcsParam;
}

// Feeds the parser and keeps what it prints; one sequence at a time, so that each sequence's own bytes
// are known when the parser has finished it.
class BodyReading {
public:
    BodyReading(std::string_view utf8, ForumBodySink& sink)
        : bytes_(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size())
        , sink_(sink)
    {
    }

    void run()
    {
        while (at_ < bytes_.size()) {
            readText();
            if (at_ < bytes_.size())
                readSequence();
        }
    }

private:
    // Up to the next ESC: printed text, which never holds a sequence.
    void readText()
    {
        const void* found = std::memchr(bytes_.data() + at_, escapeByte, bytes_.size() - at_);
        const std::size_t end
            = found ? std::size_t(static_cast<const std::uint8_t*>(found) - bytes_.data()) : bytes_.size();
        // In slices, so that the action list stays small however long the body is.
        constexpr std::size_t slice = 4096;
        while (at_ < end) {
            const std::size_t count = std::min(slice, end - at_);
            feed(count);
            for (const ANSIAction& action : actions_)
                takeText(action, sink_);
        }
    }

    // From an ESC until the parser is back on the ground, or to the end of the body (an unfinished
    // sequence, dropped).
    void readSequence()
    {
        std::size_t start = at_;
        bool changed = false;
        bool acted = false;
        do {
            if (bytes_[at_] == escapeByte && !isStringState(parser_.state()))
                start = at_; // a second ESC starts over
            feed(isStringState(parser_.state()) ? stringRun() : nextPiece());
            for (const ANSIAction& action : actions_) {
                if (takeText(action, sink_))
                    continue;
                acted = true;
                changed = changed || action.get<ANSIAction::Sgr>() != nullptr;
            }
        } while (at_ < bytes_.size() && parser_.state() != ANSIParser::State::ground);
        if (parser_.state() != ANSIParser::State::ground)
            return;
        const std::string_view sequence(reinterpret_cast<const char*>(bytes_.data() + start), at_ - start);
        if (changed) {
            bool dropped = false;
            const ForumBody::Codes parameters = sgrCodesOf(sequence, dropped);
            sink_.colourChange(parameters, dropped);
        } else if (!acted && sequence.size() == 2 && sequence[1] >= 0x30 && sequence[1] <= 0x7E) {
            // ESC before a character that starts nothing: only the ESC goes.
            const char32_t character = char32_t(sequence[1]);
            sink_.text(std::u32string_view(&character, 1));
        }
    }

    // An ESC [ with parameter and intermediate bytes and a final byte goes to the parser in one piece (the
    // parser still decides what it is); anything else a byte at a time, so that each sequence's own bytes
    // stay known.
    std::size_t nextPiece() const
    {
        if (bytes_[at_] != escapeByte || parser_.state() != ANSIParser::State::ground
            || at_ + 1 >= bytes_.size() || bytes_[at_ + 1] != '[')
            return 1;
        std::size_t end = at_ + 2;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x3F)
            ++end;
        if (end < bytes_.size() && bytes_[end] >= 0x40 && bytes_[end] <= 0x7E)
            return end + 1 - at_;
        return 1;
    }

    // Inside a string (OSC, DCS, APC) the bytes up to the next ESC or BEL go in one piece.
    std::size_t stringRun() const
    {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] != escapeByte && bytes_[end] != 0x07)
            ++end;
        return end - at_;
    }

    static ForumBody::Codes sgrCodesOf(std::string_view sequence, bool& dropped)
    {
        // ESC [ parameters m
        if (sequence.size() < 3)
            return { 0 };
        return ForumBodyReader::sgrCodes(sequence.substr(2, sequence.size() - 3), &dropped);
    }

    void feed(std::size_t count)
    {
        actions_.clear();
        parser_.feed(bytes_.subspan(at_, count), actions_);
        at_ += count;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    ANSIParser parser_;
    std::vector<ANSIAction> actions_;
    ForumBodySink& sink_;
};

// The pieces of an SGR parameter text between its ";", one at a time, without a list of them.
class SgrPieces {
public:
    explicit SgrPieces(std::string_view parameters)
        : parameters_(parameters)
    {
    }
    bool atEnd() const { return done_; }
    std::string_view peek() const
    {
        const std::size_t semicolon = parameters_.find(';', from_);
        return parameters_.substr(from_, semicolon == std::string_view::npos ? semicolon : semicolon - from_);
    }
    std::string_view next()
    {
        const std::string_view piece = peek();
        from_ += piece.size() + 1;
        done_ = from_ > parameters_.size();
        return piece;
    }

private:
    std::string_view parameters_;
    std::size_t from_ = 0;
    bool done_ = false;
};

// Passes over the arguments an extended colour takes after 38 or 48: 5;n or 2;r;g;b.  Any other selector
// is read as a code of its own.
void skipExtendedColourArguments(SgrPieces& pieces)
{
    if (pieces.atEnd())
        return;
    const std::optional<std::int64_t> kind = decimal(pieces.peek());
    const int arguments = kind == 5 ? 2 : kind == 2 ? 4 : 0;
    for (int i = 0; i < arguments && !pieces.atEnd(); ++i)
        pieces.next();
}

} // namespace

ForumBody ForumBodyReader::read(std::string_view utf8)
{
    WholeBody body(utf8.size());
    BodyReading(utf8, body).run();
    return body.take();
}

void ForumBodyReader::read(std::string_view utf8, ForumBodySink& sink)
{
    BodyReading(utf8, sink).run();
}

ForumBody::Codes ForumBodyReader::sgrCodes(std::string_view parameters, bool* dropped)
{
    if (parameters.empty())
        return { 0 };
    ForumBody::Codes codes;
    for (SgrPieces pieces(parameters); !pieces.atEnd();) {
        const std::string_view piece = pieces.next();
        // A colon form (38:5:1, 4:3) is one code of its own, and none of those has an effect here.
        const std::optional<std::int64_t> code = decimal(piece);
        const bool extended = code == 38 || code == 48;
        if (!code || extended) {
            if (dropped && !piece.empty())
                *dropped = true;
            if (extended)
                skipExtendedColourArguments(pieces);
            continue;
        }
        codes.push_back(*code);
    }
    return codes;
}

} // namespace tavren
