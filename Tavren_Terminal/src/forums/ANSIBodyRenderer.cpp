#include "forums/ANSIBodyRenderer.h"

#include "forums/ForumBodyReader.h"
#include "forums/ForumTextHelpers.h"

#include "TavrenANSI/richtext/ChatRichText.h"
#include "TavrenANSI/richtext/LinkDetector.h"
#include "TavrenANSI/screen/ANSIPalette.h"

#include <array>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int defaultForeground = 7;
constexpr int boldDefaultForeground = 15;
constexpr int brightOffset = 8;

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

struct SgrState {
    bool foregroundIsDefault = true;
    int foreground = 0;
    bool backgroundIsDefault = true;
    int background = 0;
    bool bold = false;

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

    int foregroundIndex() const
    {
        if (foregroundIsDefault)
            return bold ? boldDefaultForeground : defaultForeground;
        return bold && foreground < brightOffset ? foreground + brightOffset : foreground;
    }
};

void appendRun(std::vector<ANSIBodyRenderer::Run>& runs, ANSIBodyRenderer::Run run)
{
    if (run.text.isEmpty())
        return;
    if (!runs.empty()) {
        ANSIBodyRenderer::Run& last = runs.back();
        if (last.foreground == run.foreground && last.background == run.background && last.bold == run.bold
            && last.link == run.link) {
            last.text.append(run.text);
            return;
        }
    }
    runs.push_back(std::move(run));
}

ANSIBodyRenderer::Run styledRun(QString text, const SgrState& state)
{
    ANSIBodyRenderer::Run run;
    run.text = std::move(text);
    run.foreground = ANSIBodyRenderer::paletteColour(state.foregroundIndex());
    if (!state.backgroundIsDefault)
        run.background = ANSIBodyRenderer::paletteColour(state.background);
    run.bold = state.bold;
    return run;
}

// The read text as UTF-16 in one pass, with the place in it of every colour change.  (QString::fromUcs4
// takes a slow path per character; the reader's text holds only Unicode scalar values.)
QString utf16Text(const ForumBody& body, std::vector<qsizetype>& changeUnits)
{
    const std::u32string& text = body.text;
    QString all(qsizetype(text.size()) * 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(all.data());
    char16_t* const start = out;
    changeUnits.clear();
    changeUnits.reserve(body.colours.size());
    std::size_t nextChange = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        while (nextChange < body.colours.size() && body.colours[nextChange].at == at) {
            changeUnits.push_back(out - start);
            ++nextChange;
        }
        if (at == text.size())
            break;
        const char32_t c = text[at];
        if (c < 0x10000) {
            *out++ = c >= 0xD800 && c <= 0xDFFF ? char16_t(0xFFFD) : char16_t(c);
        } else if (c <= 0x10FFFF) {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        } else {
            *out++ = char16_t(0xFFFD);
        }
    }
    all.truncate(out - start);
    return all;
}

// The runs of a read body, sliced from its whole text (kept in `all` for the link search).
std::vector<ANSIBodyRenderer::Run> colouredRuns(const ForumBody& body, QString& all)
{
    std::vector<qsizetype> changeUnits;
    all = utf16Text(body, changeUnits);
    std::vector<ANSIBodyRenderer::Run> runs;
    runs.reserve(body.colours.size() + 1);
    SgrState state;
    qsizetype from = 0;
    const auto flush = [&](qsizetype to) {
        if (to > from)
            appendRun(runs, styledRun(all.sliced(from, to - from), state));
        from = to;
    };
    for (std::size_t i = 0; i < body.colours.size(); ++i) {
        flush(changeUnits[i]);
        for (std::int64_t code : body.colours[i].parameters)
            state.apply(code);
    }
    flush(all.size());
    return runs;
}

// UTF-16 offset of each UTF-8 byte offset asked for, in ascending order.
class Utf16Offsets {
public:
    explicit Utf16Offsets(const QByteArray& utf8)
        : utf8_(utf8)
    {
    }
    qsizetype at(std::size_t byteOffset)
    {
        while (byte_ < byteOffset && byte_ < std::size_t(utf8_.size())) {
            const auto lead = static_cast<unsigned char>(utf8_[qsizetype(byte_)]);
            if ((lead & 0xC0) != 0x80)
                units_ += lead >= 0xF0 ? 2 : 1;
            ++byte_;
        }
        return units_;
    }

private:
    const QByteArray& utf8_;
    std::size_t byte_ = 0;
    qsizetype units_ = 0;
};

struct LinkSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString url;
};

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

void splitAtLinks(std::vector<ANSIBodyRenderer::Run>& runs, const std::vector<LinkSpan>& links)
{
    if (links.empty())
        return;
    std::vector<ANSIBodyRenderer::Run> split;
    split.reserve(runs.size() + 2 * links.size());
    std::size_t next = 0;
    qsizetype start = 0;
    for (ANSIBodyRenderer::Run& run : runs) {
        const qsizetype end = start + run.text.size();
        qsizetype at = start;
        while (at < end) {
            while (next < links.size() && links[next].end <= at)
                ++next;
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

QColor ANSIBodyRenderer::paletteColour(int index)
{
    return paletteTable()[std::size_t(index & 15)];
}

ANSIBodyRenderer::Rendered ANSIBodyRenderer::render(const QString& body)
{
    Rendered rendered;
    if (body.isEmpty())
        return rendered;
    if (body.contains(u'\x1b')) {
        const QByteArray utf8 = body.toUtf8();
        const ForumBody read
            = ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        QString all;
        rendered.runs = colouredRuns(read, all);
        rendered.hadANSI = !read.colours.empty();
        splitAtLinks(rendered.runs, allowedLinks(all));
    } else {
        QString text = body;
        if (text.contains(u'\r'))
            text.replace(u"\r\n"_s, u"\n"_s);
        rendered.isArt = ForumTextHelpers::looksLikeArt(text);
        if (!rendered.isArt)
            text = ForumTextHelpers::unwrapHardWrappedLines(text);
        const std::vector<LinkSpan> links = allowedLinks(text);
        rendered.runs.push_back(Run { std::move(text), std::nullopt, std::nullopt, false, {} });
        splitAtLinks(rendered.runs, links);
    }
    return rendered;
}

} // namespace tavren
