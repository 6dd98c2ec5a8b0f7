/*
 * Checks the texts shown around the terminal window and in its transfer list, together with the
 * folder an upload chooser starts in. No window is built: plain values, or a FileTransfer made by
 * record(), go into a function and the returned text is compared, where std::nullopt means that
 * there is nothing to show. The cases do not depend on each other. Only the upload folder test
 * touches the disk, with a Defaults file in a temporary directory.
 */
#include "platform/Defaults.h"
#include "terminal/TerminalWindowText.h"
#include "terminal/UploadFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using Text = TerminalWindowText;

// Fixes which fact wins when several are set: the club beats a game launch, a game launch is
// joined to the board's name, and a favorite's name replaces both the host and port and the
// shell's path.
TEST(TerminalWindowTitle, FollowsTheKindOfSession)
{
    struct Case {
        Text::TitleFacts facts;
        const char* expected;
    };
    const auto board = [](std::optional<QString> name) {
        Text::TitleFacts facts;
        facts.favoriteName = std::move(name);
        facts.host = QStringLiteral("10.0.0.5");
        facts.port = 2323;
        return facts;
    };
    // Only the part before the slash names the game: "chess/12" gives "Chess", and the 12 is
    // dropped.
    Text::TitleFacts game = board(QStringLiteral("Night Owl"));
    game.gameLaunch = QStringLiteral("chess/12");
    Text::TitleFacts slashOnly = game;
    // Nothing stands before this slash, so the title falls back to the board's name alone, without
    // a dangling dash.
    slashOnly.gameLaunch = QStringLiteral("/");
    Text::TitleFacts twoWords = game;
    // Each word gets one capital and the rest goes to lower case, so "sPACE trader" becomes "Space
    // Trader".
    twoWords.gameLaunch = QStringLiteral("sPACE trader/NEW");
    Text::TitleFacts club = board(QStringLiteral("Night Owl"));
    club.isClubOnly = true;
    // The launch is set on purpose, to show that it is ignored for the club.
    club.gameLaunch = QStringLiteral("chess/1");
    Text::TitleFacts shell;
    shell.isLocalShell = true;
    // Only the last part of the path reaches the title; the shell above has no path and still gets
    // a name.
    Text::TitleFacts bash = shell;
    bash.shellPath = QStringLiteral("/usr/bin/bash");
    Text::TitleFacts namedShell = bash;
    namedShell.favoriteName = QStringLiteral("Work");

    const Case cases[] = {
        { game, "Chess — Night Owl" },
        { slashOnly, "Night Owl" },
        { twoWords, "Space Trader — Night Owl" },
        { board(std::nullopt), "10.0.0.5:2323" },
        { club, "The Pellary Club — Night Owl" },
        { shell, "Local Shell — zsh" },
        { bash, "Local Shell — bash" },
        { namedShell, "Work" },
    };
    for (const Case& each : cases)
        EXPECT_EQ(Text::windowTitle(each.facts), QString::fromUtf8(each.expected));
}

TEST(TerminalWindowText, SubtitleStatusAndOverlays)
{
    // Columns come before rows. The sign between them is a multiplication sign outside ASCII,
    // hence fromUtf8.
    EXPECT_EQ(Text::subtitle(80, 24, Text::statusText(true, false, true)),
        QString::fromUtf8("80×24 — Connected (TLS)"));
    // With both flags set SSH is named and TLS is not; without a connection neither flag matters.
    EXPECT_EQ(Text::statusText(true, true, true), "Connected (SSH)");
    EXPECT_EQ(Text::statusText(true, false, false), "Connected");
    EXPECT_EQ(Text::statusText(false, true, true), "Disconnected");

    using Kind = ZmodemTriggerDetector::Kind;
    // A detected ZMODEM kind decides the title. Without one, the second argument alone chooses
    // between the plain upload title and no overlay.
    EXPECT_EQ(Text::transferOverlayTitle(Kind::upload, true), "ZMODEM Upload in Progress");
    EXPECT_EQ(Text::transferOverlayTitle(Kind::download, false), "ZMODEM Transfer in Progress");
    EXPECT_EQ(Text::transferOverlayTitle(std::nullopt, true), "File Upload in Progress");
    EXPECT_EQ(Text::transferOverlayTitle(std::nullopt, false), std::nullopt);
    EXPECT_EQ(Text::reconnectAttemptText(2, 5), "Attempt 2 of 5");
}

