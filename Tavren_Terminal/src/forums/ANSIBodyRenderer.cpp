/*
 * Turns a forum body into styled runs by one of two ways, chosen by whether it holds an ESC. With
 * one, the body goes as UTF-8 through the reader into ColouredRuns, which tracks the SGR state and
 * cuts the text where the visible colours change. Without one, line ends are normalised and prose
 * is unwrapped into a single uncoloured run. Both ways then search the whole text for links and
 * cut the runs at the link edges. Link offsets are UTF-16 positions in the joined text, so the
 * runs must cover that text in order and without gaps.
 */
#include "forums/ANSIBodyRenderer.h"

#include "forums/ForumBodyReader.h"
#include "forums/ForumTextHelpers.h"

#include "TavrenANSI/richtext/ChatRichText.h"
#include "TavrenANSI/richtext/LinkDetector.h"
#include "TavrenANSI/screen/ANSIPalette.h"

#include <algorithm>
#include <array>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int defaultForeground = 7;
constexpr int boldDefaultForeground = 15;
constexpr int brightOffset = 8;

// The palette as plain integers, which are cheap to compare when runs are joined; paletteTable
// holds the same entries as QColor for the finished runs. Each table is built on first use and
// then shared.
const std::array<QRgb, 16>& paletteRgbTable()
{
    static const std::array<QRgb, 16> table = [] {
        std::array<QRgb, 16> colours;
        const ANSIPalette::Named16& named = ANSIPalette::tavren().named16();
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = qRgb(named[i].r, named[i].g, named[i].b);
        return colours;
    }();
    return table;
}

const std::array<QColor, 16>& paletteTable()
{
    static const std::array<QColor, 16> table = [] {
        std::array<QColor, 16> colours;
        const ANSIPalette::Named16& named = ANSIPalette::tavren().named16();
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = QColor(named[i].r, named[i].g, named[i].b);
        return colours;
    }();
    return table;
}

// The colours in force at one point of the body. Colours are stored as the codes gave them, 0 to
// 15, and bold is kept apart, so that the order of the codes does not matter.
struct SgrState {
    bool foregroundIsDefault = true;
    int foreground = 0;
    bool backgroundIsDefault = true;
    int background = 0;
    bool bold = false;

    // Codes without a branch here are ignored and leave the state as it was. The bright ranges
    // land on 8 to 15: 91 gives 91 - 82 = 9, and 101 gives 101 - 92 = 9.
    void apply(std::int64_t code)
    {
        if (code == 0) {
            *this = SgrState {};
        } else if (code == 1) {
            bold = true;
        } else if (code == 21 || code == 22) {
            bold = false;
        } else if (code >= 30 && code <= 37) {
            foregroundIsDefault = false;
            foreground = int(code - 30);
        } else if (code == 39) {
            foregroundIsDefault = true;
            foreground = 0;
        } else if (code >= 40 && code <= 47) {
            backgroundIsDefault = false;
            background = int(code - 40);
        } else if (code == 49) {
            backgroundIsDefault = true;
            background = 0;
        } else if (code >= 90 && code <= 97) {
            foregroundIsDefault = false;
            foreground = int(code - 82);
        } else if (code >= 100 && code <= 107) {
            backgroundIsDefault = false;
            background = int(code - 92);
        }
    }

    // Bold brightens the eight dark colours: 33 with bold gives 3 + 8 = 11, while 93 is 11 already
    // and stays so. Since this is worked out on reading, a later 22 brings back the plain 3.
    int foregroundIndex() const
    {
        if (foregroundIsDefault)
            return bold ? boldDefaultForeground : defaultForeground;
        return bold && foreground < brightOffset ? foreground + brightOffset : foreground;
    }
};

// The colours of a run as the view sees them: two states that give the same colours make one run.
struct RunStyle {
    // The two index fields are carried for finish and take no part in the comparison. The
    // background colour counts only if there is one, as it is otherwise just the default 0.
    QRgb foreground = 0;
    QRgb background = 0;
    bool hasBackground = false;
    bool bold = false;
    int foregroundIndex = 0;
    int backgroundIndex = 0;
    bool operator==(const RunStyle& other) const
    {
        return foreground == other.foreground && hasBackground == other.hasBackground
            && (!hasBackground || background == other.background) && bold == other.bold;
    }
};

RunStyle runStyle(const SgrState& state)
{
    RunStyle style;
    style.foregroundIndex = state.foregroundIndex();
    const std::array<QRgb, 16>& rgb = paletteRgbTable();
    // The mask keeps the index within the 16 entries.
    style.foreground = rgb[std::size_t(style.foregroundIndex & 15)];
    style.hasBackground = !state.backgroundIsDefault;
    style.backgroundIndex = state.background;
    if (style.hasBackground)
        style.background = rgb[std::size_t(state.background & 15)];
    style.bold = state.bold;
    return style;
}

