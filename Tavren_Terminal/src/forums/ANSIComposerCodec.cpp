/*
 * Converts the composer's one-colour runs to text with SGR sequences and back. Encoding writes a
 * sequence where the colour changes between runs; decoding lets ForumBodyReader separate text from
 * codes and replays the codes through ComposerState to colour each stretch. The check for lost
 * codes asks the same ComposerState::apply which codes it knows, so a code added there becomes
 * both decodable and no longer reported as lost.
 */
#include "forums/ANSIComposerCodec.h"

#include "forums/ForumBodyReader.h"

#include <array>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int brightOffset = 8;
constexpr int whiteIndex = 15;

// The foreground in force while decoding. Bold is tracked only because it changes the palette
// index; a run has no weight of its own.
struct ComposerState {
    int colour = 0;
    bool isDefault = true;
    bool bold = false;

    // Whether the code means something to the composer.
    bool apply(std::int64_t code)
    {
        if (code == 0) {
            *this = ComposerState {};
        } else if (code == 1) {
            bold = true;
        } else if (code == 21 || code == 22) {
            bold = false;
        } else if (code >= 30 && code <= 37) {
            colour = int(code - 30);
            isDefault = false;
        } else if (code == 39) {
            colour = 0;
            isDefault = true;
        } else if (code >= 90 && code <= 97) {
            // Bright codes land on 8 to 15: 93 gives 93 - 82 = 11.
            colour = int(code - 82);
            isDefault = false;
        } else {
            // An unknown code leaves the state untouched, so decode can ignore the result.
            return false;
        }
        return true;
    }

    // Folds bold into the colour: 1;33 gives 3 + 8 = 11, bold alone gives 15, and neither gives no
    // colour.
    std::optional<int> index() const
    {
        if (isDefault)
            return bold ? std::optional<int>(whiteIndex) : std::nullopt;
        return bold && colour < brightOffset ? colour + brightOffset : colour;
    }
};

// Joins text to the previous run when the colour is the same, so redundant codes in the input do
// not split runs.
void appendDecoded(std::vector<ANSIComposerCodec::Run>& runs, QString text, std::optional<int> colour)
{
    if (text.isEmpty())
        return;
    if (!runs.empty() && runs.back().colour == colour) {
        runs.back().text.append(text);
        return;
    }
    runs.push_back({ std::move(text), colour });
}

ForumBody readBody(const QString& ansi)
{
    const QByteArray utf8 = ansi.toUtf8();
    return ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace

QString ANSIComposerCodec::colourName(int index)
{
    static const std::array<QString, paletteSize> names { u"Black"_s, u"Red"_s, u"Green"_s, u"Brown"_s,
        u"Blue"_s, u"Magenta"_s, u"Cyan"_s, u"Light Gray"_s, u"Dark Gray"_s, u"Light Red"_s, u"Light Green"_s,
        u"Yellow"_s, u"Light Blue"_s, u"Light Magenta"_s, u"Light Cyan"_s, u"White"_s };
    return names[std::size_t(index & 15)];
}

// Expects 0 to 15 and, unlike colourName, does not mask: 16 would give 38, which starts an
// extended colour. The leading 0 clears the bold of an earlier bright colour, which would
// otherwise brighten a dark one.
QString ANSIComposerCodec::colourSequence(int index)
{
    if (index < brightOffset)
        return u"\x1b[0;3"_s + QString::number(index) + u'm';
    return u"\x1b[0;1;3"_s + QString::number(index - brightOffset) + u'm';
}

QString ANSIComposerCodec::endSequence()
{
    return u"\x1b[0m"_s;
}

QString ANSIComposerCodec::encode(const std::vector<Run>& runs)
{
    QString out;
    std::optional<int> current;
    for (const Run& run : runs) {
        // Skipped before current is touched, so a run without text writes no sequence.
        if (run.text.isEmpty())
            continue;
        if (!run.colour) {
            // Leaving a colour needs a reset, but plain text after plain text needs nothing. Plain
            // "a" followed by "b" in colour 1 gives a, ESC[0;31m, b, ESC[0m.
            if (current)
                out.append(endSequence());
        } else if (current != run.colour) {
            out.append(colourSequence(*run.colour));
        }
        current = run.colour;
        out.append(run.text);
    }
    // Keeps the last colour from running on into whatever follows the text.
    if (current)
        out.append(endSequence());
    return out;
}

std::vector<ANSIComposerCodec::Run> ANSIComposerCodec::decode(const QString& ansi)
{
    std::vector<Run> runs;
    if (ansi.isEmpty())
        return runs;
    const ForumBody body = readBody(ansi);
    ComposerState state;
    std::size_t from = 0;
    // Adds the characters from the last cut up to `to` in the current colour. It must run before
    // the codes of a change are applied, as that text still has the old colour.
    const auto flush = [&](std::size_t to) {
        if (to > from)
            appendDecoded(
                runs, QString::fromUcs4(body.text.data() + from, qsizetype(to - from)), state.index());
        from = to;
    };
    for (const ForumBody::ColourChange& change : body.colours) {
        flush(change.at);
        for (std::int64_t code : change.parameters)
            state.apply(code);
    }
    // The text after the last change, or all of it when there was none.
    flush(body.text.size());
    return runs;
}

bool ANSIComposerCodec::losesCodes(const QString& ansi)
{
    if (!ansi.contains(u'\x1b'))
        return false;
    const ForumBody body = readBody(ansi);
    for (const ForumBody::ColourChange& change : body.colours) {
        // The reader leaves such codes, extended colours among them, out of parameters, so the
        // loop below would not see them.
        if (change.droppedCodes)
            return true;
        for (std::int64_t code : change.parameters) {
            // Whether a code is known does not depend on earlier ones, so a fresh state will do.
            ComposerState probe;
            if (!probe.apply(code))
                return true;
        }
    }
    // Every ESC that began no colour change began something the composer cannot keep.
    return ansi.count(u'\x1b') != qsizetype(body.colours.size());
}

} // namespace tavren
