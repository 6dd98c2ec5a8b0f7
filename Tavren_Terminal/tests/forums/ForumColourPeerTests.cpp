// The forum colours against real peers: aha reads the same coloured bodies as the renderer, vterm-dump
// checks that the composer writes only well-formed SGR, and tmux shows the composer's text as a terminal
// caller sees it.

#include "forums/ANSIBodyRenderer.h"
#include "forums/ANSIComposerCodec.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// The result is empty when the program is not on the search path, and the tests skip on that.
QString peerProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs the program to its end and returns its standard output. A program that cannot be started
// gives an empty result, the same as one that prints nothing.
QByteArray runPeer(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // A filter such as aha reads until its input ends. Without this it would keep waiting, and the
    // wait below has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// One character as both readers see it, before bold brightens anything: the base colour (0 to 7) of the
// foreground (7 when none is chosen) and of the background (-1 for none), and bold.
struct SeenCharacter {
    QChar character;
    int foreground = 7;
    int background = -1;
    bool bold = false;
    bool operator==(const SeenCharacter&) const = default;
};

// Turns a position into text such as "a fg 1 bg -1 bold", so a failed comparison is readable. A
// position past the end reads "end", which makes a missing or surplus character show up as a
// difference.
std::string describeSeen(const std::vector<SeenCharacter>& seen, std::size_t at)
{
    if (at >= seen.size())
        return "end";
    const SeenCharacter& c = seen[at];
    return QString(c.character).toStdString() + " fg " + std::to_string(c.foreground) + " bg "
        + std::to_string(c.background) + (c.bold ? " bold" : "");
}

// The position in the list is the base colour, so "olive" gives 3. Both "dimgray" and "black" give
// 0, and a name outside the list gives -1.
int ahaColour(const QString& name)
{
    static const QStringList names { u"dimgray"_s, u"red"_s, u"green"_s, u"olive"_s, u"blue"_s, u"purple"_s,
        u"teal"_s, u"gray"_s };
    // aha draws a black foreground dim grey, so that it shows on its white page.
    return name == u"black"_s ? 0 : int(names.indexOf(name));
}

// Takes aha's output apart with expressions instead of an HTML parser. That is enough because the
// bodies hold nothing but lowercase letters and colour sequences, so no entities or nested markup
// need reading.
std::vector<SeenCharacter> seenByAha(const QByteArray& html)
{
    std::vector<SeenCharacter> seen;
    static const QRegularExpression piece(u"<span style=\"([^\"]*)\">([^<]*)</span>|([^<]+)"_s);
    // The anchor at the start or after a semicolon keeps this from matching the tail of
    // "background-color:".
    static const QRegularExpression colour(u"(?:^|;)color:([a-z]+)"_s);
    static const QRegularExpression background(u"background-color:([a-z]+)"_s);
    for (const QRegularExpressionMatch& match : piece.globalMatch(QString::fromUtf8(html))) {
        // A new style for each piece, so text outside a span keeps the defaults: foreground 7, no
        // background, not bold.
        SeenCharacter style;
        const QString css = match.captured(1);
        if (const QRegularExpressionMatch c = colour.match(css); c.hasMatch())
            style.foreground = ahaColour(c.captured(1));
        if (const QRegularExpressionMatch b = background.match(css); b.hasMatch())
            style.background = ahaColour(b.captured(1));
        style.bold = css.contains(u"font-weight:bold"_s);
        // Group 2 is the text inside a span and group 3 is bare text. One of them is empty for a
        // given match, so joining them yields whichever was found.
        for (QChar c : match.captured(2) + match.captured(3)) {
            style.character = c;
            seen.push_back(style);
        }
    }
    return seen;
}

// Brings the renderer's runs into the form seenByAha gives, one entry per character, so that the
// two readers may split their runs differently and still compare equal.
std::vector<SeenCharacter> seenByRenderer(const ANSIBodyRenderer::Rendered& rendered)
{
    std::vector<SeenCharacter> seen;
    // The renderer hands out colours, not indexes, so the index is found by searching the palette.
    // A colour that is not in it gives -1.
    const auto paletteIndex = [](const std::optional<QColor>& colour) {
        for (int i = 0; i < 16; ++i)
            if (colour == ANSIBodyRenderer::paletteColour(i))
                return i;
        return -1;
    };
    for (const ANSIBodyRenderer::Run& run : rendered.runs) {
        SeenCharacter style;
        // The remainder takes the brightness away: index 9 becomes 1, plain red. An unknown colour
        // stays visible as a mismatch, since -1 % 8 is still -1.
        style.foreground = paletteIndex(run.foreground) % 8;
        style.background = run.background ? paletteIndex(run.background) % 8 : -1;
        style.bold = run.bold;
        for (QChar c : run.text) {
            style.character = c;
            seen.push_back(style);
        }
    }
    return seen;
}

// Letters and SGR sequences of one to three codes that both readers know.
QByteArray generatedColourBody(QRandomGenerator& random, int tokens)
{
    // Five single codes plus four ranges of eight make 37 codes: reset, bold on and off, both
    // defaults, and normal and bright foregrounds and backgrounds.
    static const std::vector<int> codes = [] {
        std::vector<int> all { 0, 1, 22, 39, 49 };
        for (int i = 0; i < 8; ++i)
            for (int base : { 30, 40, 90, 100 })
                all.push_back(base + i);
        return all;
    }();
    QByteArray body;
    for (int t = 0; t < tokens; ++t) {
        // Two tokens in three are letters on average, so most sequences get a character that shows
        // their effect, while some still follow one another directly.
        if (random.bounded(3) != 0) {
            body += char('a' + random.bounded(26));
            continue;
        }
        body += "\x1b[";
        const int count = 1 + int(random.bounded(3));
        for (int c = 0; c < count; ++c) {
            if (c > 0)
                body += ';';
            body += QByteArray::number(codes[std::size_t(random.bounded(int(codes.size())))]);
        }
        body += 'm';
    }
    return body;
}

// Feeds the same random bodies to aha and to the renderer and compares them character by
// character. The first difference ends the test, because later characters would mostly repeat it.
TEST(ForumColourPeers, TheRendererSeesTheColoursAhaSees)
{
    const QString aha = peerProgram(u"aha"_s);
    if (aha.isEmpty())
        GTEST_SKIP() << "aha is not installed";
    QRandomGenerator random(108);
    for (int round = 0; round < 20; ++round) {
        const QByteArray body = generatedColourBody(random, 400);
        const std::vector<SeenCharacter> expected = seenByAha(runPeer(aha, { u"--no-header"_s }, body));
        const std::vector<SeenCharacter> actual
            = seenByRenderer(ANSIBodyRenderer::render(QString::fromUtf8(body)));
        // An aha run that failed gives no output; this reports that as such before colours are
        // compared.
        ASSERT_FALSE(expected.empty());
        // Going to the longer length makes characters that one reader dropped or added count as
        // well.
        const std::size_t length = std::max(expected.size(), actual.size());
        for (std::size_t at = 0; at < length; ++at) {
            ASSERT_EQ(describeSeen(actual, at), describeSeen(expected, at))
                << "character " << at << " of " << body.toStdString();
        }
    }
}

// Gives runs of one to six lowercase letters, about one in eight ending in a line feed. Neighbours
// may share a colour and are not joined, so callers must compare text or single characters, not
// the runs themselves.
std::vector<ANSIComposerCodec::Run> generatedComposerRuns(QRandomGenerator& random, int count)
{
    std::vector<ANSIComposerCodec::Run> runs;
    for (int r = 0; r < count; ++r) {
        QString text;
        const int length = 1 + int(random.bounded(6));
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + random.bounded(26));
        if (random.bounded(8) == 0)
            text += u'\n';
        const int colour = int(random.bounded(17)) - 1;
        runs.push_back({ text, colour < 0 ? std::nullopt : std::optional<int>(colour) });
    }
    return runs;
}