// Turns a reading into coloured runs as it goes: the text is written once, as UTF-16, into one buffer,
// and each run is first only a range of it, so that runs of the same colours join without copying.
class ColouredRuns final : public ForumBodySink {
public:
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes; the room past that lets `text`
    // check a parser's run of up to 17 characters against twice its length without ever growing.
    explicit ColouredRuns(qsizetype utf8Bytes)
        : all_(utf8Bytes + 64, Qt::Uninitialized)
    {
        ranges_.reserve(std::size_t(utf8Bytes / 32) + 1); // a colour change every few words, as art has
    }

    void text(std::u32string_view characters) override
    {
        // Room is checked for the worst case of two units per character before writing, since the
        // loop below has no bounds check of its own.
        if (size_ + 2 * qsizetype(characters.size()) > all_.size())
            all_.resize(std::max(all_.size() * 2, size_ + 2 * qsizetype(characters.size())));
        // Taken after the resize, which can move the buffer.
        char16_t* const start = reinterpret_cast<char16_t*>(all_.data());
        char16_t* out = start + size_;
        for (char32_t c : characters) {
            // Everything below the surrogates is a single unit and skips the conversion. A
            // character such as U+1F600 takes the slower way and becomes two units.
            if (c < 0xD800) {
                *out++ = char16_t(c);
                continue;
            }
            // The parser gives Unicode scalar values only; anything else would be no character.
            const bool scalar = c > 0xDFFF && c <= 0x10FFFF;
            const auto units = QChar::fromUcs4(scalar ? c : char32_t(QChar::ReplacementCharacter));
            out = std::copy(units.begin(), units.end(), out);
        }
        size_ = out - start;
    }

    void colourChange(const ForumBody::Codes& parameters, bool) override
    {
        // The text so far belongs to the old colours, so it must be closed off before the codes
        // change the state.
        flush();
        for (std::int64_t code : parameters)
            state_.apply(code);
        // Set for any SGR sequence, even one whose codes change nothing visible.
        sawSgr_ = true;
    }

    bool sawSgr() const { return sawSgr_; }

    // The runs, and the whole text (for the link search).
    std::vector<ANSIBodyRenderer::Run> finish(QString& all)
    {
        // The text after the last colour change has no range yet.
        flush();
        // Cuts off the spare, uninitialised end of the buffer.
        all_.truncate(size_);
        std::vector<ANSIBodyRenderer::Run> runs;
        runs.reserve(ranges_.size());
        for (const Range& range : ranges_) {
            ANSIBodyRenderer::Run& run = runs.emplace_back();
            run.text = all_.sliced(range.from, range.to - range.from);
            // Each run gets a foreground, the default one included; drawsOnPanel relies on that.
            run.foreground = ANSIBodyRenderer::paletteColour(range.style.foregroundIndex);
            if (range.style.hasBackground)
                run.background = ANSIBodyRenderer::paletteColour(range.style.backgroundIndex);
            run.bold = range.style.bold;
        }
        // The buffer is moved out, so the slices above must come first and finish can be called
        // once only.
        all = std::move(all_);
        return runs;
    }

private:
    struct Range {
        qsizetype from;
        qsizetype to;
        RunStyle style;
    };

    // Turns the text from flushed_ to size_ into a range, or lengthens the last range if the
    // colours are the same. Red "ab", a second code for red, then "cd" gives one range from 0 to
    // 4.
    void flush()
    {
        // Several colour changes in a row, with no text between them, make no empty ranges.
        if (size_ == flushed_)
            return;
        const RunStyle style = runStyle(state_);
        if (!ranges_.empty() && ranges_.back().style == style)
            ranges_.back().to = size_;
        else
            ranges_.push_back({ flushed_, size_, style });
        flushed_ = size_;
    }

    QString all_;
    qsizetype size_ = 0;
    qsizetype flushed_ = 0;
    SgrState state_;
    bool sawSgr_ = false;
    std::vector<Range> ranges_;
};

// UTF-16 offset of each UTF-8 byte offset asked for, in ascending order.
class Utf16Offsets {
public:
    explicit Utf16Offsets(const QByteArray& utf8)
        : utf8_(utf8)
    {
    }
    // Counting resumes at the last offset asked for, so a whole set of links costs one pass over
    // the text. For a two-byte character followed by a four-byte one, at(2) gives 1 and at(6)
    // gives 1 + 2 = 3.
    qsizetype at(std::size_t byteOffset)
    {
        // Without a branch per byte, so that the compiler can count many bytes at once: every byte but
        // a continuation starts a character, and a four-byte one takes two units.
        const auto* bytes = reinterpret_cast<const unsigned char*>(utf8_.constData());
        // Offsets past the end count as the end.
        const std::size_t end = std::min(byteOffset, std::size_t(utf8_.size()));
        qsizetype units = 0;
        for (std::size_t at = byte_; at < end; ++at)
            units += qsizetype((bytes[at] & 0xC0) != 0x80) + qsizetype(bytes[at] >= 0xF0);
        units_ += units;
        byte_ = std::max(byte_, end);
        return units_;
    }

private:
    // Held by reference, so the bytes must outlive this object.
    const QByteArray& utf8_;
    std::size_t byte_ = 0;
    qsizetype units_ = 0;
};

