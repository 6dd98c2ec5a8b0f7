#pragma once

#include "transfers/FileTransfer.h"

#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavren {

class TerminalSession;

// What the terminal window and its panels show, as plain functions of the session's state, so that the
// widgets only place them.
struct TerminalWindowText {
    // The facts the title is made of.
    struct TitleFacts {
        bool isLocalShell = false;
        std::optional<QString> favoriteName;
        std::optional<QString> shellPath;
        QString host;
        int port = 0;
        bool isClubOnly = false;
        std::optional<QString> gameLaunch;
    };

    static TitleFacts titleFacts(TerminalSession& session);
    static QString windowTitle(const TitleFacts& facts);
    // "Connected (SSH)", "Connected (TLS)", "Connected" or "Disconnected".
    static QString statusText(bool isConnected, bool hasSSHClient, bool usesTLS);
    // "80×24 — Connected (TLS)".
    static QString subtitle(int columns, int rows, const QString& status);
    // Each word's first letter upper case, the rest lower case.
    static QString capitalized(const QString& text);

    // The overlay that blocks the terminal while a transfer runs; none when nothing blocks it.
    static std::optional<QString> transferOverlayTitle(
        std::optional<ZmodemTriggerDetector::Kind> zmodemKind, bool isUploadInProgress);
    static QString reconnectAttemptText(int attempt, int maxAttempts);

    static QString mailHelp(int unreadCount);
    static QString mailSymbol(int unreadCount);
    static QString chatSymbol(bool isInChatMode);
    static QString transfersSymbol(bool hasActiveTransfers);

    // The session-ended bar's sentence after a Telnet board hung up.
    static constexpr const char* boardHungUpText = "The board ended the connection.";

    // The banner of a local shell whose process ended, with this window's shortcuts.
    static QString exitBannerMessage(int status, std::optional<int> signal);

    // The font panel: presets, the two steps (8…24) and the size as the panel shows it.
    static constexpr double minimumFontSize = 8;
    static constexpr double maximumFontSize = 24;
    static QList<double> fontPresets();
    static bool isPresetSelected(double preset, double size);
    static double smallerFontSize(double size);
    static double largerFontSize(double size);
    static QString fontSizeLabel(double size);
};

// One row of the transfer list.
struct TransferRowText {
    // A download saved under another name than the board announced ("report (1).pdf") shows the name it
    // was saved under; every other record its own name.
    static QString name(const FileTransfer& transfer);
    static QString directionSymbol(FileTransfer::Direction direction);
    // "secondary", "blue", "green" or "red".
    static QString stateColorName(FileTransfer::TransferState state);
    static bool showsProgress(const FileTransfer& transfer);
    // 0…1; 0 without a known total of at least 1.
    static double progress(const FileTransfer& transfer);
    // The rate and the time left of an active ZMODEM file, as far as they are known.
    static std::optional<QString> rateText(const FileTransfer& transfer);
    static std::optional<QString> timeLeftText(const FileTransfer& transfer);
    static std::optional<QString> sizeText(const FileTransfer& transfer);
    static bool offersReveal(const FileTransfer& transfer);
    static std::optional<QString> failureText(const FileTransfer& transfer);
};

} // namespace tavren