// vterm-dump prints each control or sequence in braces between the plain text. The test checks the
// braces against the allowed form and puts the rest back together, which must equal the text of
// the runs.
TEST(ForumColourPeers, TheComposerWritesOnlyWellFormedSgr)
{
    const QString dump = peerProgram(u"vterm-dump"_s);
    if (dump.isEmpty())
        GTEST_SKIP() << "vterm-dump is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QRandomGenerator random(110);
    static const QRegularExpression item(u"\\{([^}]*)\\}"_s);
    // Matches "SGR 0", "SGR 0,34" and "SGR 0,1,33". "SGR 31" fails, because a sequence has to
    // begin with the reset.
    static const QRegularExpression wellFormed(u"^SGR 0(,1)?(,3[0-7])?$"_s);
    for (int round = 0; round < 20; ++round) {
        const std::vector<ANSIComposerCodec::Run> runs = generatedComposerRuns(random, 30);
        const QString ansi = ANSIComposerCodec::encode(runs);
        const QString path = folder.filePath(u"post.txt"_s);
        QFile file(path);
        // The rounds share one path, so without truncation a shorter post would keep the tail of
        // the one before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ansi.toUtf8());
        // Closing writes out buffered data before vterm-dump opens the file.
        file.close();
        const QString parsed = QString::fromUtf8(runPeer(dump, { path }));
        QString text;
        // End of the last braced item; what lies between it and the next item is printed text.
        qsizetype from = 0;
        // vterm-dump follows each {LF} with a line break of its own.
        const auto printed
            = [&parsed](qsizetype at, qsizetype count) { return parsed.sliced(at, count).remove(u'\n'); };
        for (const QRegularExpressionMatch& match : item.globalMatch(parsed)) {
            text += printed(from, match.capturedStart() - from);
            from = match.capturedEnd();
            const QString sequence = match.captured(1);
            if (sequence == u"LF"_s) {
                text += u'\n';
                continue;
            }
            EXPECT_TRUE(wellFormed.match(sequence).hasMatch()) << sequence.toStdString();
        }
        text += printed(from, parsed.size() - from);
        QString plain;
        for (const ANSIComposerCodec::Run& run : runs)
            plain += run.text;
        EXPECT_EQ(text.trimmed(), plain.trimmed());
    }
}