struct LinkSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString url;
};

// The detector works on UTF-8 and reports byte offsets, while runs are cut by UTF-16 units, so
// each kept link is converted before it is returned.
std::vector<LinkSpan> allowedLinks(const QString& text)
{
    // Every address holds a "." or a ":"; most art and many short posts hold neither.
    if (!text.contains(u'.') && !text.contains(u':'))
        return {};
    const QByteArray utf8 = text.toUtf8();
    std::size_t work = 0;
    const std::vector<DetectedLink> found
        = LinkDetector::detect(std::string_view(utf8.constData(), std::size_t(utf8.size())), work);
    std::vector<LinkSpan> links;
    Utf16Offsets offsets(utf8);
    for (const DetectedLink& link : found) {
        // A link that could start a program (file:, a desktop handler's scheme) stays text.
        if (!ChatRichText::isAllowedLink(link.url))
            continue;
        const qsizetype begin = offsets.at(link.begin);
        const qsizetype end = offsets.at(link.end);
        if (end > begin)
            links.push_back({ begin, end, QString::fromStdString(link.url) });
    }
    return links;
}

// Walks runs and links side by side, both in text order. Runs 0 to 6 and 6 to 12 with a link from
// 4 to 8 become 0 to 4, 4 to 6, 6 to 8 and 8 to 12, the middle two carrying the same address. A
// link across a colour change thus keeps both colours.
void splitAtLinks(std::vector<ANSIBodyRenderer::Run>& runs, const std::vector<LinkSpan>& links)
{
    if (links.empty())
        return;
    std::vector<ANSIBodyRenderer::Run> split;
    // Each link has two edges and so adds at most two pieces.
    split.reserve(runs.size() + 2 * links.size());
    std::size_t next = 0;
    qsizetype start = 0;
    for (ANSIBodyRenderer::Run& run : runs) {
        const qsizetype end = start + run.text.size();
        qsizetype at = start;
        while (at < end) {
            // Links that end at or before this point are done with. What remains ends after it, so
            // each piece below holds at least one unit and the loop moves on.
            while (next < links.size() && links[next].end <= at)
                ++next;
            // The copy brings the run's colours and weight along; its text is replaced below.
            ANSIBodyRenderer::Run piece = run;
            qsizetype pieceEnd = end;
            if (next < links.size() && links[next].begin <= at) {
                pieceEnd = std::min(end, links[next].end);
                piece.link = links[next].url;
            } else if (next < links.size()) {
                pieceEnd = std::min(end, links[next].begin);
            }
            piece.text = run.text.sliced(at - start, pieceEnd - at);
            split.push_back(std::move(piece));
            at = pieceEnd;
        }
        start = end;
    }
    runs = std::move(split);
}

} // namespace

QString ANSIBodyRenderer::Rendered::text() const
{
    QString all;
    for (const Run& run : runs)
        all.append(run.text);
    return all;
}

// One coloured run decides it. Plain bodies have none, and a body of codes without any text has no
// runs at all, so both give false.
bool ANSIBodyRenderer::drawsOnPanel(const Rendered& rendered)
{
    return std::any_of(rendered.runs.begin(), rendered.runs.end(),
        [](const Run& run) { return run.foreground.has_value() || run.background.has_value(); });
}

QColor ANSIBodyRenderer::paletteColour(int index)
{
    // Wraps an index outside the palette instead of reading past it: 16 gives entry 0.
    return paletteTable()[std::size_t(index & 15)];
}

ANSIBodyRenderer::Rendered ANSIBodyRenderer::render(const QString& body)
{
    Rendered rendered;
    if (body.isEmpty())
        return rendered;
    if (body.contains(u'\x1b')) {
        const QByteArray utf8 = body.toUtf8();
        ColouredRuns coloured(utf8.size());
        ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())), coloured);
        QString all;
        rendered.runs = coloured.finish(all);
        rendered.hadANSI = coloured.sawSgr();
        splitAtLinks(rendered.runs, allowedLinks(all));
    } else {
        QString text = body;
        // Only the pair is replaced; a lone carriage return stays in the text.
        if (text.contains(u'\r'))
            text.replace(u"\r\n"_s, u"\n"_s);
        // Has to be judged before unwrapping, which joins the very lines that the layout of art
        // depends on.
        rendered.isArt = ForumTextHelpers::looksLikeArt(text);
        if (!rendered.isArt)
            text = ForumTextHelpers::unwrapHardWrappedLines(text);
        // Searched after unwrapping, so that the offsets fit the text shown, and before the text
        // is moved into its run.
        const std::vector<LinkSpan> links = allowedLinks(text);
        rendered.runs.push_back(Run { std::move(text), std::nullopt, std::nullopt, false, {} });
        splitAtLinks(rendered.runs, links);
    }
    return rendered;
}

} // namespace tavren
