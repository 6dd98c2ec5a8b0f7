/*
 * Turns facts about a terminal window and its file transfers into the texts, symbol names, colour
 * names and numbers to show for them. Only `titleFacts` reads a live session; `windowTitle` works
 * from that snapshot, so a later change of the session reaches the title only when both run again.
 * The other functions compute their result from their arguments and keep no state. Where a result
 * is optional, an empty one means there is nothing to show.
 */
#include "terminal/TerminalWindowText.h"

#include "transfers/DownloadFolder.h"

#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "terminal/TerminalSession.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

TerminalWindowText::TitleFacts TerminalWindowText::titleFacts(TerminalSession& session)
{
    TitleFacts facts;
    facts.isLocalShell = session.localShellClient() != nullptr;
    if (session.favorite()) {
        facts.favoriteName = session.favorite()->name;
        facts.shellPath = session.favorite()->shellPath;
    }
    // Without a favourite, the shell that really runs names the window.
    if (!facts.favoriteName && session.localShellClient()
        && !session.localShellClient()->shellPath().isEmpty())
        facts.shellPath = session.localShellClient()->shellPath();
    // Filled in for a local shell too, where `windowTitle` returns before it looks at them.
    facts.host = session.host();
    facts.port = session.port();
    facts.isClubOnly = session.telnetClient().isClubOnly;
    facts.gameLaunch = session.telnetClient().gameLaunch;
    return facts;
}

// Lowers the whole text first, then raises the first character of each run of letters and digits:
// "STAR-trader 2" becomes "Star-Trader 2". A leading digit uses up the word start, so "3D" becomes
// "3d".
QString TerminalWindowText::capitalized(const QString& text)
{
    QString result = text.toLower();
    bool atWordStart = true;
    for (QChar& c : result) {
        if (c.isLetterOrNumber()) {
            if (atWordStart)
                c = c.toUpper();
            atWordStart = false;
        } else {
            atWordStart = true;
        }
    }
    return result;
}

// The order of the checks decides the title: a local shell ignores the board facts, and a
// club-only board hides the game even when one is set. A board without a favourite is named by
// host and port.
QString TerminalWindowText::windowTitle(const TitleFacts& facts)
{
    if (facts.isLocalShell) {
        if (facts.favoriteName)
            return *facts.favoriteName;
        // "/bin/bash" gives "bash"; a missing path, or one that ends in a slash, gives an empty
        // name and so the "zsh" default.
        const QString name = facts.shellPath ? QFileInfo(*facts.shellPath).fileName() : QString();
        return u"Local Shell — "_s + (name.isEmpty() ? u"zsh"_s : name);
    }
    const QString boardName
        = facts.favoriteName ? *facts.favoriteName : facts.host + u':' + QString::number(facts.port);
    if (facts.isClubOnly)
        return u"The Pellary Club — "_s + boardName;
    if (facts.gameLaunch) {
        // Only the first non-empty part names the game: "/chess/2" gives "Chess". A text of
        // slashes alone leaves no parts and falls through to the plain board name.
        const QStringList parts = facts.gameLaunch->split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            return capitalized(parts.first()) + u" — "_s + boardName;
    }
    return boardName;
}

// SSH is tested before TLS, so an SSH session reads "(SSH)" whatever `usesTLS` says.
QString TerminalWindowText::statusText(bool isConnected, bool hasSSHClient, bool usesTLS)
{
    if (!isConnected)
        return u"Disconnected"_s;
    if (hasSSHClient)
        return u"Connected (SSH)"_s;
    return usesTLS ? u"Connected (TLS)"_s : u"Connected"_s;
}

QString TerminalWindowText::subtitle(int columns, int rows, const QString& status)
{
    return QString::number(columns) + u'×' + QString::number(rows) + u" — "_s + status;
}

// A ZMODEM transfer takes precedence over another upload running at the same time.
std::optional<QString> TerminalWindowText::transferOverlayTitle(
    std::optional<ZmodemTriggerDetector::Kind> zmodemKind, bool isUploadInProgress)
{
    if (zmodemKind)
        return *zmodemKind == ZmodemTriggerDetector::Kind::upload ? u"ZMODEM Upload in Progress"_s
                                                                  : u"ZMODEM Transfer in Progress"_s;
    if (isUploadInProgress)
        return u"File Upload in Progress"_s;
    return std::nullopt;
}

QString TerminalWindowText::reconnectAttemptText(int attempt, int maxAttempts)
{
    return u"Attempt "_s + QString::number(attempt) + u" of "_s + QString::number(maxAttempts);
}

// Zero and negative counts give the plain label; 1 gives "1 unread email", 2 gives "2 unread
// emails".
QString TerminalWindowText::mailHelp(int unreadCount)
{
    if (unreadCount < 1)
        return u"Mail"_s;
    return u"You have "_s + QString::number(unreadCount) + u" unread email"_s
        + (unreadCount == 1 ? u""_s : u"s"_s);
}

QString TerminalWindowText::mailSymbol(int unreadCount)
{
    return unreadCount < 1 ? u"envelope"_s : u"envelope.badge.fill"_s;
}

QString TerminalWindowText::chatSymbol(bool isInChatMode)
{
    return isInChatMode ? u"bubble.left.and.bubble.right.fill"_s : u"bubble.left.and.bubble.right"_s;
}