// Shows an encoded post in a detached tmux session, captures the pane with its colours and decodes
// the capture. The colours must match for each visible character.
TEST(ForumColourPeers, ATerminalCallerSeesTheComposersColours)
{
    const QString tmux = peerProgram(u"tmux"_s);
    if (tmux.isEmpty())
        GTEST_SKIP() << "tmux is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.filePath(u"tmux.sock"_s);
    // A socket in the temporary folder and an empty configuration keep this server apart from one
    // the user runs and from the user's settings.
    const QStringList server { u"-S"_s, socket, u"-f"_s, u"/dev/null"_s };

    // One line per colour, so that the pane's own wrapping plays no part.
    std::vector<ANSIComposerCodec::Run> runs { { u"plain "_s, {} } };
    // Inner spaces go, so "Light Gray" becomes "LightGray"; the space added behind separates it
    // from the next name.
    for (int i = 0; i < 16; ++i)
        runs.push_back({ ANSIComposerCodec::colourName(i).remove(u' ') + u' ', i });
    runs.push_back({ u"\nsecond line"_s, 2 });
    runs.push_back({ u" end"_s, {} });
    const QString path = folder.filePath(u"post.txt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ANSIComposerCodec::encode(runs).toUtf8());
    file.close();

    // Without -onlcr the pane's terminal driver would put a carriage return before each line feed,
    // and tmux would not get the composer's bytes as written. The signal is sent after cat has
    // finished, and the sleep keeps the pane open until it has been captured.
    const QString shown
        = u"stty -onlcr; cat '%1'; '%2' -S '%3' wait-for -S shown; exec sleep 600"_s.arg(path, tmux, socket);
    // The session is detached, so the call returns without a terminal, and 300 columns hold the
    // sixteen names on one line.
    runPeer(
        tmux, server + QStringList { u"new-session"_s, u"-d"_s, u"-x"_s, u"300"_s, u"-y"_s, u"10"_s, shown });
    // Blocks until the pane sends its signal; capturing earlier could catch a half-written post.
    runPeer(tmux, server + QStringList { u"wait-for"_s, u"shown"_s });
    // -p prints the pane to standard output and -e keeps the colour sequences, without which there
    // would be nothing to decode.
    const QByteArray captured = runPeer(tmux, server + QStringList { u"capture-pane"_s, u"-p"_s, u"-e"_s });
    // Ends the server and the sleeping pane before the folder that holds the socket is removed.
    runPeer(tmux, server + QStringList { u"kill-server"_s });

    // tmux writes its own sequences; read back, they give the same colours for the same characters.
    std::vector<ANSIComposerCodec::Run> seen
        = ANSIComposerCodec::decode(QString::fromUtf8(captured).trimmed());
    // The expected side passes through the codec too, so what is left to differ is what tmux did
    // to the post.
    std::vector<ANSIComposerCodec::Run> expected = ANSIComposerCodec::decode(ANSIComposerCodec::encode(runs));
    // Flattens runs into pairs of character and colour, -1 for the default, so it does not matter
    // where either side splits its runs.
    const auto characters = [](const std::vector<ANSIComposerCodec::Run>& decoded) {
        std::vector<std::pair<QChar, int>> out;
        for (const ANSIComposerCodec::Run& run : decoded)
            for (QChar c : run.text)
                if (c != u' ' && c != u'\n') // spaces carry no visible colour, and tmux may rewrite them
                    out.emplace_back(c, run.colour.value_or(-1));
        return out;
    };
    EXPECT_EQ(characters(seen), characters(expected)) << captured.toStdString();
}

} // namespace
} // namespace tavren