TEST(TerminalWindowText, MailHelpAndSymbols)
{
    EXPECT_EQ(Text::mailHelp(0), "Mail");
    EXPECT_EQ(Text::mailSymbol(0), "envelope");
    EXPECT_EQ(Text::mailHelp(1), "You have 1 unread email");
    EXPECT_EQ(Text::mailHelp(2), "You have 2 unread emails");
    EXPECT_EQ(Text::mailSymbol(2), "envelope.badge.fill");
    // A negative count reads like zero, so no nonsense such as "-1 unread emails" can appear.
    EXPECT_EQ(Text::mailHelp(-1), "Mail");
}

TEST(TerminalWindowText, ExitBannerNamesThisWindowsShortcuts)
{
    EXPECT_EQ(Text::exitBannerMessage(0, std::nullopt),
        "Process exited with status 0. Press Ctrl+Shift+R to restart, Ctrl+Shift+W to close.");
    // A signal takes precedence over the status: the 0 passed here does not show up in the text.
    EXPECT_EQ(Text::exitBannerMessage(0, 9),
        "Process terminated by signal 9. Press Ctrl+Shift+R to restart, Ctrl+Shift+W to close.");
    // The first 30 characters end exactly at the full stop after -3, so the shortcut hint is left
    // out of this comparison.
    EXPECT_EQ(Text::exitBannerMessage(-3, std::nullopt).left(30), "Process exited with status -3.");
}

TEST(TerminalWindowText, FontStepsStayBetween8And24)
{
    EXPECT_EQ(Text::smallerFontSize(8), 8);
    // A full step down would give 7.5, below the smallest size, so the result stops at 8.
    EXPECT_EQ(Text::smallerFontSize(8.5), 8);
    EXPECT_EQ(Text::largerFontSize(24), 24);
    EXPECT_EQ(Text::largerFontSize(12), 13);
    // NaN compares false with every number, so an ordinary clamp would let it through; it has to
    // end at the lower bound.
    EXPECT_EQ(Text::largerFontSize(std::nan("")), 8);
    // A size far out of range lands on the nearest bound, even when stepping down.
    EXPECT_EQ(Text::smallerFontSize(100), 24);
    // The label cuts the fraction off instead of rounding: 13.75 would round to 14.
    EXPECT_EQ(Text::fontSizeLabel(13.75), "13 pt");
    EXPECT_TRUE(Text::isPresetSelected(12, 12));
    // A preset counts as selected when the size is less than half a point away: 0.4 passes, 0.5
    // does not.
    EXPECT_TRUE(Text::isPresetSelected(12, 12.4));
    EXPECT_FALSE(Text::isPresetSelected(12, 12.5));
    EXPECT_FALSE(Text::isPresetSelected(14, 12));
}

namespace {

// The defaults describe a transfer without ZMODEM that has moved nothing and has no rate. A total
// of std::nullopt means that the size is unknown, which is not the same as 0.
FileTransfer record(FileTransfer::TransferState state, std::optional<qint64> total, qint64 done = 0,
    bool zmodem = false, qint64 cps = 0)
{
    FileTransfer transfer;
    transfer.id = QUuid::createUuid();
    transfer.filename = QStringLiteral("file.zip");
    transfer.state = state;
    transfer.totalBytes = total;
    transfer.bytesTransferred = done;
    transfer.isZmodem = zmodem;
    transfer.cps = cps;
    return transfer;
}

} // namespace