QString TerminalWindowText::transfersSymbol(bool hasActiveTransfers)
{
    return hasActiveTransfers ? u"arrow.up.arrow.down.circle.fill"_s : u"arrow.up.arrow.down.circle"_s;
}

// When a signal is given, the status is left out of the message.
QString TerminalWindowText::exitBannerMessage(int status, std::optional<int> signal)
{
    const QString start = signal ? u"Process terminated by signal "_s + QString::number(*signal)
                                 : u"Process exited with status "_s + QString::number(status);
    return start + u". Press Ctrl+Shift+R to restart, Ctrl+Shift+W to close."_s;
}

QList<double> TerminalWindowText::fontPresets()
{
    return { 9, 10, 12, 14, 16, 18 };
}

// The limit is strict and the presets lie at least 1 apart, so no size selects two: 12.4 selects
// 12, while 9.5 and 11 select none.
bool TerminalWindowText::isPresetSelected(double preset, double size)
{
    return std::abs(size - preset) < 0.5;
}

double TerminalWindowText::smallerFontSize(double size)
{
    // A stored size that is no number comes back to the smallest.
    if (!std::isfinite(size))
        return minimumFontSize;
    // The clamp also brings a size from outside the range back to its nearest limit.
    return std::clamp(size - 1, minimumFontSize, maximumFontSize);
}

double TerminalWindowText::largerFontSize(double size)
{
    // Infinity lands here as well and gives the smallest size, not the largest.
    if (!std::isfinite(size))
        return minimumFontSize;
    return std::clamp(size + 1, minimumFontSize, maximumFontSize);
}

// Drops the fraction, so 12.7 reads "12 pt". The check for a finite size must come first, because
// converting NaN or infinity to an integer is undefined.
QString TerminalWindowText::fontSizeLabel(double size)
{
    if (!std::isfinite(size))
        return u"– pt"_s;
    return QString::number(qint64(std::trunc(size))) + u" pt"_s;
}

// Prefers the name of the file on disk. The transfer's own name is used while there is no saved
// URL, when it isn't a local file, or when its path has no file name.
QString TransferRowText::name(const FileTransfer& transfer)
{
    if (transfer.savedURL && transfer.savedURL->isLocalFile()) {
        const QString saved = QFileInfo(transfer.savedURL->toLocalFile()).fileName();
        if (!saved.isEmpty())
            return DownloadFolder::shownName(saved);
    }
    return transfer.filename;
}

QString TransferRowText::directionSymbol(FileTransfer::Direction direction)
{
    return direction == FileTransfer::Direction::download ? u"arrow.down.circle.fill"_s
                                                          : u"arrow.up.circle.fill"_s;
}

QString TransferRowText::stateColorName(FileTransfer::TransferState state)
{
    switch (state) {
    case FileTransfer::TransferState::pending:
        return u"secondary"_s;
    case FileTransfer::TransferState::active:
        return u"blue"_s;
    case FileTransfer::TransferState::completed:
        return u"green"_s;
    case FileTransfer::TransferState::failed:
        return u"red"_s;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new state is not handled.
    return u"secondary"_s;
}

bool TransferRowText::showsProgress(const FileTransfer& transfer)
{
    return transfer.state == FileTransfer::TransferState::active;
}

// 512 of 2048 bytes gives 0.25. An unknown or zero total gives 0 and avoids a division by zero,
// and more bytes than announced stay at 1.
double TransferRowText::progress(const FileTransfer& transfer)
{
    if (!transfer.totalBytes || *transfer.totalBytes < 1)
        return 0;
    return std::clamp(double(transfer.bytesTransferred) / double(*transfer.totalBytes), 0.0, 1.0);
}

// A rate below 1 counts as not yet known, so the row shows none instead of a zero.
std::optional<QString> TransferRowText::rateText(const FileTransfer& transfer)
{
    if (transfer.state != FileTransfer::TransferState::active || !transfer.isZmodem || transfer.cps < 1)
        return std::nullopt;
    return FileTransfer::sizeText(transfer.cps) + u"/s"_s;
}

std::optional<QString> TransferRowText::timeLeftText(const FileTransfer& transfer)
{
    if (transfer.state != FileTransfer::TransferState::active || !transfer.isZmodem)
        return std::nullopt;
    return transfer.timeRemainingText();
}

// An active transfer shows both the bytes moved and the total; in other states, or with a total of
// zero, the total stands alone.
std::optional<QString> TransferRowText::sizeText(const FileTransfer& transfer)
{
    if (!transfer.totalBytes)
        return std::nullopt;
    if (transfer.state == FileTransfer::TransferState::active && *transfer.totalBytes > 0)
        return FileTransfer::sizeText(transfer.bytesTransferred) + u" / "_s
            + FileTransfer::sizeText(*transfer.totalBytes);
    return FileTransfer::sizeText(*transfer.totalBytes);
}

// Completion alone is not enough: without a saved URL there is no file to reveal.
bool TransferRowText::offersReveal(const FileTransfer& transfer)
{
    return transfer.state == FileTransfer::TransferState::completed && transfer.savedURL.has_value();
}

// A reason still stored on a transfer in another state is not shown.
std::optional<QString> TransferRowText::failureText(const FileTransfer& transfer)
{
    if (transfer.state != FileTransfer::TransferState::failed)
        return std::nullopt;
    return transfer.failureReason;
}

} // namespace tavren