TEST(TransferRow, ShowsWhatIsKnown)
{
    using State = FileTransfer::TransferState;
    // With no total there is nothing to divide by, so progress stays 0 although 500 bytes have
    // arrived.
    const FileTransfer unknown = record(State::active, std::nullopt, 500);
    EXPECT_TRUE(TransferRowText::showsProgress(unknown));
    EXPECT_EQ(TransferRowText::progress(unknown), 0);
    EXPECT_EQ(TransferRowText::sizeText(unknown), std::nullopt);

    // A rate of 0 hides both the rate and the time left, while size and progress need only the
    // byte counts: 1024 / 4096 = 0.25.
    const FileTransfer stalled = record(State::active, 4096, 1024, true, 0);
    EXPECT_EQ(TransferRowText::rateText(stalled), std::nullopt);
    EXPECT_EQ(TransferRowText::timeLeftText(stalled), std::nullopt);
    EXPECT_EQ(TransferRowText::sizeText(stalled), "1 KB / 4 KB");
    EXPECT_DOUBLE_EQ(TransferRowText::progress(stalled), 0.25);

    const FileTransfer running = record(State::active, 4096, 1024, true, 1024);
    EXPECT_EQ(TransferRowText::rateText(running), "1 KB/s");
    // 4096 - 1024 = 3072 bytes remain, which takes 3 seconds at 1024 bytes per second.
    EXPECT_EQ(TransferRowText::timeLeftText(running), "3s left");
    EXPECT_EQ(TransferRowText::timeLeftText(record(State::active, 4096, 4096, true, 1024)), std::nullopt);
    // The rate is shown for ZMODEM records only; here cps is set but isZmodem is false.
    EXPECT_EQ(TransferRowText::rateText(record(State::active, 4096, 0, false, 1024)), std::nullopt);

    // A known total of 0 is an empty file and gets a text. Completion alone does not offer the
    // folder; a saved file is needed too.
    FileTransfer finished = record(State::completed, 0);
    EXPECT_EQ(TransferRowText::sizeText(finished), "0 B");
    EXPECT_FALSE(TransferRowText::offersReveal(finished));
    finished.savedURL = QUrl::fromLocalFile(QStringLiteral("/tmp/file.zip"));
    EXPECT_TRUE(TransferRowText::offersReveal(finished));
    FileTransfer failed = record(State::failed, 10);
    EXPECT_EQ(TransferRowText::failureText(failed), std::nullopt);
    failed.failureReason = QStringLiteral("The board closed the connection.");
    EXPECT_EQ(TransferRowText::failureText(failed), "The board closed the connection.");
    EXPECT_EQ(TransferRowText::stateColorName(State::failed), "red");
}

// A download saved under another name than the board gave shows the saved one; an upload or a transfer still
// running shows the board's.
TEST(TransferRow, ShowsTheNameTheFileWasSavedUnder)
{
    using State = FileTransfer::TransferState;
    FileTransfer saved = record(State::completed, 10);
    saved.filename = QStringLiteral("testfile.bin");
    EXPECT_EQ(TransferRowText::name(saved), "testfile.bin");
    saved.savedURL = QUrl::fromLocalFile(QStringLiteral("/home/user/Downloads/testfile (1).bin"));
    EXPECT_EQ(TransferRowText::name(saved), "testfile (1).bin");
    // This URL is not a local file and so names nothing on disk; its last part must not replace
    // the board's name.
    saved.savedURL = QUrl(QStringLiteral("zmodem://transfer"));
    EXPECT_EQ(TransferRowText::name(saved), "testfile.bin");
}

TEST(UploadChooser, StartsInTheLastUploadFolderWhileItExistsElseHome)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("user.conf"));
    // Null settings are accepted and mean home, as do settings in which nothing has been
    // remembered yet.
    EXPECT_EQ(UploadFolder::startFolder(nullptr), QDir::homePath());
    EXPECT_EQ(UploadFolder::startFolder(&defaults), QDir::homePath());
    ASSERT_TRUE(QDir(dir.path()).mkdir("uploads"));
    // The path of the chosen file goes in and its folder comes out. The file itself is never
    // created here, so only the folder has to exist.
    UploadFolder::remember(&defaults, dir.filePath("uploads/art.ans"));
    EXPECT_EQ(UploadFolder::startFolder(&defaults), dir.filePath("uploads"));
    ASSERT_TRUE(QDir(dir.filePath("uploads")).removeRecursively());
    EXPECT_EQ(UploadFolder::startFolder(&defaults), QDir::homePath()) << "a folder that is gone";
}
